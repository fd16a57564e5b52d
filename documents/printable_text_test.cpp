// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/printable_text.h"

#include <gtest/gtest.h>

#include <string>

namespace md2conv {
namespace {

TEST(PrintableText, EscapesWhatWouldActOnATerminalAndKeepsTheRest) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"track.md2", "track.md2"},
      {"M\xC3\xBCller-\xF0\x9F\x8F\x8E \xE2\x82\xAC",
       "M\xC3\xBCller-\xF0\x9F\x8F\x8E \xE2\x82\xAC"},
      {"a\nb\rc\td", "a\\x0Ab\\x0Dc\\x09d"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"\x1B[2J\x07", "\\x1B[2J\\x07"},
      {"del\x7F", "del\\x7F"},
      // U+0080 to U+009F are controls too: shown by their value, not their bytes.
      {"\xC2\x85\xC2\x9F\xC2\xA0", "\\x85\\x9F\xC2\xA0"},
      // Bytes that are no UTF-8, each on its own, and what follows them kept.
      {"\xFF\xC3(\xE2\x82.\xC0\x80\xED\xA0\x80", "\\xFF\\xC3(\\xE2\\x82.\\xC0\\x80\\xED\\xA0\\x80"},
      {"end\xC3", "end\\xC3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(PrintableText(c.text), c.shown);
  }
}

}  // namespace
}  // namespace md2conv
