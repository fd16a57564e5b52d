// SPDX-License-Identifier: GPL-3.0-or-later
// Converting MD2 rows: any rows never crash the conversion. It either
// completes with 55 + max(0, n - 94) rows, or fails at a row that is missing
// or has no number, keeping exactly the rows a complete run would have built
// before it, with a reason free of control characters. The MD2 rows never
// change and a second run gives the same rows.
//
// Input: one flag byte, then the MD2 rows.
//   bit 0: the decimal separator is ',' (else '.').
//   bit 1: the rows are UTF-16 code units (little-endian pairs) cut at each
//          LF code unit; else the rest is a line file read as the program
//          reads one.
// A flag byte of 4 to 7 (bit 2 set, no higher bit) is followed by two bytes
// (little-endian) giving a number of rows "7" to append, for long lists up to
// the limit; so few inputs take this slow way that the fuzzing stays quick.
//
// The streaming conversion of the same file's bytes (the line file itself, or
// the rows written as one) gives byte for byte what reading, converting and
// writing the rows give, or the same failure with the same message, in one
// piece and in pieces of 1 + (flag byte >> 2) % 64 bytes.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "documents/conversion.h"
#include "documents/conversion_stream.h"
#include "documents/md_row.h"
#include "documents/row_list.h"
#include "documents/text_file.h"
#include "fuzz/fuzz_check.h"

namespace {

using md2conv::RowList;

// What the conversion builds at one MD position, written out from the row
// layout of the two versions independently of the program's own table.
struct Expected {
  enum Kind { kFixed, kCopied, kOffset, kFactor } kind;
  int md2 = -1;
  std::u16string text;  // the fixed row, or the name after "; " / "; ?? cc "
};

std::vector<Expected> ExpectedTable() {
  std::vector<Expected> table(md2conv::kTableRows);
  const std::u16string unused = u"16384     ; unused";
  const char16_t* gears[] = {u"fw", u"rw", u"1st", u"2nd", u"3rd", u"4th", u"5th", u"6th"};
  table[0] = {Expected::kFixed, -1, u"[gp3 magic file]"};
  table[1] = {Expected::kFixed, -1, u""};
  for (int k = 2; k <= 9; ++k) table[k] = {Expected::kOffset, k, gears[k - 2]};
  for (int k = 10; k <= 27; ++k) table[k] = {Expected::kCopied, k + 26, u""};
  for (int k : {13, 14, 15, 16, 18, 19}) table[k] = {Expected::kFixed, -1, unused};
  const int factor_md2[] = {54, 55, 58, 59, 62, 63};
  const char16_t* factors[] = {u"power factor ace",      u"grip factor ace",
                               u"power factor semi-pro", u"grip factor semi-pro",
                               u"power factor rookie",   u"grip factor rookie"};
  for (int k = 28; k <= 33; ++k)
    table[k] = {Expected::kFactor, factor_md2[k - 28], factors[k - 28]};
  for (int k = 34; k <= 53; ++k) table[k] = {Expected::kCopied, k + 30, u""};
  table[54] = {Expected::kFixed, -1, u"0         ;"};
  return table;
}

// A number field as the format defines it: blanks around an optional sign and
// digits with at most one separator; at least one digit.
std::optional<double> FieldNumber(std::u16string_view field, char16_t separator) {
  while (!field.empty() && field.front() == u' ') field.remove_prefix(1);
  while (!field.empty() && field.back() == u' ') field.remove_suffix(1);
  std::string c_text;
  int digits = 0;
  int separators = 0;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const char16_t c = field[i];
    if (i == 0 && (c == u'+' || c == u'-')) {
      c_text.push_back(static_cast<char>(c));
    } else if (c >= u'0' && c <= u'9') {
      c_text.push_back(static_cast<char>(c));
      ++digits;
    } else if (c == separator) {
      c_text.push_back('.');
      ++separators;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0 || separators > 1) return std::nullopt;
  return std::strtod(c_text.c_str(), nullptr);
}

// The value an offset or factor entry computes, or nothing when it fails.
std::optional<double> EntryValue(const Expected& entry, const RowList& md2, char16_t separator) {
  const std::optional<std::u16string_view> row = md2.RowAt(entry.md2);
  if (!row) return std::nullopt;
  const std::size_t width = entry.kind == Expected::kOffset ? 2 : 3;
  const std::optional<double> field = FieldNumber(row->substr(0, width), separator);
  if (!field) return std::nullopt;
  return entry.kind == Expected::kOffset ? *field + 151 : *field * 20;
}

bool EntryFails(const Expected& entry, const RowList& md2, char16_t separator) {
  switch (entry.kind) {
    case Expected::kFixed:
      return false;
    case Expected::kCopied:
      return !md2.RowAt(entry.md2);
    default:
      return !EntryValue(entry, md2, separator);
  }
}

// A computed value as written: plain digits for a whole value, else at most
// 15 significant digits with no trailing zero; it reads back as `value`.
void CheckValueText(std::u16string_view text, double value, char16_t separator) {
  char rounded_text[64];
  std::snprintf(rounded_text, sizeof rounded_text, "%.15g", value);
  const double rounded = std::strtod(rounded_text, nullptr);
  if (rounded == std::floor(rounded)) {
    const std::string digits = std::to_string(static_cast<long long>(rounded));
    MD2CONV_FUZZ_CHECK(text == std::u16string(digits.begin(), digits.end()));
    return;
  }
  MD2CONV_FUZZ_CHECK(text.find(separator) != std::u16string_view::npos);
  MD2CONV_FUZZ_CHECK(text.back() != u'0' && text.back() != separator);
  int significant = 0;
  bool leading = true;
  for (char16_t c : text) {
    if (c >= u'1' && c <= u'9') leading = false;
    if (c >= u'0' && c <= u'9' && !leading) ++significant;
  }
  MD2CONV_FUZZ_CHECK(significant <= 15);
  const std::optional<double> back = FieldNumber(text, separator);
  MD2CONV_FUZZ_CHECK(back.has_value());
  MD2CONV_FUZZ_CHECK(std::fabs(*back - value) <= 1e-14 * std::fmax(1.0, std::fabs(value)));
}

void CheckRow(const Expected& entry, std::u16string_view row, const RowList& md2,
              char16_t separator) {
  switch (entry.kind) {
    case Expected::kFixed:
      MD2CONV_FUZZ_CHECK(row == entry.text);
      return;
    case Expected::kCopied:
      MD2CONV_FUZZ_CHECK(row == *md2.RowAt(entry.md2));
      return;
    default:
      break;
  }
  const double value = *EntryValue(entry, md2, separator);
  std::u16string suffix;
  if (entry.kind == Expected::kOffset) {
    suffix = u"       ; " + entry.text;
  } else {
    suffix = (value < 10000 ? u"      ; ?? cc " : u"     ; ?? cc ") + entry.text;
  }
  MD2CONV_FUZZ_CHECK(row.size() > suffix.size());
  MD2CONV_FUZZ_CHECK(row.substr(row.size() - suffix.size()) == suffix);
  CheckValueText(row.substr(0, row.size() - suffix.size()), value, separator);
}

// A message is for a terminal: no C0 or C1 control character and no DEL may
// reach it, whatever the rows held.
bool HasControlCharacter(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(utf8[i]);
    if (byte < 0x20 || byte == 0x7F) return true;
    if (byte == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
      return true;
    }
  }
  return false;
}

RowList DecodeRows(const std::uint8_t* data, std::size_t size, std::uint8_t flags) {
  RowList rows;
  if (flags & 2) {
    std::u16string row;
    bool any = false;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
      any = true;
      const char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
      if (c == u'\n') {
        rows.Append(row);
        row.clear();
      } else {
        row.push_back(c);
      }
    }
    if (any) rows.Append(row);
  } else {
    // Past 32,767 lines the reader fails but keeps the rows before; those
    // will do, so its result is not needed.
    static_cast<void>(
        md2conv::ParseTextRows(std::string_view(reinterpret_cast<const char*>(data), size), rows));
  }
  return rows;
}

void CheckStreaming(std::string_view file, char16_t separator, std::size_t piece) {
  RowList rows;
  md2conv::Status expected = md2conv::ParseTextRows(file, rows);
  std::string expected_md;
  const std::optional<std::u16string_view> first = rows.RowAt(0);
  if (expected.ok() && first && md2conv::IsMdHeader(*first)) {
    // A Gp3 1.13 file is refused, not converted again.
    expected = md2conv::AlreadyMdFile();
  } else if (expected.ok()) {
    RowList md;
    expected = md2conv::ConvertMd2ToMd(rows, md, separator);
    if (expected.ok()) expected_md = md2conv::FormatTextRows(md);
  }
  for (const std::size_t size : {file.size() + 1, piece}) {
    md2conv::ConversionStream stream(separator);
    std::string md;
    for (std::size_t at = 0; at < file.size(); at += size) stream.Take(file.substr(at, size), md);
    const md2conv::Status status = stream.Finish(md);
    MD2CONV_FUZZ_CHECK(status.ok() == expected.ok());
    MD2CONV_FUZZ_CHECK(status.ToString() == expected.ToString());
    if (status.ok()) MD2CONV_FUZZ_CHECK(md == expected_md);
  }
}

RowList Junk() {
  RowList rows;
  rows.Append(u"left from an earlier run");
  rows.Append(u"");
  return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  ++data;
  --size;
  const char16_t separator = (flags & 1) ? u',' : u'.';
  int copies = 0;
  if ((flags & 0xFC) == 4) {
    if (size < 2) return 0;
    copies = data[0] | (data[1] << 8);
    data += 2;
    size -= 2;
  }
  RowList md2 = DecodeRows(data, size, flags);
  for (int i = 0; i < copies && md2.Append(u"7"); ++i) {  // short: no allocation each
  }
  const RowList md2_before = md2;
  const int n = md2.Count();

  RowList md = Junk();
  const md2conv::Status status = md2conv::ConvertMd2ToMd(md2, md, separator);
  MD2CONV_FUZZ_CHECK(md2 == md2_before);

  // The same input, run again into another list, gives the same result.
  RowList again = Junk();
  const md2conv::Status second = md2conv::ConvertMd2ToMd(md2, again, separator);
  MD2CONV_FUZZ_CHECK(again == md);
  MD2CONV_FUZZ_CHECK(second.ok() == status.ok());
  MD2CONV_FUZZ_CHECK(second.ToString() == status.ToString());

  const std::size_t piece = 1 + (flags >> 2) % 64;
  if ((flags & 2) == 0 && copies == 0) {
    CheckStreaming(std::string_view(reinterpret_cast<const char*>(data), size), separator, piece);
  } else {
    CheckStreaming(md2conv::FormatTextRows(md2), separator, piece);
  }

  static const std::vector<Expected> table = ExpectedTable();
  int first_failure = md2conv::kTableRows;
  for (int k = 0; k < md2conv::kTableRows; ++k) {
    if (EntryFails(table[k], md2, separator)) {
      first_failure = k;
      break;
    }
  }

  if (status.ok()) {
    MD2CONV_FUZZ_CHECK(first_failure == md2conv::kTableRows);
    MD2CONV_FUZZ_CHECK(md.Count() == md2conv::kTableRows + std::max(0, n - md2conv::kFirstTailRow));
    for (int k = 0; k < md2conv::kTableRows; ++k) CheckRow(table[k], *md.RowAt(k), md2, separator);
    for (int i = md2conv::kFirstTailRow; i < n; ++i) {
      MD2CONV_FUZZ_CHECK(*md.RowAt(md2conv::kTableRows + i - md2conv::kFirstTailRow) ==
                         *md2.RowAt(i));
    }
    return 0;
  }

  // A failure names the line of the first entry that cannot be built and
  // keeps exactly the rows before that entry.
  MD2CONV_FUZZ_CHECK(first_failure < md2conv::kTableRows);
  MD2CONV_FUZZ_CHECK(status.line() == table[first_failure].md2 + 1);
  MD2CONV_FUZZ_CHECK(!status.reason().empty());
  MD2CONV_FUZZ_CHECK(!HasControlCharacter(status.reason()));
  MD2CONV_FUZZ_CHECK(md.Count() == first_failure);
  for (int k = 0; k < first_failure; ++k) CheckRow(table[k], *md.RowAt(k), md2, separator);

  // Those rows are a prefix of a complete run: mend every line that cannot
  // be read (a missing line is added) with a plain number, and run again.
  // Mending a line changes no row built before it. The tail rows cannot fail,
  // so they are left out to keep the runs quick.
  RowList mended;
  for (int i = 0; i < std::min(n, md2conv::kFirstTailRow); ++i) mended.Append(*md2.RowAt(i));
  for (const Expected& entry : table) {
    if (entry.md2 < 0 || !EntryFails(entry, mended, separator)) continue;
    while (mended.Count() <= entry.md2) mended.Append(u"1");
    MD2CONV_FUZZ_CHECK(md2conv::ReplaceRow(mended, entry.md2, u"1"));
  }
  RowList complete;
  MD2CONV_FUZZ_CHECK(md2conv::ConvertMd2ToMd(mended, complete, separator).ok());
  MD2CONV_FUZZ_CHECK(complete.Count() == md2conv::kTableRows);
  for (int k = 0; k < md.Count(); ++k) MD2CONV_FUZZ_CHECK(*md.RowAt(k) == *complete.RowAt(k));
  return 0;
}
