// SPDX-License-Identifier: GPL-3.0-or-later
// md2conv-cli's entry on POSIX systems: converts Gp3 2000 magic data files
// to Gp3 1.13 magic data files from the command line. The work is done by
// RunCli; this entry only hands it the arguments, whose bytes are UTF-8 or
// file names as they are, and the stream for messages.

#include <string>
#include <string_view>
#include <vector>

#include "cli/cli.h"
#include "documents/file_io.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Each message goes to standard error in one write, past the C and C++
  // streams, whose set-up the program would otherwise pay for at every start.
  return md2conv::cli::RunCli(args, [](std::string_view lines) {
    // A message that cannot be written has nowhere else to go.
    static_cast<void>(md2conv::WriteOpenFileBytes(2, lines));
  });
}
