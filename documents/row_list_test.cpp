#include "documents/row_list.h"

#include <gtest/gtest.h>

#include "documents/test_support.h"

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
  ASSERT_TRUE(rows.InsertAt(0, *rows.RowAt(1)));
  ASSERT_TRUE(rows.InsertAt(2, *rows.RowAt(3)));
  EXPECT_EQ(Texts(rows), (Strings{"second", "first", "first", "second", "first"}));
}

TEST(RowList, EqualRowsCompareEqualWhateverTheHistory) {
  RowList edited = Rows({u"a", u"x", u"c"});
  ASSERT_TRUE(edited.RemoveAt(1));
  ASSERT_TRUE(edited.InsertAt(1, u"b"));
  EXPECT_EQ(edited, Rows({u"a", u"b", u"c"}));
  EXPECT_FALSE(edited == Rows({u"a", u"bc"}));
  EXPECT_FALSE(edited == Rows({u"ab", u"c"}));
  edited.Clear();
  EXPECT_EQ(edited, RowList());
}

TEST(RowList, HoldsAtMost32767Rows) {
  RowList rows;
  for (int i = 0; i < RowList::kMaxRows; ++i) ASSERT_TRUE(rows.Append(u"r"));
  EXPECT_EQ(rows.Count(), 32767);
  EXPECT_FALSE(rows.Append(u"one too many"));
  EXPECT_FALSE(rows.InsertAt(0, u"one too many"));
  EXPECT_EQ(rows.Count(), 32767);
  EXPECT_EQ(*rows.RowAt(32766), u"r");
  ASSERT_TRUE(rows.RemoveAt(0));
  EXPECT_TRUE(rows.InsertAt(0, u"fits again"));
}

}  // namespace
}  // namespace md2conv
