// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/md_row.h"

#include <string>

#include "documents/code_page.h"
#include "documents/printable_text.h"

namespace md2conv {
namespace {

// Reads, checks and rebuilds single MD rows; only ReplaceRow changes a RowList. Two ways lead to a
// new row: BuildMdRow joins a value and a description once MdRowRefusal passes both, while
// EditMdRow swaps the value alone once MdValueRefusal, which tests the characters and then ends in
// MdRowRefusal, passes it. The refusal functions give a reason as text, and an empty text means
// accepted.
constexpr std::size_t kValueColumns = kMaxValueLength;
constexpr std::size_t kDescriptionStart = 11;  // 0-based: column 12

// The separator of a value of one character: nine blanks, ";" and a blank.
// A longer value takes fewer of its blanks.
constexpr std::u16string_view kLongestSeparator = u"         ; ";

// Strips spaces only, so a tab stays part of the text; a text of nothing but blanks ends empty.
std::u16string Trimmed(std::u16string_view text) {
  while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
  return std::u16string(text);
}

}  // namespace

int RowNumberOf(int position) { return position - 1; }

bool IsExcludedPosition(int position) {
  return position == 0 || position == 1 || position > kLastEditablePosition;
}

std::u16string MdRowValue(std::u16string_view row) {
  const std::u16string_view columns = row.substr(0, kValueColumns);
  // Without a ";" in these columns find gives npos and substr takes them all: "12345678901234"
  // gives "1234567890".
  return Trimmed(columns.substr(0, columns.find(u';')));
}

std::optional<std::u16string> MdRowDescription(std::u16string_view row) {
  // substr throws when its start lies past the end, so shorter rows have to leave here.
  if (row.size() < kDescriptionStart) return std::nullopt;
  return Trimmed(row.substr(kDescriptionStart));
}

std::optional<std::u16string_view> MdRowSeparator(int length) {
  if (length < 1 || length > kMaxValueLength) return std::nullopt;
  // Skipping length - 1 of the nine blanks leaves 10 - length: a value of 3 characters keeps
  // seven, which fills ten columns before the ";".
  return kLongestSeparator.substr(static_cast<std::size_t>(length - 1));
}

std::string MdRowRefusal(std::u16string_view value, std::u16string_view description) {
  if (value.empty()) return "the value is empty";
  if (value.size() > kValueColumns) {
    return "the value \"" + ToUtf8(value) + "\" is longer than " + std::to_string(kMaxValueLength) +
           " characters";
  }
  if (value.find(u';') != std::u16string_view::npos) {
    return "the value \"" + ToUtf8(value) + "\" holds a \";\", which ends a value";
  }
  if (description.empty()) return "the row has no description to keep";
  return {};
}

std::optional<std::u16string> BuildMdRow(std::u16string_view value,
                                         std::u16string_view description) {
  if (!MdRowRefusal(value, description).empty()) return std::nullopt;
  const std::optional<std::u16string_view> separator =
      MdRowSeparator(static_cast<int>(value.size()));
  if (!separator) return std::nullopt;
  std::u16string row(value);
  row += *separator;
  row += description;
  return row;
}

std::u16string MdRowTextAfterValue(std::u16string_view row) {
  // The whole row is searched, not columns: "5;fw" gives "fw" here, while MdRowDescription gives
  // nothing for so short a row.
  const std::size_t semicolon = row.find(u';');
  if (semicolon == std::u16string_view::npos) return {};
  return Trimmed(row.substr(semicolon + 1));
}

std::string MdValueRefusal(std::u16string_view value) {
  if (value.empty()) return "the value is empty";
  for (const char16_t c : value) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      return "the value \"" + PrintableText(ToUtf8(value)) +
             "\" holds a line end or another control character";
    }
  }
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char16_t c = value[i];
    // '?' is also the answer for a character the code page lacks, so a real "?" in the value must
    // be let through first.
    if (c != u'?' && EncodeWindows1252(c) == '?') {
      // A character beyond U+FFFF is two UTF-16 units: name it whole.
      const bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < value.size() &&
                        value[i + 1] >= 0xDC00 && value[i + 1] <= 0xDFFF;
      return "the value \"" + PrintableText(ToUtf8(value)) + "\" holds \"" +
             PrintableText(ToUtf8(value.substr(i, pair ? 2 : 1))) +
             "\", which a magic data file cannot hold (its code page is Windows-1252)";
    }
  }
  // Every character is one byte in the file from here on.
  return MdRowRefusal(value, u"-");
}

std::optional<std::u16string> EditMdRow(std::u16string_view row, std::u16string_view value) {
  if (!MdValueRefusal(value).empty()) return std::nullopt;
  std::u16string edited(value);
  const std::size_t semicolon = row.find(u';');
  if (semicolon == std::u16string_view::npos) return edited;
  // This only adds blanks and cannot cut the value, which MdValueRefusal has held to ten
  // characters. Editing "980      ; fw" to "7" moves the ";" from column 10 to 11.
  edited.resize(kValueColumns, u' ');
  edited += row.substr(semicolon);
  return edited;
}

bool IsMdHeader(std::u16string_view row) { return row == u"[gp3 magic file]"; }

bool ReplaceRow(RowList& rows, int position, std::u16string_view row) {
  if (!rows.RowAt(position)) return false;
  const std::u16string replacement(row);  // `row` may be a view into `rows`
  rows.RemoveAt(position);
  rows.InsertAt(position, replacement);
  return true;
}

}  // namespace md2conv
