#include "documents/row_list.h"

namespace md2conv {

bool RowList::Append(std::u16string_view row) {
  if (rows_.size() >= kMaxRows) return false;
  rows_.emplace_back(row);
  return true;
}

bool RowList::InsertAt(int position, std::u16string_view row) {
  if (position < 0 || position > Count() || rows_.size() >= kMaxRows) return false;
  rows_.emplace(rows_.begin() + position, row);
  return true;
}

bool RowList::RemoveAt(int position) {
  if (position < 0 || position >= Count()) return false;
  rows_.erase(rows_.begin() + position);
  return true;
}

std::optional<std::u16string_view> RowList::RowAt(int position) const {
  if (position < 0 || position >= Count()) return std::nullopt;
  return std::u16string_view(rows_[static_cast<std::size_t>(position)]);
}

}  // namespace md2conv
