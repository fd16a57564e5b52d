// md2conv-cli's messages as they reach the standard error stream, which is
// unbuffered: each piece handed to the stream is one write of its own.

#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/cli.h"

namespace md2conv::cli {
namespace {

// Keeps every piece the stream hands over, as an unbuffered stream's device
// would get it.
class PieceRecorder : public std::streambuf {
 public:
  std::vector<std::string> pieces;

 protected:
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) pieces.emplace_back(1, traits_type::to_char_type(c));
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    pieces.emplace_back(s, static_cast<std::size_t>(n));
    return n;
  }
};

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
    PieceRecorder recorder;
    std::ostream err(&recorder);
    err.setf(std::ios::unitbuf);
    RunCli(c.args, err);
    std::size_t lines = 0;
    for (const std::string& piece : recorder.pieces) {
      ASSERT_FALSE(piece.empty());
      EXPECT_EQ(piece.back(), '\n') << "a piece that is not whole lines: \"" << piece << '"';
      for (char ch : piece) lines += ch == '\n';
    }
    EXPECT_EQ(lines, c.lines) << c.args.front();
  }
}

}  // namespace
}  // namespace md2conv::cli
