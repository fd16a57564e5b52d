// SPDX-License-Identifier: GPL-3.0-or-later
// md2conv-cli's messages as RunCli hands them over: each piece is written to
// standard error in one write of its own, so each must be whole lines.

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "cli/cli.h"

namespace md2conv::cli {
namespace {

TEST(Md2convCliMessages, EachLineIsWrittenInOnePiece) {
  struct Case {
    std::vector<std::string> args;
    std::size_t lines;
  };
  const Case cases[] = {
      {{"no-such-folder/a.md2", "no-such-folder/b.md2"}, 2},
      {{"--no-such-option"}, 3},
  };
  for (const Case& c : cases) {
    std::vector<std::string> pieces;
    RunCli(c.args, [&pieces](std::string_view piece) { pieces.emplace_back(piece); });
    std::size_t lines = 0;
    for (const std::string& piece : pieces) {
      ASSERT_FALSE(piece.empty());
      EXPECT_EQ(piece.back(), '\n') << "a piece that is not whole lines: \"" << piece << '"';
      for (char ch : piece) lines += ch == '\n';
    }
    EXPECT_EQ(lines, c.lines) << c.args.front();
  }
}

}  // namespace
}  // namespace md2conv::cli
