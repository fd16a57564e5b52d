// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MD2CONV_DOCUMENTS_ROW_LIST_H_
#define MD2CONV_DOCUMENTS_ROW_LIST_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace md2conv {

// An ordered list of text rows, one row a line of a magic data file without
// its line end. Positions are 0-based and 16-bit signed, so a list holds at
// most kMaxRows rows. The list never sorts and never looks inside a row.
//
// The rows are kept one after another in one text with the end of each
// noted, rather than as a string each: a file of 32,767 rows then costs two
// allocations instead of tens of thousands, and half the memory.
class RowList {
 public:
  static constexpr int kMaxRows = 32767;

  // Removes every row.
  void Clear() {
    text_.clear();
    ends_.clear();
  }

  // Makes room for `rows` more rows of `characters` more characters in all,
  // so that adding them does not move the rows again and again. Changes no
  // row.
  void Reserve(std::size_t characters, int rows) {
    text_.reserve(text_.size() + characters);
    ends_.reserve(ends_.size() + static_cast<std::size_t>(rows < 0 ? 0 : rows));
  }

  // Adds `row` after the last row. Fails, changing nothing, when the list
  // already holds kMaxRows rows.
  bool Append(std::u16string_view row);

  // Adds a row of `size` characters after the last row and has `fill` write
  // them: it is called once with where the first of them goes, so a row can
  // be made in place without a string of its own first. Fails, changing
  // nothing and without calling `fill`, when the list already holds kMaxRows
  // rows.
  template <typename Fill>
  bool AppendFilled(std::size_t size, Fill&& fill) {
    if (ends_.size() >= kMaxRows) return false;
    const std::size_t begin = text_.size();
    text_.resize(begin + size);
    fill(text_.data() + begin);
    ends_.push_back(text_.size());
    return true;
  }

  // Keeps the first `count` rows and removes the others; a count of Count()
  // or more changes nothing.
  void Truncate(int count) {
    if (count < 0) count = 0;
    if (count >= Count()) return;
    text_.resize(Begin(count));
    ends_.resize(static_cast<std::size_t>(count));
  }

  // Puts `row` at `position` (0 to Count()); the rows from there move up by
  // one. Fails, changing nothing, for any other position or a full list.
  bool InsertAt(int position, std::u16string_view row);

  // Removes the row at `position` (0 to Count() - 1); the rows after it move
  // down by one. Fails, changing nothing, for any other position (such as -1).
  bool RemoveAt(int position);

  // The row at `position`, or nothing when no row is there. The view stays
  // valid until the list is next changed.
  std::optional<std::u16string_view> RowAt(int position) const {
    if (position < 0 || position >= Count()) return std::nullopt;
    const std::size_t begin = Begin(position);
    return std::u16string_view(text_).substr(begin,
                                             ends_[static_cast<std::size_t>(position)] - begin);
  }

  // The characters of all rows together.
  std::size_t Characters() const { return text_.size(); }

  // The number of rows, 0 to kMaxRows.
  std::int16_t Count() const { return static_cast<std::int16_t>(ends_.size()); }

  // Equal when the rows are equal, one for one.
  bool operator==(const RowList&) const = default;

 private:
  std::size_t Begin(int position) const {
    return position == 0 ? 0 : ends_[static_cast<std::size_t>(position) - 1];
  }

  std::u16string text_;            // every row, one after another
  std::vector<std::size_t> ends_;  // where each row ends in text_
};

}  // namespace md2conv

#endif  // MD2CONV_DOCUMENTS_ROW_LIST_H_
