// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/code_page.h"

#include <gtest/gtest.h>

namespace md2conv {
namespace {

// A round trip alone would also pass if two bytes had swapped characters in both directions; the
// next test pins the characters themselves.
TEST(CodePage, EveryByteDecodesAndEncodesBack) {
  std::string all;
  // An int counter, since an unsigned char would wrap from 255 to 0 and never end the loop.
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::u16string text = DecodeWindows1252(all);
  ASSERT_EQ(text.size(), 256u);
  EXPECT_EQ(EncodeWindows1252(text), all);
}

TEST(CodePage, MapsTheWindows1252Characters) {
  struct Case {
    unsigned char byte;
    char16_t character;
  };
  // Takes both ends of the 0x80 to 0x9F table, its five undefined bytes, and 0xA0 just past it,
  // where bytes equal their code points again.
  const Case cases[] = {
      {0x41, u'A'},      {0x80, u'\u20AC'}, {0x81, u'\u0081'}, {0x8A, u'\u0160'}, {0x8D, u'\u008D'},
      {0x8F, u'\u008F'}, {0x90, u'\u0090'}, {0x96, u'\u2013'}, {0x9D, u'\u009D'}, {0x9F, u'\u0178'},
      {0xA0, u'\u00A0'}, {0xE9, u'\u00E9'}, {0xFF, u'\u00FF'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    EXPECT_EQ(DecodeWindows1252(std::string(1, static_cast<char>(c.byte))),
              std::u16string(1, c.character));
    EXPECT_EQ(EncodeWindows1252(c.character), static_cast<char>(c.byte));
  }
}

TEST(CodePage, CharactersOutsideTheCodePageBecomeQuestionMarks) {
  // U+0080 fails too: byte 0x80 stands for U+20AC, so no byte is left for it.
  EXPECT_EQ(EncodeWindows1252(u"a\u0100b\u4E2D\u0080c"), "a?b??c");
}

TEST(CodePage, ToUtf8) {
  EXPECT_EQ(ToUtf8(u"ab"), "ab");
  EXPECT_EQ(ToUtf8(u"\u00E9\u20AC"), "\xC3\xA9\xE2\x82\xAC");
  // In UTF-16 this is the pair D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
  EXPECT_EQ(ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(ToUtf8(std::u16string(1, char16_t{0xD800})), "\xEF\xBF\xBD");
  // The system's wide text, whatever the width of its characters.
  EXPECT_EQ(ToUtf8(std::wstring_view(L"a\u00E9\U0001F600")), "a\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(ToUtf8(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace md2conv
