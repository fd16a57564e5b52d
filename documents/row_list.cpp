// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/row_list.h"

namespace md2conv {

// Each edit keeps text_ and ends_ in step: ends_ never decreases, its last entry equals the text's
// size, and a row begins where the one before it ends.
bool RowList::Append(std::u16string_view row) {
  if (ends_.size() >= kMaxRows) return false;
  text_.append(row);
  ends_.push_back(text_.size());
  return true;
}

bool RowList::InsertAt(int position, std::u16string_view row) {
  if (position < 0 || position > Count() || ends_.size() >= kMaxRows) return false;
  const std::size_t begin = Begin(position);
  text_.insert(begin, row);  // safe when `row` is a view into text_
  // The new entry starts as the row's beginning, and the loop adds the size to it too: two
  // characters inserted at 1 turn {3, 5} into {3, 5, 7}.
  const auto at = ends_.insert(ends_.begin() + position, begin);
  for (auto end = at; end != ends_.end(); ++end) *end += row.size();
  return true;
}

bool RowList::RemoveAt(int position) {
  if (position < 0 || position >= Count()) return false;
  const std::size_t begin = Begin(position);
  const std::size_t size = ends_[static_cast<std::size_t>(position)] - begin;
  text_.erase(begin, size);
  const auto at = ends_.erase(ends_.begin() + position);
  for (auto end = at; end != ends_.end(); ++end) *end -= size;
  return true;
}

}  // namespace md2conv
