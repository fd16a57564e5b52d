#ifndef MD2CONV_TESTING_RUN_PROGRAM_H_
#define MD2CONV_TESTING_RUN_PROGRAM_H_

// Runs a program as a separate process, for tests of a built program. The
// one place that starts processes: a build for another system swaps the .cpp
// behind this header.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace md2conv::testing {

struct ProgramResult {
  int exit_status = -1;  // -1 when the program did not exit normally
  std::string out;       // everything it wrote on standard output
  std::string err;       // everything it wrote on standard error
};

// Runs `command` (the program, found on PATH unless it names a path, then its
// arguments) in the folder `working_folder`, with `input` as its standard
// input, and waits for it to end.
ProgramResult RunProgram(const std::vector<std::string>& command,
                         const std::filesystem::path& working_folder, std::string_view input);

}  // namespace md2conv::testing

#endif  // MD2CONV_TESTING_RUN_PROGRAM_H_
