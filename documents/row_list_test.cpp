// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/row_list.h"

#include <gtest/gtest.h>

#include "testing/test_support.h"

namespace md2conv {
namespace {

using testing::Rows;
using testing::Texts;
using Strings = std::vector<std::string>;

TEST(RowList, KeepsRowsInOrderIncludingEmptyAndEqualRows) {
  RowList rows = Rows({u"b", u"", u"a", u"b"});
  EXPECT_EQ(rows.Count(), 4);
  EXPECT_EQ(Texts(rows), (Strings{"b", "", "a", "b"}));
  rows.Clear();
  EXPECT_EQ(rows.Count(), 0);
  EXPECT_FALSE(rows.RowAt(0));
}

TEST(RowList, PositionsOutsideTheListFailAndChangeNothing) {
  RowList rows = Rows({u"a", u"b"});
  for (int p : {-1, 2, 3, -32768, 32767}) {
    SCOPED_TRACE(p);
    EXPECT_FALSE(rows.RowAt(p));
    EXPECT_FALSE(rows.RemoveAt(p));
  }
  // 2 is not among these: it equals Count(), where an insert is allowed and adds at the end.
  for (int p : {-1, 3, 32767}) {
    SCOPED_TRACE(p);
    EXPECT_FALSE(rows.InsertAt(p, u"x"));
  }
  EXPECT_EQ(Texts(rows), (Strings{"a", "b"}));
}

TEST(RowList, InsertAndRemoveMoveTheRowsAfter) {
  RowList rows = Rows({u"a", u"b", u"c"});
  ASSERT_TRUE(rows.InsertAt(3, u"end"));
  ASSERT_TRUE(rows.InsertAt(0, u"start"));
  ASSERT_TRUE(rows.InsertAt(2, u"mid"));
  EXPECT_EQ(Texts(rows), (Strings{"start", "a", "mid", "b", "c", "end"}));
  ASSERT_TRUE(rows.RemoveAt(0));
  // Five rows are left after the first removal, so 4 is the last one, "end".
  ASSERT_TRUE(rows.RemoveAt(4));
  EXPECT_EQ(Texts(rows), (Strings{"a", "mid", "b", "c"}));
  // Removing and inserting at the same place puts a changed row back there.
  ASSERT_TRUE(rows.RemoveAt(1));
  ASSERT_TRUE(rows.InsertAt(1, u"MID"));
  EXPECT_EQ(Texts(rows), (Strings{"a", "MID", "b", "c"}));
}

TEST(RowList, RowsTakenFromTheListItselfAreCopied) {
  RowList rows = Rows({u"first", u"second"});
  ASSERT_TRUE(rows.Append(*rows.RowAt(0)));
  // Here and in the next insert the source row lies behind the place of insertion, so its
  // characters move while they are being copied.
  ASSERT_TRUE(rows.InsertAt(0, *rows.RowAt(1)));
  ASSERT_TRUE(rows.InsertAt(2, *rows.RowAt(3)));
  EXPECT_EQ(Texts(rows), (Strings{"second", "first", "first", "second", "first"}));
}

TEST(RowList, EqualRowsCompareEqualWhateverTheHistory) {
  RowList edited = Rows({u"a", u"x", u"c"});
  ASSERT_TRUE(edited.RemoveAt(1));
  ASSERT_TRUE(edited.InsertAt(1, u"b"));
  EXPECT_EQ(edited, Rows({u"a", u"b", u"c"}));
  // Both lists hold the text "abc" too; only the row ends differ, 1, 3 here and 2, 3 below against
  // 1, 2, 3.
  EXPECT_FALSE(edited == Rows({u"a", u"bc"}));
  EXPECT_FALSE(edited == Rows({u"ab", u"c"}));
  edited.Clear();
  EXPECT_EQ(edited, RowList());
}

TEST(RowList, AppendFilledWritesTheRowInPlace) {
  RowList rows = Rows({u"first"});
  ASSERT_TRUE(rows.AppendFilled(3, [](char16_t* out) {
    out[0] = u'a';
    out[1] = u'\u00E9';
    out[2] = u'c';
  }));
  // An empty row adds no characters but still counts, as its end is noted.
  ASSERT_TRUE(rows.AppendFilled(0, [](char16_t*) {}));
  EXPECT_EQ(rows, Rows({u"first", u"a\u00E9c", u""}));
}

TEST(RowList, TruncateKeepsTheFirstRows) {
  struct Case {
    int count;
    Strings rows;
    std::size_t characters;
  };
  // A count of 2 cuts the text at offset 3, the end of "bb"; a negative count acts as 0.
  const Case cases[] = {
      {3, {"a", "bb", "c"}, 4},
      {4, {"a", "bb", "c"}, 4},
      {2, {"a", "bb"}, 3},
      {1, {"a"}, 1},
      {0, {}, 0},
      {-1, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    RowList rows = Rows({u"a", u"bb", u"c"});
    rows.Truncate(c.count);
    EXPECT_EQ(Texts(rows), c.rows);
    EXPECT_EQ(rows.Characters(), c.characters);
    // The list goes on as one that never held the removed rows.
    ASSERT_TRUE(rows.Append(u"new"));
    Strings expected = c.rows;
    expected.push_back("new");
    EXPECT_EQ(Texts(rows), expected);
  }
}

TEST(RowList, HoldsAtMost32767Rows) {
  RowList rows;
  for (int i = 0; i < RowList::kMaxRows; ++i) ASSERT_TRUE(rows.Append(u"r"));
  EXPECT_EQ(rows.Count(), 32767);
  EXPECT_FALSE(rows.Append(u"one too many"));
  EXPECT_FALSE(rows.InsertAt(0, u"one too many"));
  bool filled = false;
  EXPECT_FALSE(rows.AppendFilled(1, [&](char16_t*) { filled = true; }));
  EXPECT_FALSE(filled);
  EXPECT_EQ(rows.Count(), 32767);
  // One character a row: the refused rows left no text behind.
  EXPECT_EQ(rows.Characters(), 32767u);
  EXPECT_EQ(*rows.RowAt(32766), u"r");
  // The limit is on the rows held now, so one removal makes room again.
  ASSERT_TRUE(rows.RemoveAt(0));
  EXPECT_TRUE(rows.InsertAt(0, u"fits again"));
}

}  // namespace
}  // namespace md2conv
