// md2conv-cli's entry on POSIX systems: converts Gp3 2000 magic data files
// to Gp3 1.13 magic data files from the command line. The work is done by
// RunCli; this entry only hands it the arguments, whose bytes are UTF-8 or
// file names as they are, and the stream for messages.

#include <iostream>
#include <string>
#include <vector>

#include "cli/cli.h"

int main(int argc, char** argv) {
  // Nothing here writes through C's streams, so the C++ ones need not keep
  // in step with them.
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return md2conv::cli::RunCli(args, std::cerr);
}
