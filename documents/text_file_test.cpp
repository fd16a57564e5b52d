// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/text_file.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "documents/code_page.h"
#include "testing/test_support.h"

namespace md2conv {
namespace {

using testing::FileBytes;
using testing::Lines;
using testing::PutFile;
using testing::Rows;
using testing::TempFolder;
using testing::Texts;
using Strings = std::vector<std::string>;

TEST(ParseTextRows, LineEnds) {
  struct Case {
    std::string_view bytes;
    Strings rows;
  };
  const Case cases[] = {
      {"", {}},
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\nb\n", {"a", "", "b"}},
      {"a\r\rb\r", {"a", "", "b"}},
      {"a\r\n\n\rb", {"a", "", "", "b"}},
      {"\r\n", {""}},
      {"\n\r", {"", ""}},
      {"  x ; y  \r\n", {"  x ; y  "}},
      {"tab\there\r\n", {"tab\there"}},
      // Lines are decoded through one buffer: a high byte after a plain
      // line, then a shorter line.
      {"a longer line\r\n\x80\xE9\r\nab\r\n", {"a longer line", "\xE2\x82\xAC\xC3\xA9", "ab"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    RowList rows;
    ASSERT_TRUE(ParseTextRows(c.bytes, rows).ok());
    EXPECT_EQ(Texts(rows), c.rows);
  }
}

TEST(ParseTextRows, AppendsAfterRowsAlreadyThere) {
  RowList rows = Rows({u"kept"});
  ASSERT_TRUE(ParseTextRows("new\r\n", rows).ok());
  EXPECT_EQ(Texts(rows), (Strings{"kept", "new"}));
}

TEST(ParseTextRows, FailsPast32767Lines) {
  std::string bytes;
  for (int i = 0; i < RowList::kMaxRows; ++i) bytes += "r\r\n";
  RowList rows;
  EXPECT_TRUE(ParseTextRows(bytes, rows).ok());
  EXPECT_EQ(rows.Count(), 32767);

  bytes += "extra\r\n";
  RowList too_many;
  const Status status = ParseTextRows(bytes, too_many);
  EXPECT_FALSE(status.ok());
  EXPECT_EQ(status.line(), 32768);
  EXPECT_EQ(status.reason(), "more than 32,767 lines");
}

// The rows and the outcome of parsing `pieces` one after another.
struct Parsed {
  Strings rows;
  bool ok;
  int line;
  bool operator==(const Parsed&) const = default;
};

Parsed ParseInPieces(const std::vector<std::string_view>& pieces) {
  RowList rows;
  TextRowParser parser(rows);
  for (std::string_view piece : pieces) parser.Take(piece);
  const Status status = parser.Finish();
  return {Texts(rows), status.ok(), status.line()};
}

// Line ends on both sides of every cut, bytes that differ from CR or LF in
// one bit, and lines longer than the eight bytes the line-end search takes at
// once.
TEST(TextRowParser, EveryCutGivesTheRowsOfTheWholeInput) {
  struct Case {
    std::string_view bytes;
    Strings rows;
  };
  const Case cases[] = {
      {"", {}},
      {"\r", {""}},
      {"\n", {""}},
      {"\r\n", {""}},
      {"\n\r", {"", ""}},
      {"\r\r\n\n", {"", "", ""}},
      {"a\r", {"a"}},
      {"a\rb", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\n\nb", {"a", "", "b"}},
      {"no line end", {"no line end"}},
      {"0123456789abcdef\r\n0123456\r89abcdef\n\r",
       {"0123456789abcdef", "0123456", "89abcdef", ""}},
      {"\t\x0B\x0C\x0E\x1A\x8A\x8D\xFF\r\n\x0D\x0A\x8D\x8A",
       {"\t\x0B\x0C\x0E\x1A\xC5\xA0\xC2\x8D\xC3\xBF", "", "\xC2\x8D\xC5\xA0"}},
      {"\x80\xE9\r\nASCII after high bytes\r", {"\xE2\x82\xAC\xC3\xA9", "ASCII after high bytes"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const Parsed whole = ParseInPieces({c.bytes});
    EXPECT_EQ(whole, (Parsed{c.rows, true, 0}));
    // Every way of cutting the input into three pieces, empty pieces included.
    for (std::size_t first = 0; first <= c.bytes.size(); ++first) {
      for (std::size_t second = first; second <= c.bytes.size(); ++second) {
        const std::vector<std::string_view> pieces = {c.bytes.substr(0, first),
                                                      c.bytes.substr(first, second - first),
                                                      c.bytes.substr(second)};
        ASSERT_EQ(ParseInPieces(pieces), whole) << "cut at " << first << " and " << second;
      }
    }
  }
}

// Pieces of every size from one byte up, on inputs at and past the limit.
TEST(TextRowParser, PiecesOfAnySizeGiveTheRowsOfTheWholeInput) {
  std::string mixed;
  for (int i = 0; i < 40; ++i) {
    mixed += std::string(static_cast<std::size_t>(i % 11), static_cast<char>('a' + i % 26));
    mixed += i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\r" : "\n";
  }
  std::string at_limit;
  for (int i = 0; i < RowList::kMaxRows; ++i) at_limit += "r\r\n";
  const std::string past_limit = at_limit + "extra\r\n" + "more\r\n";
  const std::string past_limit_cut = at_limit + "extra";
  struct Case {
    std::string_view name;
    const std::string& bytes;
    std::size_t rows;
    int failed_line;
    std::size_t largest_piece;
  };
  const Case cases[] = {
      // 39, not 40: a CR that ends a line and the LF of an empty line after
      // it are one line end, CR LF.
      {"mixed", mixed, 39, 0, mixed.size()},
      {"32,767 lines", at_limit, 32767, 0, 9},
      {"32,768 lines", past_limit, 32767, 32768, 9},
      {"32,768 lines, the last without its end", past_limit_cut, 32767, 32768, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Parsed whole = ParseInPieces({c.bytes});
    EXPECT_EQ(whole.rows.size(), c.rows);
    EXPECT_EQ(whole.ok, c.failed_line == 0);
    EXPECT_EQ(whole.line, c.failed_line);
    for (std::size_t size = 1; size <= c.largest_piece; ++size) {
      std::vector<std::string_view> pieces;
      for (std::size_t at = 0; at < c.bytes.size(); at += size) {
        pieces.push_back(std::string_view(c.bytes).substr(at, size));
      }
      ASSERT_EQ(ParseInPieces(pieces), whole) << "pieces of " << size;
    }
  }
}

// Copying lines gives the lines of the whole input with CR LF ends, however
// the input is cut, and stops after the lines asked for.
TEST(LineCutter, CopyLinesGivesTheLinesWithCrLfEndsHoweverCut) {
  struct Case {
    std::string_view bytes;
    std::string_view copied;
    std::size_t ends;
  };
  const Case cases[] = {
      {"", "", 0},
      {"\r", "\r\n", 1},
      {"\n\r", "\r\n\r\n", 2},
      {"\r\r\n\n", "\r\n\r\n\r\n", 3},
      {"a\rb", "a\r\nb", 1},
      {"a\r\nb\r\nc", "a\r\nb\r\nc", 2},
      {"0123456789abcdefgh\r\n0123456\r89abcdef\n\r",
       "0123456789abcdefgh\r\n0123456\r\n89abcdef\r\n\r\n", 4},
      {"\x8D\x8A\x0B\x0C\r\n\x0D\x0A\x0D", "\x8D\x8A\x0B\x0C\r\n\r\n\r\n", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    for (std::size_t first = 0; first <= c.bytes.size(); ++first) {
      for (std::size_t second = first; second <= c.bytes.size(); ++second) {
        LineCutter cutter;
        std::string copied;
        std::size_t ends = 0;
        bool open = false;  // the last piece that had bytes ended inside a line
        for (std::string_view piece :
             {c.bytes.substr(0, first), c.bytes.substr(first, second - first),
              c.bytes.substr(second)}) {
          bool in_line = false;
          const bool any = !piece.empty();
          ends += cutter.CopyLines(piece, 100, copied, in_line);
          ASSERT_TRUE(piece.empty());
          if (any) open = in_line;
        }
        ASSERT_EQ(copied, c.copied) << "cut at " << first << " and " << second;
        ASSERT_EQ(ends, c.ends) << "cut at " << first << " and " << second;
        ASSERT_EQ(open, !c.copied.ends_with("\r\n") && !c.copied.empty());
      }
    }
  }

  // Runs of CR LF lines long enough to be passed over many bytes at a time,
  // up to the line asked for, whatever the cut.
  std::string run;
  for (int i = 0; i < 40; ++i) run += std::string(static_cast<std::size_t>(i % 7), 'r') + "\r\n";
  const std::string runs = run + "lone\n" + run + "cr\r" + run + "open";
  for (const std::size_t most : {std::size_t{200}, std::size_t{1}, std::size_t{17}, std::size_t{41},
                                 std::size_t{82}, std::size_t{123}}) {
    SCOPED_TRACE(most);
    // The lines up to `most`, from the same input cut line by line.
    std::string expected;
    std::size_t lines = 0;
    std::string_view rest = runs;
    for (std::size_t at = 0; at < runs.size() && lines < most;) {
      const std::size_t line_end = runs.find_first_of("\r\n", at);
      if (line_end == std::string::npos) {
        expected += runs.substr(at);
        rest = {};
        break;
      }
      expected += runs.substr(at, line_end - at) + "\r\n";
      ++lines;
      at = line_end + (runs.compare(line_end, 2, "\r\n") == 0 ? 2 : 1);
      rest = std::string_view(runs).substr(at);
    }
    for (std::size_t cut = 0; cut <= runs.size(); cut += 5) {
      LineCutter cutter;
      std::string copied;
      bool in_line = false;
      std::string_view first = std::string_view(runs).substr(0, cut);
      std::string_view second = std::string_view(runs).substr(cut);
      std::size_t ends = cutter.CopyLines(first, most, copied, in_line);
      // The second piece only once the first is used up.
      std::string_view left = first;
      if (first.empty()) {
        ends += cutter.CopyLines(second, most - ends, copied, in_line);
        left = second;
      }
      ASSERT_EQ(copied, expected) << "cut at " << cut;
      ASSERT_EQ(ends, lines) << "cut at " << cut;
      ASSERT_EQ(std::string(left) + (first.empty() ? "" : std::string(second)), rest)
          << "cut at " << cut;
    }
  }

  // At most the lines asked for; the rest stays, after the LF of a last CR LF.
  LineCutter cutter;
  std::string_view bytes = "a\r\nb\nc\r\nd";
  std::string copied;
  bool in_line = true;
  EXPECT_EQ(cutter.CopyLines(bytes, 2, copied, in_line), 2u);
  EXPECT_EQ(copied, "a\r\nb\r\n");
  EXPECT_EQ(bytes, "c\r\nd");
  EXPECT_FALSE(in_line);
  EXPECT_EQ(cutter.CopyLines(bytes, 0, copied, in_line), 0u);
  EXPECT_EQ(bytes, "c\r\nd");
}

// The bytes with every line end made CR LF, as far as the `most`th line end,
// and the number of line ends in them: what cutting and copying lines must
// give, worked out a byte at a time.
std::pair<std::string, std::size_t> WithCrLfEnds(std::string_view bytes, std::size_t most) {
  std::string out;
  std::size_t ends = 0;
  for (std::size_t at = 0; at < bytes.size() && ends < most; ++at) {
    if (bytes[at] != '\r' && bytes[at] != '\n') {
      out += bytes[at];
      continue;
    }
    out += "\r\n";
    ++ends;
    if (bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n') ++at;
  }
  return {out, ends};
}

// Lines of any length with every kind of line end, mostly CR LF in runs that
// span many of the 64 bytes looked at together, cut into pieces anywhere:
// copying them, or taking the CR LF lines where they lie and copying the
// others as the file conversion does, gives each line with a CR LF end, up
// to the line asked for.
TEST(LineCutter, TakingAndCopyingLinesGiveCrLfEndsHoweverCut) {
  std::mt19937 random(27);
  const auto below = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    const std::size_t lines = below(60);
    const std::size_t longest = below(4) == 0 ? 200 : 40;
    for (std::size_t line = 0; line < lines; ++line) {
      bytes += std::string(below(longest), static_cast<char>('a' + line % 26));
      const std::size_t end = below(20);
      bytes += end == 0 ? "\r" : end == 1 ? "\n" : end == 2 ? "" : "\r\n";
    }
    const std::size_t most = below(3) == 0 ? below(lines + 1) : 100000;
    const auto [expected, expected_ends] = WithCrLfEnds(bytes, most);
    std::vector<std::string_view> pieces;
    for (std::size_t at = 0; at < bytes.size();) {
      const std::size_t size = 1 + below(below(2) == 0 ? 8 : 300);
      pieces.push_back(std::string_view(bytes).substr(at, size));
      at += size;
    }
    for (const bool taking : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "round " << round << (taking ? ", taking" : ""));
      LineCutter cutter;
      std::string out;
      std::size_t ends = 0;
      for (std::string_view piece : pieces) {
        bool in_line = false;
        if (taking) {
          std::string_view taken;
          ends += cutter.TakeCrLfLines(piece, most - ends, taken, in_line);
          out += taken;
        }
        ends += cutter.CopyLines(piece, most - ends, out, in_line);
        if (!piece.empty()) break;  // the lines asked for are all there
      }
      ASSERT_EQ(out, expected);
      ASSERT_EQ(ends, expected_ends);
    }
  }
}

TEST(TextRowParser, UndoRemovesOnlyTheRowsItAppended) {
  RowList rows = Rows({u"kept"});
  TextRowParser parser(rows);
  parser.Take("new\r\nrows\r\npart");
  EXPECT_EQ(Texts(rows), (Strings{"kept", "new", "rows"}));
  parser.Undo();
  EXPECT_EQ(Texts(rows), (Strings{"kept"}));
}

TEST(FormatTextRows, EveryRowEndsWithCrLf) {
  EXPECT_EQ(FormatTextRows(RowList()), "");
  EXPECT_EQ(FormatTextRows(Rows({u"[gp3 magic file]", u""})), "[gp3 magic file]\r\n\r\n");
  EXPECT_EQ(FormatTextRows(Rows({u"\u20AC \u00E9", u"\u4E2D"})), "\x80 \xE9\r\n?\r\n");
}

// The bytes of `rows` made another way than the writer does: each row on its
// own, then CR LF.
std::string ExpectedBytes(const RowList& rows) {
  std::string bytes;
  for (int p = 0; p < rows.Count(); ++p) bytes += EncodeWindows1252(*rows.RowAt(p)) + "\r\n";
  return bytes;
}

// Rows larger than the writer's buffer, and rows whose line end the end of a
// buffer cuts in two.
RowList RowsAcrossPieces() {
  std::u16string mixed;
  for (int i = 0; i < 100000; ++i) mixed += u"x\u00E9\u20AC\u4E2D"[i % 4];
  RowList rows;
  rows.Append(std::u16string(TextRowEncoder::kPieceBytes - 2, u'a'));  // fills one buffer exactly
  rows.Append(std::u16string(TextRowEncoder::kPieceBytes - 1, u'b'));  // its LF starts the next
  rows.Append(mixed);
  rows.Append(u"");
  rows.Append(u"last");
  return rows;
}

TEST(TextRowEncoder, PiecesOfAnySizeMakeTheBytesOfTheRows) {
  const RowList rows = Rows({u"[gp3 magic file]", u"", u"\u00E9\u20AC\u4E2D", u"0123456789"});
  const std::string expected = ExpectedBytes(rows);
  for (std::size_t size = 1; size <= expected.size() + 1; ++size) {
    SCOPED_TRACE(size);
    TextRowEncoder encoder(rows, size);
    std::string bytes;
    for (std::string_view piece = encoder.Next(); !piece.empty(); piece = encoder.Next()) {
      ASSERT_LE(piece.size(), size);
      bytes += piece;
    }
    EXPECT_EQ(bytes, expected);
    EXPECT_TRUE(encoder.Next().empty());
  }
  EXPECT_TRUE(TextRowEncoder(RowList()).Next().empty());
}

TEST(TextFile, RowsLargerThanTheWritersBufferAreWrittenWhole) {
  TempFolder folder;
  const RowList rows = RowsAcrossPieces();
  const std::string expected = ExpectedBytes(rows);
  ASSERT_TRUE(WriteTextRows(folder / "large.md", rows).ok());
  EXPECT_TRUE(FileBytes(folder / "large.md") == expected);
  EXPECT_TRUE(FormatTextRows(rows) == expected);
}

// The reader takes a file in chunks of 64 KiB: lines and line ends that the
// chunks cut read as if the file came in one piece.
TEST(TextFile, LinesThatTheReadersChunksCutReadWhole) {
  constexpr std::size_t kChunk = std::size_t{1} << 16;
  std::string bytes = std::string(kChunk - 1, 'a') + "\r";  // the CR ends the first chunk,
  bytes += "\n";                                            // its LF starts the second
  bytes += std::string(kChunk - 2, 'b') + "\r";             // a lone CR ends the second
  bytes += std::string(3 * kChunk, 'c') + "\r\n\r";         // a line over three chunks
  TempFolder folder;
  PutFile(folder / "chunks.md2", bytes);
  RowList rows = Rows({u"kept"});
  ASSERT_TRUE(ReadTextRows(folder / "chunks.md2", rows).ok());
  ASSERT_EQ(rows.Count(), 5);
  EXPECT_EQ(*rows.RowAt(0), u"kept");
  EXPECT_EQ(*rows.RowAt(1), std::u16string(kChunk - 1, u'a'));
  EXPECT_EQ(*rows.RowAt(2), std::u16string(kChunk - 2, u'b'));
  EXPECT_EQ(*rows.RowAt(3), std::u16string(3 * kChunk, u'c'));
  EXPECT_EQ(*rows.RowAt(4), u"");
}

TEST(TextFile, WritesAndReadsBackTheSameRows) {
  TempFolder folder;
  const RowList rows = Rows({u"[gp3 magic file]", u"", u"  spaced  ", u"\u00E9\u0081\u2122"});
  ASSERT_TRUE(WriteTextRows(folder / "out.md", rows).ok());
  EXPECT_EQ(FileBytes(folder / "out.md"), "[gp3 magic file]\r\n\r\n  spaced  \r\n\xE9\x81\x99\r\n");
  RowList back;
  ASSERT_TRUE(ReadTextRows(folder / "out.md", back).ok());
  EXPECT_EQ(back, rows);
}

TEST(TextFile, EmptyFileAndEmptyList) {
  TempFolder folder;
  PutFile(folder / "empty.md2", "");
  RowList rows;
  ASSERT_TRUE(ReadTextRows(folder / "empty.md2", rows).ok());
  EXPECT_EQ(rows.Count(), 0);

  PutFile(folder / "old.md", "old content\r\n");
  ASSERT_TRUE(WriteTextRows(folder / "old.md", RowList()).ok());
  EXPECT_EQ(FileBytes(folder / "old.md"), "");
}

TEST(TextFile, ATooLongFileFailsWithItsFileAndLine) {
  TempFolder folder;
  PutFile(folder / "long.md2", Lines(RowList::kMaxRows + 1));
  RowList rows;
  const Status status = ReadTextRows(folder / "long.md2", rows);
  EXPECT_EQ(status.ToString(), (folder / "long.md2").string() + ":32768: more than 32,767 lines");
  EXPECT_EQ(rows.Count(), RowList::kMaxRows);  // the lines before the failure stay
}

}  // namespace
}  // namespace md2conv
