// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/md_row.h"

#include <gtest/gtest.h>

#include "testing/test_support.h"

namespace md2conv {
namespace {

using testing::Rows;
using testing::Texts;
using Strings = std::vector<std::string>;

// Checks reading, building and replacing MD rows, mostly with tables of literal inputs and
// expected results, walked in loops that trace the case at hand. Splitting and building are each
// compared with fixed text and not with each other, so a column error common to both would still
// show. The last test works on a RowList and looks at the neighbours of the replaced row as well.
TEST(MdRow, RowNumbersAndExcludedPositions) {
  struct Case {
    int position;
    int row_number;
    bool excluded;
  };
  // 1 and 2, then 92 and 93, stand on either side of the borders between excluded and editable.
  const Case cases[] = {
      {-1, -2, false}, {0, -1, true},   {1, 0, true},   {2, 1, false},
      {54, 53, false}, {92, 91, false}, {93, 92, true}, {32766, 32765, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    EXPECT_EQ(RowNumberOf(c.position), c.row_number);
    EXPECT_EQ(IsExcludedPosition(c.position), c.excluded);
  }
}

TEST(MdRow, SplitsByColumns) {
  struct Case {
    std::u16string_view row;
    std::u16string_view value;
    // nullopt marks a row under eleven characters, as distinct from the empty text of a row with
    // exactly eleven.
    std::optional<std::u16string_view> description;
  };
  // Descriptions go by column, not by ";": "12;4      ; early" has its value cut at the first ";"
  // yet still gives "early".
  const Case cases[] = {
      {u"196       ; fw", u"196", u"fw"},
      {u"16384     ; unused", u"16384", u"unused"},
      {u"980      ; ?? cc grip factor ace", u"980", u"?? cc grip factor ace"},
      {u"0         ;", u"0", u""},
      // Values of six to ten characters are given whole, cut at the ";".
      {u"-16384    ; physics 64", u"-16384", u"physics 64"},
      {u"123456789 ; long value", u"123456789", u"long value"},
      {u"1234567890; ten", u"1234567890", u"ten"},
      {u"12345678901234", u"1234567890", u"234"},
      {u"123456    ; fw", u"123456", u"fw"},
      {u"12;4      ; early", u"12", u"early"},
      {u";         ; none", u"", u"none"},
      {u"5", u"5", std::nullopt},
      {u"", u"", std::nullopt},
      {u"1234567890", u"1234567890", std::nullopt},
      {u"  7       ;   spaced out  ", u"7", u"spaced out"},
      {u"\t7        ; tab\t", u"\t7", u"tab\t"},
      {u"[gp3 magic file]", u"[gp3 magic", u"file]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.row.begin(), c.row.end()));
    EXPECT_EQ(MdRowValue(c.row), c.value);
    const std::optional<std::u16string> description = MdRowDescription(c.row);
    // This must end the test on a mismatch, since the comparison below dereferences both sides.
    ASSERT_EQ(description.has_value(), c.description.has_value());
    if (description) {
      EXPECT_EQ(*description, *c.description);
    }
  }
}

TEST(MdRow, SeparatorsPutTheSemicolonInColumn11) {
  EXPECT_FALSE(MdRowSeparator(0));
  EXPECT_FALSE(MdRowSeparator(11));
  // Cast to size_t unchecked, a negative length would become a huge offset.
  EXPECT_FALSE(MdRowSeparator(-1));
  for (int length = 1; length <= 10; ++length) {
    SCOPED_TRACE(length);
    const std::u16string_view separator = *MdRowSeparator(length);
    // 10 - length blanks, the ";" and one blank: a length of 3 gives 9.
    EXPECT_EQ(separator.size(), static_cast<std::size_t>(12 - length));
    EXPECT_EQ(separator.substr(separator.size() - 2), u"; ");
    EXPECT_EQ(separator.find_first_not_of(u' '), separator.size() - 2);
  }
}

TEST(MdRow, BuildsRowsOrRefuses) {
  struct Case {
    std::u16string_view value;
    std::u16string_view description;
    std::optional<std::u16string_view> row;
  };
  // Blanks passed in count as text and are not trimmed: " 12" is padded as three characters.
  const Case cases[] = {
      {u"7", u"fw", u"7         ; fw"},
      {u"12345", u"fw", u"12345     ; fw"},
      {u"980", u"?? cc grip factor ace", u"980       ; ?? cc grip factor ace"},
      {u" 12", u"fw", u" 12       ; fw"},
      {u"abc", u"fw", u"abc       ; fw"},
      {u"1", u" keep ", u"1         ;  keep "},
      // Six to ten characters: padded to ten, the ";" still in column 11.
      {u"-16384", u"physics 64", u"-16384    ; physics 64"},
      {u"123456789", u"long value", u"123456789 ; long value"},
      {u"1234567890", u"ten", u"1234567890; ten"},
      {u"", u"fw", std::nullopt},
      {u"7", u"", std::nullopt},
      {u"12345678901", u"fw", std::nullopt},
      {u"1;2", u"fw", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.value.begin(), c.value.end()));
    const std::optional<std::u16string> row = BuildMdRow(c.value, c.description);
    ASSERT_EQ(row.has_value(), c.row.has_value());
    // The reason and the missing row must agree in both directions.
    EXPECT_EQ(MdRowRefusal(c.value, c.description).empty(), c.row.has_value());
    if (row) {
      EXPECT_EQ(*row, *c.row);
      // Index 10 is column 11, and a built row has at least 13 characters.
      EXPECT_EQ((*row)[10], u';');
    }
  }
}

TEST(MdRow, ReplaceRowKeepsEveryOtherRowInPlace) {
  RowList rows = Rows({u"[gp3 magic file]", u"", u"196       ; fw", u"154       ; rw"});
  ASSERT_TRUE(ReplaceRow(rows, 2, u"7         ; fw"));
  EXPECT_EQ(Texts(rows), (Strings{"[gp3 magic file]", "", "7         ; fw", "154       ; rw"}));
  // Exercises the copy ReplaceRow takes before it removes the row the text may come from.
  ASSERT_TRUE(ReplaceRow(rows, 3, *rows.RowAt(3)));  // a row replaced by itself
  EXPECT_EQ(*rows.RowAt(3), u"154       ; rw");
  // 4 is one past the last row; the count below shows that the refused calls added and removed
  // nothing.
  for (int p : {-1, 4, 100}) {
    SCOPED_TRACE(p);
    EXPECT_FALSE(ReplaceRow(rows, p, u"x"));
  }
  EXPECT_EQ(rows.Count(), 4);
}

}  // namespace
}  // namespace md2conv
