// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/number_text.h"

#include <gtest/gtest.h>

#include <cmath>

#ifdef _WIN32
#include "testing/decimal_separator_setting_windows.h"
#endif

namespace md2conv {
namespace {

// Checks reading, writing and separator detection against tables of inputs, each with the
// separator to use and the result expected. Those three take the separator as an argument, so
// their results do not hang on the machine's locale. The tests at the end ask the system for its
// separator instead, and on Windows one of them changes the user's setting to do so. A failed
// comparison inside a table does not stop the loop, and the trace tells which case it was.
TEST(ReadNumber, PlainForms) {
  struct Case {
    std::u16string_view field;
    char16_t separator;
    std::optional<double> value;
  };
  // An empty optional stands for a refused field. A digit is needed on at least one side of the
  // separator, so "5." and ".5" are read but "." is not. A tab does not count as a blank, nor a
  // full-width digit (U+FF15) as a digit.
  const Case cases[] = {
      {u"3", u'.', 3},
      {u"3 ", u'.', 3},
      {u" 3", u'.', 3},
      {u"07", u'.', 7},
      {u"-5", u'.', -5},
      {u"+5", u'.', 5},
      {u"123", u'.', 123},
      {u"2.5", u'.', 2.5},
      {u".5", u'.', 0.5},
      {u"5.", u'.', 5},
      {u"-.5", u'.', -0.5},
      {u"2,5", u',', 2.5},
      {u",33", u',', 0.33},
      {u"  7  ", u'.', 7},
      {u"-0", u'.', 0},
      // Not numbers.
      {u"", u'.', {}},
      {u"  ", u'.', {}},
      {u"5;", u'.', {}},
      {u"ab", u'.', {}},
      {u"-", u'.', {}},
      {u".", u'.', {}},
      {u"1.2.", u'.', {}},
      {u"2,5", u'.', {}},
      {u"2.5", u',', {}},
      {u"1e3", u'.', {}},
      {u"0x1", u'.', {}},
      {u"1 2", u'.', {}},
      {u"--1", u'.', {}},
      {u"+-1", u'.', {}},
      {u"\t5", u'.', {}},
      {u"1,000", u'.', {}},
      {u"\uFF15", u'.', {}},
      {u"- 5", u'.', {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field.begin(), c.field.end()) + " with separator " +
                 static_cast<char>(c.separator));
    // Negative zero equals zero here, so "-0" passes whichever sign the result carries.
    EXPECT_EQ(ReadNumber(c.field, c.separator), c.value);
  }
}

TEST(WriteNumber, WholeAndFractionalValues) {
  struct Case {
    double value;
    char16_t separator;
    std::u16string_view text;
  };
  // Whole values keep all their digits, while fractions are rounded to 15: 4503599627370495.5
  // becomes 4503599627370500, but 4503599627370496.0 stays as it is. Literals beyond 2^53 may
  // already be rounded to the nearest double, so -9007199254740993.0 is expected to end in 2.
  const Case cases[] = {
      {154, u'.', u"154"},
      {-5, u'.', u"-5"},
      {-0.0, u'.', u"0"},
      {0, u'.', u"0"},
      {10000, u'.', u"10000"},
      {19980, u',', u"19980"},
      {151.5, u'.', u"151.5"},
      {151.5, u',', u"151,5"},
      {0.33 * 20, u'.', u"6.6"},
      {0.1 + 0.2, u'.', u"0.3"},
      {1.0 / 3, u'.', u"0.333333333333333"},
      {2.0 / 3 * 1000, u',', u"666,666666666667"},
      {0.2, u'.', u"0.2"},
      {-18, u'.', u"-18"},
      {1e15, u'.', u"1000000000000000"},
      {1e20, u'.', u"100000000000000000000"},
      {1234567890123456789.0, u'.', u"1234567890123456768"},
      {-9007199254740993.0, u'.', u"-9007199254740992"},
      {1.5e-7, u'.', u"0.00000015"},
      {-1.25e-5, u',', u"-0,0000125"},
      {123456789012345.6, u'.', u"123456789012346"},
      // About 2^52, above which every double is whole.
      {4503599627370495.5, u'.', u"4503599627370500"},
      {4503599627370496.0, u'.', u"4503599627370496"},
      {-4503599627370497.0, u'.', u"-4503599627370497"},
      {2251799813685247.75, u'.', u"2251799813685250"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(WriteNumber(c.value, c.separator), c.text);
  }
}

// A field that is a number but for its separator is told apart from one
// that is no number at all.
TEST(OtherDecimalSeparator, OnlyWhenTheSeparatorIsAllThatIsWrong) {
  struct Case {
    std::u16string_view field;
    char16_t separator;
    std::optional<char16_t> other;
  };
  // "4,5.6" gets nothing because the comma still stands in the way once the point is the
  // separator.
  const Case cases[] = {
      {u"4.5", u',', u'.'},
      {u"4,5", u'.', u','},
      {u"4.", u',', u'.'},
      {u".5", u',', u'.'},
      {u"-4,5 ", u'.', u','},
      {u"4.5", u'.', std::nullopt},
      {u"45", u',', std::nullopt},
      {u"4x5", u',', std::nullopt},
      {u"4.5.6", u',', std::nullopt},
      {u"4,5.6", u',', std::nullopt},
      {u"a.5", u',', std::nullopt},
      {u".", u',', std::nullopt},
      {u"4.5", u'\'', u'.'},
      {u"", u',', std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field.begin(), c.field.end()));
    EXPECT_EQ(OtherDecimalSeparator(c.field, c.separator), c.other);
  }
}

TEST(SystemDecimalSeparator, IsAPointOrAComma) {
  const char16_t separator = SystemDecimalSeparator();
  EXPECT_TRUE(separator == u'.' || separator == u',') << static_cast<int>(separator);
}

#ifdef _WIN32
// Changes the user's regional settings for a moment, as the control panel
// does, and puts them back afterwards.
TEST(SystemDecimalSeparator, FollowsTheUsersRegionalSettings) {
  testing::DecimalSeparatorSetting setting;
  ASSERT_TRUE(setting.saved());

  struct Case {
    const wchar_t* setting;
    char16_t separator;
  };
  // "::" comes back with length 3, terminator included, so the point is used. As it follows the
  // apostrophe, a setting left from the case before could not pass for that fallback.
  const Case cases[] = {{L",", u','}, {L".", u'.'}, {L"'", u'\''}, {L"::", u'.'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.separator));
    ASSERT_TRUE(setting.Set(c.setting));
    EXPECT_EQ(SystemDecimalSeparator(), c.separator);
  }
}
#endif

}  // namespace
}  // namespace md2conv
