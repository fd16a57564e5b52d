// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/conversion.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "documents/code_page.h"
#include "documents/file_io.h"
#include "documents/printable_text.h"

namespace md2conv {
namespace {

enum class Kind { kFixed, kCopied, kOffset, kFactor };

// One MD row of the table. `text` is the fixed row, or the suffix of an offset
// row, or the suffix of a factor row below 10000; `big_text` is the suffix of
// a factor row of 10000 or more. `what` names the value in messages.
struct Entry {
  Kind kind;
  int md2;  // MD2 position read, or -1
  std::u16string_view text;
  std::u16string_view big_text;
  std::string_view what;
};

constexpr Entry Fixed(std::u16string_view text) { return {Kind::kFixed, -1, text, {}, {}}; }
constexpr Entry Copied(int md2) { return {Kind::kCopied, md2, {}, {}, {}}; }
constexpr Entry Offset(int md2, std::u16string_view suffix, std::string_view what) {
  return {Kind::kOffset, md2, suffix, {}, what};
}
constexpr Entry Factor(int md2, std::u16string_view small, std::u16string_view big,
                       std::string_view what) {
  return {Kind::kFactor, md2, small, big, what};
}

constexpr std::u16string_view kUnused = u"16384     ; unused";

// MD positions 0 to 54, in order.
// One line an output row, as the format reads; kept out of the formatter's
// line breaking.
// clang-format off
constexpr std::array<Entry, kTableRows> kTable = {
    /*  0 */ Fixed(u"[gp3 magic file]"),
    /*  1 */ Fixed(u""),
    /*  2 */ Offset(2, u"       ; fw", "fw"),
    /*  3 */ Offset(3, u"       ; rw", "rw"),
    /*  4 */ Offset(4, u"       ; 1st", "1st"),
    /*  5 */ Offset(5, u"       ; 2nd", "2nd"),
    /*  6 */ Offset(6, u"       ; 3rd", "3rd"),
    /*  7 */ Offset(7, u"       ; 4th", "4th"),
    /*  8 */ Offset(8, u"       ; 5th", "5th"),
    /*  9 */ Offset(9, u"       ; 6th", "6th"),
    /* 10 */ Copied(36),
    /* 11 */ Copied(37),
    /* 12 */ Copied(38),
    /* 13 */ Fixed(kUnused),
    /* 14 */ Fixed(kUnused),
    /* 15 */ Fixed(kUnused),
    /* 16 */ Fixed(kUnused),
    /* 17 */ Copied(43),
    /* 18 */ Fixed(kUnused),
    /* 19 */ Fixed(kUnused),
    /* 20 */ Copied(46),
    /* 21 */ Copied(47),
    /* 22 */ Copied(48),
    /* 23 */ Copied(49),
    /* 24 */ Copied(50),
    /* 25 */ Copied(51),
    /* 26 */ Copied(52),
    /* 27 */ Copied(53),
    /* 28 */ Factor(54, u"      ; ?? cc power factor ace", u"     ; ?? cc power factor ace", "power factor ace"),
    /* 29 */ Factor(55, u"      ; ?? cc grip factor ace", u"     ; ?? cc grip factor ace", "grip factor ace"),
    /* 30 */ Factor(58, u"      ; ?? cc power factor semi-pro", u"     ; ?? cc power factor semi-pro", "power factor semi-pro"),
    /* 31 */ Factor(59, u"      ; ?? cc grip factor semi-pro", u"     ; ?? cc grip factor semi-pro", "grip factor semi-pro"),
    /* 32 */ Factor(62, u"      ; ?? cc power factor rookie", u"     ; ?? cc power factor rookie", "power factor rookie"),
    /* 33 */ Factor(63, u"      ; ?? cc grip factor rookie", u"     ; ?? cc grip factor rookie", "grip factor rookie"),
    /* 34 */ Copied(64),
    /* 35 */ Copied(65),
    /* 36 */ Copied(66),
    /* 37 */ Copied(67),
    /* 38 */ Copied(68),
    /* 39 */ Copied(69),
    /* 40 */ Copied(70),
    /* 41 */ Copied(71),
    /* 42 */ Copied(72),
    /* 43 */ Copied(73),
    /* 44 */ Copied(74),
    /* 45 */ Copied(75),
    /* 46 */ Copied(76),
    /* 47 */ Copied(77),
    /* 48 */ Copied(78),
    /* 49 */ Copied(79),
    /* 50 */ Copied(80),
    /* 51 */ Copied(81),
    /* 52 */ Copied(82),
    /* 53 */ Copied(83),
    /* 54 */ Fixed(u"0         ;"),
};
// clang-format on

constexpr int kOffsetWidth = 2;
constexpr double kOffsetAdded = 151;
constexpr int kFactorWidth = 3;
constexpr double kFactorTimes = 20;
constexpr double kBigFactor = 10000;

// The field as it reads in a message. A file may hold any bytes; control
// characters (such as an escape, which a terminal would act on, or a NUL) are
// written as \xNN, so that the message shows them instead of sending them.
std::string Quoted(std::u16string_view text) { return '"' + PrintableText(ToUtf8(text)) + '"'; }

Status Missing(int md2, const RowList& rows) {
  std::string reason = "line " + std::to_string(md2 + 1) + " is needed, but the file has only ";
  reason += std::to_string(rows.Count());
  reason += rows.Count() == 1 ? " line" : " lines";
  return Status::Error(std::move(reason), md2 + 1);
}

// The failure of a number field. When the field is a number but for its
// decimal separator, the reason says which separator is in use (the
// system's, or one the user chose): a file written where the separator is
// "." fails where it is ",", and would otherwise leave the user guessing.
Status NotANumber(std::u16string_view field, std::string_view what, char16_t separator, int line) {
  std::string reason =
      Quoted(field) + " is not a number (the value for \"" + std::string(what) + '"';
  if (OtherDecimalSeparator(field, separator)) {
    reason += separator == SystemDecimalSeparator() ? "; this system's decimal separator is "
                                                    : "; the decimal separator in use is ";
    reason += Quoted(std::u16string(1, separator));
  }
  return Status::Error(reason + ')', line);
}

// Builds the row of `entry`, or fails with the line of the MD2 row it reads.
Status BuildRow(const Entry& entry, const RowList& md2, char16_t separator, std::u16string& row) {
  if (entry.kind == Kind::kFixed) {
    row = entry.text;
    return Status::Ok();
  }
  const std::optional<std::u16string_view> source = md2.RowAt(entry.md2);
  if (!source) return Missing(entry.md2, md2);
  if (entry.kind == Kind::kCopied) {
    row = *source;
    return Status::Ok();
  }

  const int width = entry.kind == Kind::kOffset ? kOffsetWidth : kFactorWidth;
  const std::u16string_view field = source->substr(0, static_cast<std::size_t>(width));
  const std::optional<double> number = ReadNumber(field, separator);
  if (!number) return NotANumber(field, entry.what, separator, entry.md2 + 1);
  if (entry.kind == Kind::kOffset) {
    row = WriteNumber(*number + kOffsetAdded, separator) + std::u16string(entry.text);
  } else {
    const double value = *number * kFactorTimes;
    row = WriteNumber(value, separator) +
          std::u16string(value < kBigFactor ? entry.text : entry.big_text);
  }
  return Status::Ok();
}

// The characters TableReadsCharacters gives, for every MD2 position before
// the tail, taken from the table itself.
constexpr std::array<std::size_t, kFirstTailRow> kCharactersRead = [] {
  std::array<std::size_t, kFirstTailRow> read{};
  for (const Entry& entry : kTable) {
    if (entry.kind == Kind::kFixed) continue;
    const std::size_t size = entry.kind == Kind::kCopied   ? kWholeRow
                             : entry.kind == Kind::kOffset ? std::size_t{kOffsetWidth}
                                                           : std::size_t{kFactorWidth};
    std::size_t& row = read[static_cast<std::size_t>(entry.md2)];
    row = std::max(row, size);
  }
  return read;
}();

// The table reads the MD2 rows in their order, each once: a conversion that
// has the rows one after another can build each MD row as soon as the row
// it reads has come (conversion_stream.cpp).
static_assert([] {
  int last = -1;
  for (const Entry& entry : kTable) {
    if (entry.md2 < 0) continue;
    if (entry.md2 <= last) return false;
    last = entry.md2;
  }
  return last < kFirstTailRow;
}());

}  // namespace

std::size_t TableReadsCharacters(int md2_position) {
  if (md2_position < 0) return 0;
  if (md2_position >= kFirstTailRow) return kWholeRow;
  return kCharactersRead[static_cast<std::size_t>(md2_position)];
}

int TableRowReads(int md_position) { return kTable[static_cast<std::size_t>(md_position)].md2; }

bool TableRowCopies(int md_position) {
  return kTable[static_cast<std::size_t>(md_position)].kind == Kind::kCopied;
}

Status ConvertTableRows(const RowList& md2, int from, int to, RowList& md,
                        char16_t decimal_separator) {
  std::u16string row;
  for (int i = from; i < to; ++i) {
    const Entry& entry = kTable[static_cast<std::size_t>(i)];
    if (Status built = BuildRow(entry, md2, decimal_separator, row); !built.ok()) return built;
    md.Append(row);
  }
  return Status::Ok();
}

Status ConvertMd2ToMd(const RowList& md2, RowList& md, char16_t decimal_separator) {
  md.Clear();
  // The table's rows are about as long as the MD2 rows they come from, and
  // the tail rows are copies, so the MD rows need about the MD2 rows' room;
  // with what the table adds, they are not moved as they are appended.
  md.Reserve(md2.Characters() + kTableRows * kMostTableRowGrowth,
             kTableRows + std::max(0, md2.Count() - kFirstTailRow));
  if (Status built = ConvertTableRows(md2, 0, kTableRows, md, decimal_separator); !built.ok()) {
    return built;
  }
  for (int i = kFirstTailRow; i < md2.Count(); ++i) md.Append(*md2.RowAt(i));
  return Status::Ok();
}

std::filesystem::path MdPathFor(const std::filesystem::path& md2) {
  std::filesystem::path md = SystemFileName(md2);
  md.replace_extension(".md");
  return md;
}

std::filesystem::path MdPathForSaveName(const std::filesystem::path& name) {
  if (!name.has_filename() || name.filename().has_extension()) return name;
  std::filesystem::path md = name;
  md += ".md";
  return md;
}

}  // namespace md2conv
