// SPDX-License-Identifier: GPL-3.0-or-later
// The row operations keep their contracts for any text and any position.
// A built row has its ";" in column 11 and splits back into the trimmed value
// and the trimmed description, so into exactly the value and the description
// when neither has blanks at its ends; a replace never changes Count or any
// other row.
//
// Input: one flag byte, a 16-bit position (little-endian), one byte choosing
// a row of the list, then texts cut at LF: the value, the description, a row
// to split, and the rows of a list.
//   bit 0: the texts are UTF-16 code units (little-endian pairs), else
//          Windows-1252 bytes.
// A replace in a list at its limit of 32,767 rows is checked as well, near
// the list's end (the low byte of the position counts back from the last row).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "documents/code_page.h"
#include "documents/md_row.h"
#include "documents/row_list.h"
#include "fuzz/fuzz_check.h"

namespace {

using md2conv::RowList;

std::u16string_view Trim(std::u16string_view text) {
  const std::size_t first = text.find_first_not_of(u' ');
  if (first == std::u16string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(u' ') - first + 1);
}

bool HasBlankEnds(std::u16string_view text) {
  return !text.empty() && (text.front() == u' ' || text.back() == u' ');
}

std::vector<std::u16string> Texts(const std::uint8_t* data, std::size_t size, bool utf16) {
  std::u16string text;
  if (utf16) {
    for (std::size_t i = 0; i + 1 < size; i += 2) {
      text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    }
  } else {
    text = md2conv::DecodeWindows1252(std::string_view(reinterpret_cast<const char*>(data), size));
  }
  std::vector<std::u16string> texts(1);
  for (char16_t c : text) {
    if (c == u'\n') {
      texts.emplace_back();
    } else {
      texts.back().push_back(c);
    }
  }
  while (texts.size() < 3) texts.emplace_back();
  return texts;
}

void CheckPosition(int position) {
  MD2CONV_FUZZ_CHECK(md2conv::RowNumberOf(position) == position - 1);
  MD2CONV_FUZZ_CHECK(md2conv::IsExcludedPosition(position) ==
                     (position == 0 || position == 1 || position > 92));
}

void CheckSplit(std::u16string_view row) {
  const std::u16string_view columns = row.substr(0, 10);
  MD2CONV_FUZZ_CHECK(md2conv::MdRowValue(row) == Trim(columns.substr(0, columns.find(u';'))));
  const std::optional<std::u16string> description = md2conv::MdRowDescription(row);
  MD2CONV_FUZZ_CHECK(description.has_value() == (row.size() >= 11));
  if (description) MD2CONV_FUZZ_CHECK(*description == Trim(row.substr(11)));
}

void CheckBuild(std::u16string_view value, std::u16string_view description) {
  const std::optional<std::u16string_view> separator =
      md2conv::MdRowSeparator(static_cast<int>(value.size()));
  MD2CONV_FUZZ_CHECK(separator.has_value() == (value.size() >= 1 && value.size() <= 10));
  if (separator) {
    MD2CONV_FUZZ_CHECK(value.size() + separator->size() == 12);
    MD2CONV_FUZZ_CHECK(separator->substr(separator->size() - 2) == u"; ");
    MD2CONV_FUZZ_CHECK(separator->find_first_not_of(u' ') == separator->size() - 2);
  }

  const std::optional<std::u16string> row = md2conv::BuildMdRow(value, description);
  MD2CONV_FUZZ_CHECK(row.has_value() ==
                     (!value.empty() && !description.empty() && value.size() <= 10 &&
                      value.find(u';') == std::u16string_view::npos));
  if (!row) return;
  // The value, blanks up to column 10, ";" in column 11, a blank, then the
  // description, all as given.
  MD2CONV_FUZZ_CHECK(row->size() == 12 + description.size());
  MD2CONV_FUZZ_CHECK(std::u16string_view(*row).substr(0, value.size()) == value);
  for (std::size_t column = value.size(); column < 10; ++column) {
    MD2CONV_FUZZ_CHECK((*row)[column] == u' ');
  }
  MD2CONV_FUZZ_CHECK((*row)[10] == u';');
  MD2CONV_FUZZ_CHECK((*row)[11] == u' ');
  MD2CONV_FUZZ_CHECK(std::u16string_view(*row).substr(12) == description);

  // Splitting it gives both texts trimmed of blanks, whatever they were.
  const std::u16string value_back = md2conv::MdRowValue(*row);
  const std::optional<std::u16string> description_back = md2conv::MdRowDescription(*row);
  MD2CONV_FUZZ_CHECK(value_back == Trim(value));
  MD2CONV_FUZZ_CHECK(description_back.has_value());
  MD2CONV_FUZZ_CHECK(*description_back == Trim(description));
  // So texts without blanks at their ends come back exactly, and building
  // from what came back gives the same row again.
  if (!HasBlankEnds(value) && !HasBlankEnds(description)) {
    MD2CONV_FUZZ_CHECK(value_back == value);
    MD2CONV_FUZZ_CHECK(*description_back == description);
    MD2CONV_FUZZ_CHECK(md2conv::BuildMdRow(value_back, *description_back) == row);
  }
}

// What a list should hold, row for row; the views point at texts that stay.
using Model = std::vector<std::u16string_view>;

void CheckList(const RowList& rows, const Model& model) {
  MD2CONV_FUZZ_CHECK(rows.Count() == static_cast<int>(model.size()));
  for (int p = 0; p < rows.Count(); ++p) MD2CONV_FUZZ_CHECK(*rows.RowAt(p) == model[p]);
}

void CheckReplace(RowList& rows, Model& model, int position, std::u16string_view row) {
  const bool replaced = md2conv::ReplaceRow(rows, position, row);
  MD2CONV_FUZZ_CHECK(replaced == (position >= 0 && position < static_cast<int>(model.size())));
  if (replaced) model[position] = row;
  CheckList(rows, model);
}

// The new row is a view into the very list being changed.
void CheckReplaceWithOwnRow(RowList& rows, Model& model, int position, int source) {
  if (!rows.RowAt(source)) return;
  const bool replaced = md2conv::ReplaceRow(rows, position, *rows.RowAt(source));
  MD2CONV_FUZZ_CHECK(replaced == (position >= 0 && position < static_cast<int>(model.size())));
  if (replaced) model[position] = model[source];
  CheckList(rows, model);
}

// A list that cannot grow: the replace must still keep Count. The list is
// built once and put back after each use, as building 32,767 rows for every
// input would slow the fuzzing down many times over.
void CheckReplaceInFullList(int offset, std::u16string_view row) {
  static constexpr std::u16string_view kFiller = u"fill";
  static RowList full = [] {
    RowList rows;
    while (rows.Append(kFiller)) {
    }
    return rows;
  }();
  const int position = RowList::kMaxRows - 1 - offset;
  MD2CONV_FUZZ_CHECK(md2conv::ReplaceRow(full, position, row));
  MD2CONV_FUZZ_CHECK(full.Count() == RowList::kMaxRows);
  MD2CONV_FUZZ_CHECK(*full.RowAt(position) == row);
  MD2CONV_FUZZ_CHECK(*full.RowAt(position - 1) == kFiller);
  MD2CONV_FUZZ_CHECK(!full.RowAt(position + 1) || *full.RowAt(position + 1) == kFiller);
  MD2CONV_FUZZ_CHECK(!md2conv::ReplaceRow(full, RowList::kMaxRows, row));
  MD2CONV_FUZZ_CHECK(md2conv::ReplaceRow(full, position, kFiller));
  MD2CONV_FUZZ_CHECK(full.Count() == RowList::kMaxRows);
  MD2CONV_FUZZ_CHECK(*full.RowAt(position) == kFiller);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::uint8_t flags = data[0];
  const int position = static_cast<std::int16_t>(data[1] | (data[2] << 8));
  const int source = data[3];
  const std::vector<std::u16string> texts = Texts(data + 4, size - 4, flags & 1);
  const std::u16string& value = texts[0];
  const std::u16string& description = texts[1];
  const std::u16string& row = texts[2];

  RowList rows;
  Model model;
  for (std::size_t i = 3; i < texts.size() && rows.Append(texts[i]); ++i) model.push_back(texts[i]);

  CheckPosition(position);
  CheckSplit(row);
  CheckSplit(value);
  CheckBuild(value, description);
  CheckReplace(rows, model, position, row);
  CheckReplaceWithOwnRow(rows, model, position, source);
  CheckReplaceInFullList(position & 0xFF, row);
  return 0;
}
