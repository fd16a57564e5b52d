// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/conversion.h"

#include <gtest/gtest.h>

#include "documents/md_row.h"
#include "documents/text_file.h"
#include "testing/test_support.h"

#ifdef _WIN32
#include "testing/decimal_separator_setting_windows.h"
#endif

namespace md2conv {
namespace {

using testing::FileBytes;
using testing::Fixture;
using testing::Garbage;
using testing::PutFile;
using testing::TempFolder;
using testing::Texts;
using Strings = std::vector<std::string>;

// An MD2 list of `count` rows whose number fields all read as numbers: row i
// is "i ; row i" padded, so offset and factor fields read the row's position.
RowList Md2Rows(int count) {
  // Row 36 becomes "36", eight blanks, then "; row 36". The number takes ten characters, so a
  // field cut after two or three characters holds digits and blanks and never reaches the ";".
  // Rows 0 to 99 are therefore read in full by a two-character field; rows further down are used
  // as text.
  RowList rows;
  for (int i = 0; i < count; ++i) {
    std::u16string row;
    for (char c : std::to_string(i)) row.push_back(static_cast<char16_t>(c));
    row.resize(10, u' ');
    row += u"; row ";
    for (char c : std::to_string(i)) row.push_back(static_cast<char16_t>(c));
    rows.Append(row);
  }
  return rows;
}

// Works on its own copy, so callers can pass a shared list and keep it intact. The check is
// EXPECT_TRUE because gtest's ASSERT macros return without a value and compile only in functions
// returning void.
RowList With(RowList rows, int position, std::u16string_view row) {
  EXPECT_TRUE(ReplaceRow(rows, position, row));
  return rows;
}

// One list is converted with both separators and must give identical bytes, which holds only while
// no result in this fixture has a fraction: the point or comma would show up in the output.
TEST(ConvertMd2ToMd, ConvertsTheFixtureByteForByte) {
  RowList md2;
  ASSERT_TRUE(ReadTextRows(Fixture("track.md2"), md2).ok());
  ASSERT_EQ(md2.Count(), 140);
  for (char16_t separator : {u'.', u','}) {
    SCOPED_TRACE(static_cast<char>(separator));
    RowList md;
    ASSERT_TRUE(ConvertMd2ToMd(md2, md, separator).ok());
    // The table makes 55 rows out of the first 94 MD2 rows, and the remaining 46 are appended as
    // they are: 55 + 46 = 101.
    EXPECT_EQ(md.Count(), 55 + 140 - 94);
    EXPECT_EQ(FormatTextRows(md), FileBytes(Fixture("track.md")));
  }
}

// With 96 rows the list has two beyond the table, 94 and 95, so the result has 55 + 2 = 57 rows.
// Since each source row carries its own number, a row taken from the wrong place shows in the
// text.
TEST(ConvertMd2ToMd, BuildsEveryTableRowFromItsSource) {
  RowList md;
  ASSERT_TRUE(ConvertMd2ToMd(Md2Rows(96), md, u'.').ok());
  const Strings rows = Texts(md);
  ASSERT_EQ(rows.size(), 57u);
  const Strings head = {"[gp3 magic file]",   "",
                        "153       ; fw",     "154       ; rw",
                        "155       ; 1st",    "156       ; 2nd",
                        "157       ; 3rd",    "158       ; 4th",
                        "159       ; 5th",    "160       ; 6th",
                        "36        ; row 36", "37        ; row 37",
                        "38        ; row 38", "16384     ; unused",
                        "16384     ; unused", "16384     ; unused",
                        "16384     ; unused", "43        ; row 43",
                        "16384     ; unused", "16384     ; unused"};
  // Rows 2 to 9 are 151 plus the number in the MD2 row at the same position: row 2 gives 153, row
  // 9 gives 160. Rows 10 to 12 are copies of MD2 rows 36 to 38 and row 17 of row 43; the others
  // are fixed text.
  EXPECT_EQ(Strings(rows.begin(), rows.begin() + 20), head);
  // MD rows 20 to 27 are whole copies of MD2 rows 46 to 53, a shift of 26.
  for (int k = 20; k <= 27; ++k) EXPECT_EQ(rows[k], Texts(Md2Rows(96))[k + 26]) << k;
  // Factor fields read three characters: "54 " gives 1080, and so on.
  const Strings factors = {
      "1080      ; ?? cc power factor ace",      "1100      ; ?? cc grip factor ace",
      "1160      ; ?? cc power factor semi-pro", "1180      ; ?? cc grip factor semi-pro",
      "1240      ; ?? cc power factor rookie",   "1260      ; ?? cc grip factor rookie"};
  EXPECT_EQ(Strings(rows.begin() + 28, rows.begin() + 34), factors);
  // The shift is now 30, because MD2 rows 56, 57, 60 and 61 between the factor rows have no
  // counterpart: MD row 34 comes from MD2 row 64.
  for (int k = 34; k <= 53; ++k) EXPECT_EQ(rows[k], Texts(Md2Rows(96))[k + 30]) << k;
  // A fixed row that needs no MD2 row; it closes the table just before the tail.
  EXPECT_EQ(rows[54], "0         ;");
  EXPECT_EQ(rows[55], "94        ; row 94");
  EXPECT_EQ(rows[56], "95        ; row 95");
}

TEST(ConvertMd2ToMd, OffsetAndFactorFields) {
  struct Case {
    // Positions count from 0 on both sides. The given text replaces the whole MD2 row, so a field
    // may be shorter than the characters the table would read.
    int md2_position;
    std::u16string_view md2_row;
    char16_t separator;
    int md_position;
    std::string md_row;
  };
  // Offset fields are cut to two characters, factor fields to three, before they are read: "123"
  // counts as 12 and gives 151 + 12 = 163, while "1234" counts as 123 and gives 123 * 20 = 2460.
  // Blanks around the number, leading zeros and a minus sign are accepted, and "-0" comes out as
  // plain 0. A fraction is written with the separator it was read with.
  const Case cases[] = {
      {2, u"3", u'.', 2, "154       ; fw"},
      {2, u"3 and more", u'.', 2, "154       ; fw"},
      {2, u"07", u'.', 2, "158       ; fw"},
      {2, u"-5", u'.', 2, "146       ; fw"},
      {2, u"123", u'.', 2, "163       ; fw"},
      {2, u" 9;", u'.', 2, "160       ; fw"},
      {9, u".5", u'.', 9, "151.5       ; 6th"},
      {9, u",5", u',', 9, "151,5       ; 6th"},
      {54, u"499", u'.', 28, "9980      ; ?? cc power factor ace"},
      {54, u"500", u'.', 28, "10000     ; ?? cc power factor ace"},
      {55, u"512", u'.', 29, "10240     ; ?? cc grip factor ace"},
      {55, u"49 ", u'.', 29, "980      ; ?? cc grip factor ace"},
      {58, u"2.5", u'.', 30, "50      ; ?? cc power factor semi-pro"},
      {59, u".33", u'.', 31, "6.6      ; ?? cc grip factor semi-pro"},
      {59, u",33", u',', 31, "6,6      ; ?? cc grip factor semi-pro"},
      {62, u"999", u'.', 32, "19980     ; ?? cc power factor rookie"},
      {62, u"1234", u'.', 32, "2460      ; ?? cc power factor rookie"},
      {63, u"-0", u'.', 33, "0      ; ?? cc grip factor rookie"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.md_row);
    RowList md;
    ASSERT_TRUE(ConvertMd2ToMd(With(Md2Rows(94), c.md2_position, c.md2_row), md, c.separator).ok());
    EXPECT_EQ(Texts(md)[static_cast<std::size_t>(c.md_position)], c.md_row);
  }
}

TEST(ConvertMd2ToMd, EachFactorRowTakesTheSuffixOfItsValue) {
  // Each factor row with a field below 50, from 50 to 499, of exactly 500 and
  // above 500. Values below 10000 take six blanks and the others five, so a
  // four- or five-digit value puts the ";" in column 11 (the ruler's last
  // digit) and a shorter one puts it earlier.
  struct Case {
    int md2_position;
    std::u16string_view field;
    int md_position;
    std::string md_row;
  };
  // The limit is on the result, not the field: 499 * 20 = 9980 still takes six blanks, 500 * 20 =
  // 10000 takes five. So 49 gives "980" and six blanks, nine characters, with the ";" in column
  // 10.
  const Case cases[] = {
      //                12345678901
      {54, u"49 ", 28, "980      ; ?? cc power factor ace"},
      {54, u"50 ", 28, "1000      ; ?? cc power factor ace"},
      {54, u"500", 28, "10000     ; ?? cc power factor ace"},
      {54, u"512", 28, "10240     ; ?? cc power factor ace"},
      {55, u"7  ", 29, "140      ; ?? cc grip factor ace"},
      {55, u"499", 29, "9980      ; ?? cc grip factor ace"},
      {55, u"500", 29, "10000     ; ?? cc grip factor ace"},
      {55, u"999", 29, "19980     ; ?? cc grip factor ace"},
      {58, u"12 ", 30, "240      ; ?? cc power factor semi-pro"},
      {58, u"250", 30, "5000      ; ?? cc power factor semi-pro"},
      {58, u"500", 30, "10000     ; ?? cc power factor semi-pro"},
      {58, u"501", 30, "10020     ; ?? cc power factor semi-pro"},
      {59, u"1  ", 31, "20      ; ?? cc grip factor semi-pro"},
      {59, u"100", 31, "2000      ; ?? cc grip factor semi-pro"},
      {59, u"500", 31, "10000     ; ?? cc grip factor semi-pro"},
      {59, u"750", 31, "15000     ; ?? cc grip factor semi-pro"},
      {62, u"33 ", 32, "660      ; ?? cc power factor rookie"},
      {62, u"333", 32, "6660      ; ?? cc power factor rookie"},
      {62, u"500", 32, "10000     ; ?? cc power factor rookie"},
      {62, u"600", 32, "12000     ; ?? cc power factor rookie"},
      {63, u"25 ", 33, "500      ; ?? cc grip factor rookie"},
      {63, u"80 ", 33, "1600      ; ?? cc grip factor rookie"},
      {63, u"500", 33, "10000     ; ?? cc grip factor rookie"},
      {63, u"505", 33, "10100     ; ?? cc grip factor rookie"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.md_row);
    RowList md;
    ASSERT_TRUE(ConvertMd2ToMd(With(Md2Rows(94), c.md2_position, c.field), md, u'.').ok());
    EXPECT_EQ(Texts(md)[static_cast<std::size_t>(c.md_position)], c.md_row);
  }
}

// The end of a reason whose field is a number but for its decimal separator.
std::string SeparatorHint(char16_t separator) {
  // The wording depends on the machine running the tests, so the expected text has to ask for the
  // system separator too. The closing parenthesis is part of the hint, which is why the messages
  // built with it leave theirs out.
  return std::string(separator == SystemDecimalSeparator() ? "; this system's decimal separator is"
                                                           : "; the decimal separator in use is") +
         " \"" + static_cast<char>(separator) + "\")";
}

TEST(ConvertMd2ToMd, StopsAtAFieldThatIsNotANumber) {
  struct Case {
    int md2_position;
    std::u16string_view md2_row;
    char16_t separator;
    // Rows already built when the bad field is met; they stay in the output. For MD2 row 54 that
    // is 28, the position its own MD row would have had.
    int rows_kept;
    // Starts with the line number counted from 1, so position 5 is reported as 6, and quotes the
    // field as cut: "3rd" appears as "3r".
    std::string message;
  };
  // The hint belongs to fields that would be numbers with the other separator, such as "4," when
  // the point is in use. "5.," gets none, since it is no number either way. The escape character
  // and the "c" after it are separate literals because "\x1Bc" would be read as one longer hex
  // escape, and the row starting with a NUL needs its length given, or the view would end before
  // it.
  const Case cases[] = {
      {5, u"x5", u'.', 5, "6: \"x5\" is not a number (the value for \"2nd\")"},
      {2, u"", u'.', 2, "3: \"\" is not a number (the value for \"fw\")"},
      {3, u"   ", u'.', 3, "4: \"  \" is not a number (the value for \"rw\")"},
      {4, u"5;", u'.', 4, "5: \"5;\" is not a number (the value for \"1st\")"},
      {6, u"3rd", u'.', 6, "7: \"3r\" is not a number (the value for \"3rd\")"},
      // A number but for its separator: the reason names the one in use.
      {9, u".5", u',', 9,
       "10: \".5\" is not a number (the value for \"6th\"" + SeparatorHint(u',')},
      {2, u"4.5", u',', 2, "3: \"4.\" is not a number (the value for \"fw\"" + SeparatorHint(u',')},
      {2, u"4,5", u'.', 2, "3: \"4,\" is not a number (the value for \"fw\"" + SeparatorHint(u'.')},
      {54, u"1e3", u'.', 28, "55: \"1e3\" is not a number (the value for \"power factor ace\")"},
      {58, u"--5", u'.', 30,
       "59: \"--5\" is not a number (the value for \"power factor semi-pro\")"},
      {59, u"1..", u'.', 31,
       "60: \"1..\" is not a number (the value for \"grip factor semi-pro\")"},
      {62, u"5,0", u'.', 32,
       "63: \"5,0\" is not a number (the value for \"power factor rookie\"" + SeparatorHint(u'.')},
      {62, u"5.,", u',', 32, "63: \"5.,\" is not a number (the value for \"power factor rookie\")"},
      {63, u"2;0", u'.', 33, "64: \"2;0\" is not a number (the value for \"grip factor rookie\")"},
      // Control characters are shown, not sent to the terminal.
      {7,
       u"\x1B"
       u"c",
       u'.', 7, "8: \"\\x1Bc\" is not a number (the value for \"4th\")"},
      {8, std::u16string_view(u"\0\t", 2), u'.', 8,
       "9: \"\\x00\\x09\" is not a number (the value for \"5th\")"},
      {55, u"\u0081\u00E9\u007F", u'.', 29,
       "56: \"\\x81\u00E9\\x7F\" is not a number (the value for \"grip factor ace\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const RowList md2 = With(Md2Rows(100), c.md2_position, c.md2_row);
    RowList md;
    const Status status = ConvertMd2ToMd(md2, md, c.separator);
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(status.ToString(), c.message);
    EXPECT_EQ(status.line(), c.md2_position + 1);
    EXPECT_EQ(md.Count(), c.rows_kept);
    RowList complete;
    ASSERT_TRUE(ConvertMd2ToMd(Md2Rows(100), complete, c.separator).ok());
    const Strings all = Texts(complete);
    // What is left after the stop must be an exact beginning of the full conversion, with no
    // partly built row at the end.
    EXPECT_EQ(Texts(md), Strings(all.begin(), all.begin() + c.rows_kept));
  }
}

#ifdef _WIN32
// The same file where the user's regional settings have the decimal comma,
// set for a moment as the control panel does: the reason names it.
TEST(ConvertMd2ToMd, NamesTheRegionalDecimalSeparator) {
  testing::DecimalSeparatorSetting setting;
  ASSERT_TRUE(setting.saved());
  // Must come before SystemDecimalSeparator() is called below, as the conversion uses the value
  // passed to it. The field "4.5" is cut to "4.", which is no number while the comma is in use.
  ASSERT_TRUE(setting.Set(L","));
  RowList md;
  const Status status = ConvertMd2ToMd(With(Md2Rows(100), 2, u"4.5"), md, SystemDecimalSeparator());
  EXPECT_EQ(status.ToString(),
            "3: \"4.\" is not a number (the value for \"fw\"; this system's decimal separator is "
            "\",\")");
}
#endif

TEST(ConvertMd2ToMd, ShortListsStopAtTheFirstMissingRow) {
  struct Case {
    int md2_rows;
    int md_rows;
    std::string message;
  };
  const Case cases[] = {
      {0, 2, "3: line 3 is needed, but the file has only 0 lines"},
      {1, 2, "3: line 3 is needed, but the file has only 1 line"},
      {2, 2, "3: line 3 is needed, but the file has only 2 lines"},
      {9, 9, "10: line 10 is needed, but the file has only 9 lines"},
      {40, 17, "44: line 44 is needed, but the file has only 40 lines"},
      {84, 53, "84: line 84 is needed, but the file has only 83 lines"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.md2_rows);
    RowList md2 = Md2Rows(c.md2_rows);
    // Drops the last row, leaving 83: the table is complete but for its last copied row, MD2 row
    // 83.
    if (c.md2_rows == 84) md2.RemoveAt(83);
    RowList md;
    const Status status = ConvertMd2ToMd(md2, md, u'.');
    EXPECT_EQ(status.ToString(), c.message);
    EXPECT_EQ(md.Count(), c.md_rows);
  }
}

// 84 rows are enough for the whole table, since rows 84 to 93 are never read; the tail starts at
// row 94. Hence 84 and 94 rows both give 55, and 95 gives 56.
TEST(ConvertMd2ToMd, TailRowsAndCounts) {
  struct Case {
    int md2_rows;
    int md_rows;
  };
  for (const Case& c : {Case{84, 55}, Case{94, 55}, Case{95, 56}, Case{140, 101},
                        Case{RowList::kMaxRows, 55 + RowList::kMaxRows - 94}}) {
    SCOPED_TRACE(c.md2_rows);
    const RowList md2 = Md2Rows(c.md2_rows);
    RowList md;
    ASSERT_TRUE(ConvertMd2ToMd(md2, md, u'.').ok());
    EXPECT_EQ(md.Count(), c.md_rows);
    // MD row 55 is MD2 row 94, a shift of 39. ASSERT_EQ stops at the first difference, where
    // EXPECT_EQ could report one for each row of the longest list.
    for (int k = 55; k < md.Count(); ++k) ASSERT_EQ(*md.RowAt(k), *md2.RowAt(k + 39)) << k;
  }
}

TEST(ConvertMd2ToMd, RowsNeverReadChangeNothingAndRunsRepeat) {
  const RowList md2 = Md2Rows(100);
  RowList expected;
  ASSERT_TRUE(ConvertMd2ToMd(md2, expected, u'.').ok());
  // Samples from each gap between the rows the table reads, including both ends of most gaps. A
  // text that is no number would stop the conversion if one of these were read as a field.
  for (int unread : {0, 1, 10, 20, 35, 39, 42, 44, 45, 56, 57, 60, 61, 84, 90, 93}) {
    SCOPED_TRACE(unread);
    RowList md = testing::Rows({u"old rows", u"are cleared"});
    const RowList changed = With(md2, unread, u"not a number at all");
    ASSERT_TRUE(ConvertMd2ToMd(changed, md, u'.').ok());
    EXPECT_EQ(md, expected);
    EXPECT_EQ(*changed.RowAt(unread), u"not a number at all");  // never changed
  }
  // Starts from a full result, so a run that appended to its output instead of replacing it would
  // be caught.
  RowList again = expected;
  ASSERT_TRUE(ConvertMd2ToMd(md2, again, u'.').ok());
  EXPECT_EQ(again, expected);
}

// Any bytes are text: garbage reads, writes back unchanged, and stops the
// conversion at its first number field with a reason that shows the bytes
// without sending them to the terminal.
TEST(ConvertMd2ToMd, BinaryGarbageReadsAndStopsTheConversionWithItsReason) {
  TempFolder folder;
  PutFile(folder / "garbage.md2", Garbage());

  RowList md2;
  ASSERT_TRUE(ReadTextRows(folder / "garbage.md2", md2).ok());
  EXPECT_EQ(*md2.RowAt(1), u"\x1B[2J\x07");
  ASSERT_TRUE(WriteTextRows(folder / "copy.md2", md2).ok());
  RowList back;
  ASSERT_TRUE(ReadTextRows(folder / "copy.md2", back).ok());
  EXPECT_EQ(back, md2);

  RowList md;
  const Status status = ConvertMd2ToMd(md2, md, u'.');
  EXPECT_EQ(status.line(), 3);
  // reason() is the text without the line number that ToString() puts in front.
  EXPECT_EQ(status.reason(), "\"\\x01\\x02\" is not a number (the value for \"fw\")");
  EXPECT_EQ(Texts(md), (Strings{"[gp3 magic file]", ""}));
}

TEST(ConvertMd2ToMd, OneLineOf50MegabytesIsOneRow) {
  TempFolder folder;
  // 50 << 20 is 52,428,800 characters with no line end at all.
  std::string line(50 << 20, 'x');
  PutFile(folder / "one line.md2", line);
  RowList md2;
  ASSERT_TRUE(ReadTextRows(folder / "one line.md2", md2).ok());
  ASSERT_EQ(md2.Count(), 1);
  EXPECT_EQ(md2.RowAt(0)->size(), line.size());

  RowList md;
  const Status status = ConvertMd2ToMd(md2, md, u'.');
  EXPECT_EQ(status.ToString(), "3: line 3 is needed, but the file has only 1 line");
  EXPECT_EQ(md.Count(), 2);

  ASSERT_TRUE(WriteTextRows(folder / "one line.md", md2).ok());
  // Writing ends the row with CR LF although the file read had no line end, so the copy is two
  // bytes longer.
  line += "\r\n";
  EXPECT_TRUE(FileBytes(folder / "one line.md") == line);  // no 50 MB dump on failure
}

// What the conversion reads of each MD2 row, which is all a streaming
// conversion keeps of the first 94 lines: never-read rows cost nothing.
TEST(TableReadsCharacters, EachRowAsFarAsTheTableReadsIt) {
  // Zero stands for a row that is never read; the loops below fill in the others. The row numbers
  // repeat the table by hand, so a change to the table has to be made here as well.
  std::vector<std::size_t> expected(kFirstTailRow, 0);
  for (int row = 2; row <= 9; ++row) expected[row] = 2;
  for (int row : {54, 55, 58, 59, 62, 63}) expected[row] = 3;
  for (int row : {36, 37, 38, 43}) expected[row] = kWholeRow;
  for (int row = 46; row <= 53; ++row) expected[row] = kWholeRow;
  for (int row = 64; row <= 83; ++row) expected[row] = kWholeRow;
  for (int row = 0; row < kFirstTailRow; ++row) {
    EXPECT_EQ(TableReadsCharacters(row), expected[static_cast<std::size_t>(row)]) << row;
  }
  // From the first tail row up to the last possible one, rows are copied and so needed whole.
  EXPECT_EQ(TableReadsCharacters(kFirstTailRow), kWholeRow);
  EXPECT_EQ(TableReadsCharacters(RowList::kMaxRows - 1), kWholeRow);
}

TEST(MdPathFor, ReplacesTheLastExtension) {
  struct Case {
    const char* md2;
    const char* md;
  };
  // The new extension is always lower case, whatever the old one was, and a dot in a folder name
  // doesn't count. "track.md" maps to itself, so here the result can be the very path that was
  // passed in.
  for (const Case& c : {
           Case{"track.md2", "track.md"},
           Case{"gp3/my.track.md2", "gp3/my.track.md"},
           Case{"TRACK.MD2", "TRACK.md"},
           Case{"track", "track.md"},
           Case{"gp3.2000/track", "gp3.2000/track.md"},
           Case{"track.md", "track.md"},
#ifdef _WIN32
           // Windows drops the dots and blanks a name ends in.
           Case{"track.md2.", "track.md"},
           Case{"track.md2 . ", "track.md"},
#else
           Case{"track.md2.", "track.md2.md"},
#endif
       }) {
    EXPECT_EQ(MdPathFor(c.md2), std::filesystem::path(c.md)) << c.md2;
  }
}

TEST(MdPathForSaveName, AddsMdOnlyToANameWithoutExtension) {
  struct Case {
    const char* typed;
    const char* saved;
  };
  // Unlike MdPathFor, an extension that was typed is kept, even ".md2". Any dot in the file name
  // counts as one, including the last character of "monaco.".
  for (const Case& c : {
           Case{"monaco edited", "monaco edited.md"},
           Case{"gp3/monaco", "gp3/monaco.md"},
           Case{"gp3.2000/monaco", "gp3.2000/monaco.md"},  // a folder's dot is no extension
           Case{"monaco.md", "monaco.md"},
           Case{"MONACO.MD", "MONACO.MD"},
           Case{"monaco.txt", "monaco.txt"},
           Case{"my.track", "my.track"},
           Case{"monaco.md2", "monaco.md2"},
           Case{"monaco.", "monaco."},
       }) {
    EXPECT_EQ(MdPathForSaveName(c.typed), std::filesystem::path(c.saved)) << c.typed;
  }
}

}  // namespace
}  // namespace md2conv
