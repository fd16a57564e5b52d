// SPDX-License-Identifier: GPL-3.0-or-later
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

// A program started with a standard input that stays open after
// `first_input`, as an input that never ends, for as long as the program
// runs. Its standard output and error are read as they come.
class ProgramWithOpenInput {
 public:
  ProgramWithOpenInput(const std::vector<std::string>& command,
                       const std::filesystem::path& working_folder, std::string_view first_input);
  ProgramWithOpenInput(const ProgramWithOpenInput&) = delete;
  ProgramWithOpenInput& operator=(const ProgramWithOpenInput&) = delete;
  // Ends the program if it still runs.
  ~ProgramWithOpenInput();

  // Waits at most `seconds` for the program to end, and gives what it did:
  // exit_status -1 when it had not ended by then (it is ended now) or was
  // ended by a signal. A bound for a program that would wait for ever, not
  // a measure of speed.
  ProgramResult Wait(int seconds);

  // Interrupts the program as Ctrl+C at its terminal would: SIGINT on POSIX
  // systems; on Windows a Ctrl+C event on a console the test process makes
  // for it (and ignores itself).
  void Interrupt();

  struct State;

 private:
  State* state_;
};

}  // namespace md2conv::testing

#endif  // MD2CONV_TESTING_RUN_PROGRAM_H_
