// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MD2CONV_DOCUMENTS_CONVERSION_H_
#define MD2CONV_DOCUMENTS_CONVERSION_H_

#include <cstddef>
#include <filesystem>

#include "documents/number_text.h"
#include "documents/row_list.h"
#include "documents/status.h"

namespace md2conv {

// The number of MD rows the fixed conversion table builds (positions 0 to 54).
inline constexpr int kTableRows = 55;
// The first MD2 position copied as a tail row (to MD position kTableRows).
inline constexpr int kFirstTailRow = 94;
// The most characters a row of the table has beyond the MD2 row it comes
// from, but for a value of hundreds of digits: a fixed row takes no row, and
// a value with its suffix stands for a field of one character at least.
inline constexpr std::size_t kMostTableRowGrowth = 64;

// Clears `md` and builds the Gp3 1.13 rows from the Gp3 2000 rows `md2`: the
// 55 rows of the conversion table, then every MD2 row from position 94 on.
// Fails at the first MD2 row that is missing or whose number field is not a
// number, with that row's 1-based line and a reason; `md` then keeps the rows
// built before it. `md2` is never changed.
Status ConvertMd2ToMd(const RowList& md2, RowList& md,
                      char16_t decimal_separator = SystemDecimalSeparator());

// The file an MD file converted from the MD2 file `md2` is written to by
// default: the same path with its last extension replaced by ".md", or with
// ".md" added when it has none ("my.track.md2" gives "my.track.md"), once
// the name is as the system names the file (SystemFileName: on Windows,
// "track.md2." gives "track.md").
std::filesystem::path MdPathFor(const std::filesystem::path& md2);

// The file a name chosen in a save dialog for an MD file names: a name whose
// file name has no extension gets ".md" ("monaco edited" gives
// "monaco edited.md"), as Windows' and Qt's dialogs add their filter's
// extension; a name with any extension is kept as typed ("monaco.txt",
// "my.track", and "monaco." too, whose dot says "no extension" on Windows).
std::filesystem::path MdPathForSaveName(const std::filesystem::path& name);

// How many leading characters of the MD2 row at `md2_position` the
// conversion reads: none for a row it never reads, the width of the number
// field for an offset or factor row, and all of it (kWholeRow) for a copied
// row or a tail row. A row cut to that many characters converts as the
// whole row does.
inline constexpr std::size_t kWholeRow = static_cast<std::size_t>(-1);
std::size_t TableReadsCharacters(int md2_position);

// The MD2 position the table's MD row `md_position` (0 to kTableRows - 1)
// reads, or -1 for a row that reads none. The positions grow with the MD
// rows: an MD row reads only MD2 rows after those the rows before it read.
int TableRowReads(int md_position);

// True when the table's MD row `md_position` is a copy of the whole MD2 row
// it reads.
bool TableRowCopies(int md_position);

// Appends to `md` the table's MD rows from `from` up to, not including,
// `to`, as ConvertMd2ToMd builds them from `md2`, for a caller that has the
// MD2 rows a part at a time. Fails as ConvertMd2ToMd does at the first of
// them that it cannot build; `md` then keeps the rows built before it.
Status ConvertTableRows(const RowList& md2, int from, int to, RowList& md,
                        char16_t decimal_separator);

}  // namespace md2conv

#endif  // MD2CONV_DOCUMENTS_CONVERSION_H_
