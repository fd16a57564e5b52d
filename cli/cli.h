// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MD2CONV_CLI_CLI_H_
#define MD2CONV_CLI_CLI_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace md2conv::cli {

// Exit statuses of md2conv-cli.
inline constexpr int kExitConverted = 0;  // every input converted (or --help, --version)
inline constexpr int kExitFailed = 1;     // at least one input failed
inline constexpr int kExitUsage = 2;      // wrong usage; nothing was converted

// Runs md2conv-cli with `args` (the arguments after the program name, as
// UTF-8). Input "-" reads the process's standard input as ReadTextRows reads
// an open file, so nothing may have read from it before. Output "-", the help
// and the version go to the process's standard output as WriteOpenFile writes,
// so nothing may be waiting in std::cout or stdout. Messages go to `say`, one
// line per failure, with control characters and bytes that are not UTF-8
// shown as \xNN; each call gives whole lines, to be written at once, so that
// the lines of programs run side by side into one terminal or log never mix.
// Gives the exit status.
using MessageWriter = std::function<void(std::string_view lines)>;
int RunCli(const std::vector<std::string>& args, const MessageWriter& say);

}  // namespace md2conv::cli

#endif  // MD2CONV_CLI_CLI_H_
