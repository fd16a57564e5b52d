// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MD2CONV_DOCUMENTS_MD_ROW_H_
#define MD2CONV_DOCUMENTS_MD_ROW_H_

#include <optional>
#include <string>
#include <string_view>

#include "documents/row_list.h"

namespace md2conv {

// Editing one MD row. An MD row is read by columns (counted from 1): the value
// is columns 1 to 10 up to the first ";" among them, and the description
// column 12 on, both trimmed of blanks (spaces only). An edited row is
// written with its value padded to ten columns and its ";" in column 11.

// The last MD position that may be edited; the bump table follows it. From
// MD position 55 (kTableRows, conversion.h) on, MD position k holds MD2 row
// k + 39, the tail copied from kFirstTailRow (94): 92 is MD2 row 131, the
// last before the MD2 file's bump table, which starts at row 132.
inline constexpr int kLastEditablePosition = 92;

// The row number shown for `position`: the position minus 1 (-1 gives -2).
int RowNumberOf(int position);

// True for the header (0), the empty row under it (1) and the bump table
// (every position above 92); false for every other position, -1 included.
bool IsExcludedPosition(int position);

// The longest value an MD row holds: the columns before its ";".
inline constexpr int kMaxValueLength = 10;

// The first ten characters of `row` (the whole row when shorter), cut at the
// first ";" among them, trimmed: a row whose ";" stands in column 10, as some
// factor rows have it, still gives its value alone, and a value of six to
// ten characters is given whole.
std::u16string MdRowValue(std::u16string_view row);

// The characters after the eleventh, trimmed; empty for a row of exactly 11
// characters. Gives nothing for a shorter row, which has no description.
std::optional<std::u16string> MdRowDescription(std::u16string_view row);

// The blanks, ";" and blank that follow a value of `length` characters (1 to
// 10) so that the ";" stands in column 11. Gives nothing for other lengths.
std::optional<std::u16string_view> MdRowSeparator(int length);

// The value, its separator and the description, taken as they stand. Refused
// (nothing) when either text is empty, the value is longer than 10 or holds a
// ";" (which would end the value early when the row is read again).
std::optional<std::u16string> BuildMdRow(std::u16string_view value,
                                         std::u16string_view description);

// Why BuildMdRow refuses `value` and `description`, for a person to read;
// empty when it does not.
std::string MdRowRefusal(std::u16string_view value, std::u16string_view description);

// The row's own text after its first ";", trimmed: what an Edit keeps of the
// row. Empty for a row without ";".
std::u16string MdRowTextAfterValue(std::u16string_view row);

// Why `value` cannot be written as the value of an MD row, for a person to
// read; empty when it can. Refused: an empty value, a control character (a
// line end among them, which would split the row), a character the file's
// code page cannot hold, more than 10 characters, or a ";" (which would end
// the value early when the row is read again).
std::string MdValueRefusal(std::u16string_view value);

// `row` with its value replaced by `value` and nothing else changed: the
// value padded with blanks to ten characters, then the row's text from its
// first ";" on, as it stands; a row without ";" becomes `value` alone.
// Refused (nothing) where MdValueRefusal refuses `value`.
std::optional<std::u16string> EditMdRow(std::u16string_view row, std::u16string_view value);

// True for the header row of an MD file, the first row the conversion
// writes: a file that starts with it is a Gp3 1.13 file already.
bool IsMdHeader(std::u16string_view row);

// Replaces the row at `position` of `rows` with `row`, by removing it and
// inserting the new row at the same position; every other row keeps its
// place. Fails, changing nothing, when no row is at `position`.
bool ReplaceRow(RowList& rows, int position, std::u16string_view row);

}  // namespace md2conv

#endif  // MD2CONV_DOCUMENTS_MD_ROW_H_
