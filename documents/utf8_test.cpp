// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace md2conv {
namespace {

// Each case: the bytes, and the character read at their start (length 0:
// none). The edges of every length, and each kind of byte that is refused.
TEST(Utf8, DecodesWholeCharactersAndRefusesEverythingElse) {
  struct Case {
    std::string bytes;
    char32_t code_point;
    std::size_t length;
  };
  const Case cases[] = {
      {"A", U'A', 1},
      {std::string(1, '\0'), 0, 1},
      {"\x7F", 0x7F, 1},
      {"\xC2\x80", 0x80, 2},
      {"\xDF\xBF", 0x7FF, 2},
      {"\xE0\xA0\x80", 0x800, 3},
      {"\xED\x9F\xBF", 0xD7FF, 3},
      {"\xEE\x80\x80", 0xE000, 3},
      {"\xEF\xBF\xBF", 0xFFFF, 3},
      {"\xF0\x90\x80\x80", 0x10000, 4},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
      {"\xC3\xA9 and more", 0xE9, 2},  // only the first character is read
      {"\x80", 0, 0},                  // a continuation byte alone
      {"\xBF", 0, 0},
      {"\xC0\x80", 0, 0},  // overlong forms
      {"\xC1\xBF", 0, 0},
      {"\xE0\x9F\xBF", 0, 0},
      {"\xF0\x8F\xBF\xBF", 0, 0},
      {"\xED\xA0\x80", 0, 0},  // UTF-16 surrogate halves
      {"\xED\xBF\xBF", 0, 0},
      {"\xF4\x90\x80\x80", 0, 0},  // past U+10FFFF
      {"\xF5\x80\x80\x80", 0, 0},
      {"\xFF", 0, 0},
      {"\xC3", 0, 0},  // cut short by the end
      {"\xE2\x82", 0, 0},
      {"\xF0\x9F\x8F", 0, 0},
      {"\xC3(", 0, 0},  // a continuation byte missing
      {"\xE2(\xAC", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    const Utf8Character read = DecodeUtf8(c.bytes, 0);
    EXPECT_EQ(read.length, c.length);
    if (c.length > 0) {
      EXPECT_EQ(read.code_point, c.code_point);
    }
  }
}

TEST(Utf8, ReadsAtTheGivenPlace) {
  const std::string text = "a\xE2\x82\xAC";
  EXPECT_EQ(DecodeUtf8(text, 1).code_point, U'\u20AC');
  EXPECT_EQ(DecodeUtf8(text, 1).length, 3u);
  EXPECT_EQ(DecodeUtf8(text, 2).length, 0u);  // inside the character
}

// What a writer keeps back for its next piece: the start of a character
// whose other bytes are still to come, and nothing of a whole one.
TEST(Utf8, FindsTheIncompleteTail) {
  struct Case {
    std::string text;
    std::size_t tail;
  };
  const Case cases[] = {
      {"", 0},          {"abc", 0},   {"a\xC3\xA9", 0},     {"a\xC3", 1},
      {"a\xE2\x82", 2}, {"a\xE2", 1}, {"a\xF0\x9F\x8F", 3}, {"a\xF0\x9F\x8F\x8E", 0},
      {"\xF0\x9F", 2},  {"a\x80", 0},  // a stray continuation byte waits for nothing
      {"a\xFF", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(Utf8IncompleteTail(c.text), c.tail);
  }
}

TEST(Utf8, EncodesEveryLengthAndReadsItBack) {
  for (const char32_t c : {U'\0', U'A', U'\x7F', U'\x80', U'\u07FF', U'\u0800', U'\uFFFF',
                           U'\U00010000', U'\U0001F3CE', U'\U0010FFFF'}) {
    SCOPED_TRACE(static_cast<unsigned long>(c));
    std::string bytes;
    AppendUtf8(c, bytes);
    const Utf8Character read = DecodeUtf8(bytes, 0);
    EXPECT_EQ(read.length, bytes.size());
    EXPECT_EQ(read.code_point, c);
  }
  std::string euro;
  AppendUtf8(U'\u20AC', euro);
  EXPECT_EQ(euro, "\xE2\x82\xAC");
}

}  // namespace
}  // namespace md2conv
