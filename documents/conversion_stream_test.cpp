#include "documents/conversion_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "documents/conversion.h"
#include "documents/test_support.h"
#include "documents/text_file.h"

namespace md2conv {
namespace {

using testing::FileBytes;
using testing::Fixture;

// What a conversion of a file's bytes gives: the MD bytes, or the failure.
struct Outcome {
  std::string md;  // empty after a failure
  std::string failure;  // Status::ToString(), or empty
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  return out << "failure \"" << outcome.failure << "\", " << outcome.md.size() << " bytes";
}

Outcome Failed(const Status& status) { return {"", status.ToString()}; }

// The file's rows read, converted and written as the window does, each
// step on the whole file.
Outcome ThroughRows(std::string_view md2, char16_t separator) {
  RowList rows;
  if (Status read = ParseTextRows(md2, rows); !read.ok()) return Failed(read);
  RowList md;
  if (Status converted = ConvertMd2ToMd(rows, md, separator); !converted.ok()) {
    return Failed(converted);
  }
  return {FormatTextRows(md), ""};
}

Outcome Streamed(const std::vector<std::string_view>& pieces, char16_t separator) {
  ConversionStream stream(separator);
  std::string md;
  for (std::string_view piece : pieces) stream.Take(piece, md);
  const Status status = stream.Finish(md);
  return status.ok() ? Outcome{md, ""} : Failed(status);
}

// Rows "7" (a number for every field) with the line ends `ends` gives in
// turn, `rows` of them, and `row` put at `position`.
std::string Md2Bytes(int rows, std::vector<std::string_view> ends = {"\r\n"},
                     int position = -1, std::string_view row = "") {
  std::string bytes;
  for (int i = 0; i < rows; ++i) {
    bytes += i == position ? std::string(row) : "7";
    bytes += ends[static_cast<std::size_t>(i) % ends.size()];
  }
  return bytes;
}

std::string EveryByte() {
  std::string bytes;
  for (int byte = 0; byte < 256; ++byte) {
    if (byte != '\r' && byte != '\n') bytes.push_back(static_cast<char>(byte));
  }
  return bytes;
}

struct Case {
  std::string_view name;
  std::string md2;
  std::string failure;  // the failure expected, or empty
};

// Inputs that end, fail or change line ends around the 94th line, where the
// table ends and the tail begins, and rows the table reads only the start
// of, or not at all.
std::vector<Case> Cases() {
  const std::string fixture = FileBytes(Fixture("track.md2"));
  const std::string high = EveryByte();
  const std::string long_row(100000, 'x');
  return {
      {"empty", "", "3: line 3 is needed, but the file has only 0 lines"},
      {"one line without a line end", "[gp3]", "3: line 3 is needed, but the file has only 1 line"},
      {"40 lines", Md2Bytes(40), "44: line 44 is needed, but the file has only 40 lines"},
      {"84 lines", Md2Bytes(84), ""},
      {"93 lines", Md2Bytes(93), ""},
      {"94 lines", Md2Bytes(94), ""},
      {"94 lines, the last without its end", Md2Bytes(94) + "7", ""},
      {"96 lines, the last without its end", Md2Bytes(95) + "7", ""},
      {"97 lines of lone CRs", Md2Bytes(97, {"\r"}), ""},
      {"97 lines of lone LFs", Md2Bytes(97, {"\n"}), ""},
      {"line ends of every kind", Md2Bytes(100, {"\r\n", "\r", "\n", "\r\n", "\n"}), ""},
      {"empty tail lines", Md2Bytes(94) + "\n\n\r\r\n\r\n\r", ""},
      {"every byte in a copied row and a tail row",
       Md2Bytes(94, {"\r\n"}, 36, high) + high + "\r\n" + high, ""},
      {"long rows never read, read in part, copied",
       Md2Bytes(96, {"\r\n"}, 20, long_row) + long_row, ""},
      {"a long number row", Md2Bytes(96, {"\n"}, 2, "12" + long_row), ""},
      {"a long copied row", Md2Bytes(96, {"\r"}, 64, long_row), ""},
      {"the fixture", fixture, ""},
      {"the fixture without its last line end", fixture.substr(0, fixture.size() - 2), ""},
      {"a letter in row 5", Md2Bytes(140, {"\r\n"}, 5, "x5"),
       "6: \"x5\" is not a number (the value for \"2nd\")"},
      {"a long field that is no number", Md2Bytes(100, {"\n"}, 55, long_row),
       "56: \"xxx\" is not a number (the value for \"grip factor ace\")"},
      {"the last field that is no number, then the tail", Md2Bytes(200, {"\n"}, 63, ";"),
       "64: \";\" is not a number (the value for \"grip factor rookie\")"},
  };
}

TEST(ConversionStream, GivesTheBytesOfTheRowsConvertedWhole) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    for (char16_t separator : {u'.', u','}) {
      const Outcome expected = ThroughRows(c.md2, separator);
      EXPECT_EQ(expected.failure, c.failure);
      EXPECT_EQ(Streamed({c.md2}, separator), expected);
    }
  }
}

// Every cut into two pieces, and pieces of every size up to 100 bytes.
TEST(ConversionStream, EveryCutGivesTheSameBytes) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const std::string_view md2 = c.md2;
    const Outcome expected = ThroughRows(md2, u'.');
    const std::size_t step = md2.size() > 20000 ? 997 : 1;
    for (std::size_t cut = 0; cut <= md2.size(); cut += step) {
      ASSERT_EQ(Streamed({md2.substr(0, cut), md2.substr(cut)}, u'.'), expected) << "cut at " << cut;
    }
    for (std::size_t size = 1; size <= 100 && md2.size() <= 20000; ++size) {
      std::vector<std::string_view> pieces;
      for (std::size_t at = 0; at < md2.size(); at += size) pieces.push_back(md2.substr(at, size));
      ASSERT_EQ(Streamed(pieces, u'.'), expected) << "pieces of " << size;
    }
  }
}

// Three pieces, empty ones included, cut anywhere around the end of the
// table's lines, where the line ends are tricky.
TEST(ConversionStream, EveryCutIntoThreeAroundTheTablesEnd) {
  const std::string md2 = Md2Bytes(93, {"\r"}) + "7\r\r\n\n7\r";
  const std::size_t from = Md2Bytes(80, {"\r"}).size();
  const Outcome expected = ThroughRows(md2, u'.');
  ASSERT_EQ(expected.failure, "");
  for (std::size_t first = from; first <= md2.size(); ++first) {
    for (std::size_t second = first; second <= md2.size(); ++second) {
      const std::string_view all = md2;
      ASSERT_EQ(Streamed({all.substr(0, first), all.substr(first, second - first),
                          all.substr(second)},
                         u'.'),
                expected)
          << "cut at " << first << " and " << second;
    }
  }
}

// The count of lines is the reader's check, before the conversion: a file
// past the limit fails for its length even where a field would fail.
TEST(ConversionStream, MoreThan32767LinesFailAtTheFirstLineTooMany) {
  const std::string at_limit = Md2Bytes(RowList::kMaxRows, {"\n"});
  const std::string bad_field = Md2Bytes(RowList::kMaxRows, {"\n"}, 2, "x");
  const Case cases[] = {
      {"32,767 lines", at_limit, ""},
      {"32,768 lines", at_limit + "extra\n", "32768: more than 32,767 lines"},
      {"32,768 lines, the last without its end", at_limit + "e", "32768: more than 32,767 lines"},
      {"32,768 lines, the last empty", at_limit + "\r", "32768: more than 32,767 lines"},
      {"32,767 lines with a bad field", bad_field,
       "3: \"x\" is not a number (the value for \"fw\")"},
      {"32,768 lines with a bad field", bad_field + "\n", "32768: more than 32,767 lines"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome expected = ThroughRows(c.md2, u'.');
    EXPECT_EQ(expected.failure, c.failure);
    const std::string_view md2 = c.md2;
    for (std::size_t size : {md2.size(), std::size_t{1} << 16, std::size_t{3}}) {
      std::vector<std::string_view> pieces;
      for (std::size_t at = 0; at < md2.size(); at += size) pieces.push_back(md2.substr(at, size));
      ASSERT_EQ(Streamed(pieces, u'.'), expected) << "pieces of " << size;
    }
  }
}

// Once a field has failed, the tail is only counted: nothing more is made.
TEST(ConversionStream, AFailedConversionMakesNoMoreBytes) {
  ConversionStream stream(u'.');
  std::string md;
  stream.Take(Md2Bytes(94, {"\r\n"}, 4, "x"), md);
  EXPECT_TRUE(stream.failed());
  const std::size_t made = md.size();
  stream.Take(Md2Bytes(1000), md);
  EXPECT_EQ(md.size(), made);
  EXPECT_EQ(stream.Finish(md).ToString(), "5: \"x\" is not a number (the value for \"1st\")");
}

}  // namespace
}  // namespace md2conv
