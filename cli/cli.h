#ifndef MD2CONV_CLI_CLI_H_
#define MD2CONV_CLI_CLI_H_

#include <iosfwd>
#include <string>
#include <vector>

namespace md2conv::cli {

// Exit statuses of md2conv-cli.
inline constexpr int kExitConverted = 0;  // every input converted (or --help, --version)
inline constexpr int kExitFailed = 1;     // at least one input failed
inline constexpr int kExitUsage = 2;      // wrong usage; nothing was converted

// Runs md2conv-cli with `args` (the arguments after the program name, as
// UTF-8). Input "-" reads the process's standard input as ReadTextRows reads
// an open file, so nothing may have read from it before. Output "-" writes
// `out` unchanged byte for byte, so `out` must be binary (on Windows, in
// binary mode). Messages go to `err`, one line per failure. Gives the exit
// status.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace md2conv::cli

#endif  // MD2CONV_CLI_CLI_H_
