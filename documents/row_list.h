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
class RowList {
 public:
  static constexpr int kMaxRows = 32767;

  // Removes every row.
  void Clear() { rows_.clear(); }

  // Adds `row` after the last row. Fails, changing nothing, when the list
  // already holds kMaxRows rows.
  bool Append(std::u16string_view row);

  // Puts `row` at `position` (0 to Count()); the rows from there move up by
  // one. Fails, changing nothing, for any other position or a full list.
  bool InsertAt(int position, std::u16string_view row);

  // Removes the row at `position` (0 to Count() - 1); the rows after it move
  // down by one. Fails, changing nothing, for any other position (such as -1).
  bool RemoveAt(int position);

  // The row at `position`, or nothing when no row is there. The view stays
  // valid until the list is next changed.
  std::optional<std::u16string_view> RowAt(int position) const;

  // The number of rows, 0 to kMaxRows.
  std::int16_t Count() const { return static_cast<std::int16_t>(rows_.size()); }

  bool operator==(const RowList&) const = default;

 private:
  std::vector<std::u16string> rows_;
};

}  // namespace md2conv

#endif  // MD2CONV_DOCUMENTS_ROW_LIST_H_
