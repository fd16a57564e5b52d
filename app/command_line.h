// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MD2CONV_APP_COMMAND_LINE_H_
#define MD2CONV_APP_COMMAND_LINE_H_

#include <cstdio>
#include <optional>

#include <QString>
#include <QStringList>

namespace md2conv {

// What the command line of the window program asks for.
struct CommandLine {
  enum class Action {
    kOpenWindow,  // open the window, and load `file` when there is one
    kPrint,       // print `text` (the help or the version) and end with 0
    kUsageError,  // print `text` on standard error and end with kUsageExit
  };
  Action action = Action::kOpenWindow;
  QString file;
  QString text;
};

// The exit status of wrong usage, as md2conv-cli has it.
inline constexpr int kUsageExit = 2;

// Reads `arguments` (the program's name first): at most one FILE, -h/--help
// and -v/--version; "--" ends the options. Anything else is wrong usage,
// with a message that names it and points to --help.
CommandLine ParseCommandLine(const QStringList& arguments);

// How many of the `argc` arguments in `argv` (the program's name first) the
// toolkit is given to read its own options from (-platform, -reverse, ...):
// those before the first "--". Every argument after it is a file name.
int ToolkitArgumentCount(int argc, const char* const* argv);

// The answer to -h/--help or -v/--version among the arguments before "--"
// (the program's name first), which needs no display, so that it comes
// before the toolkit starts; nothing for any other command line.
std::optional<CommandLine> AnswerWithoutDisplay(const QStringList& arguments);

// Writes `text` to `stream` and flushes it. A failure (a full disk, a closed
// pipe) is reported on standard error, naming the reason, and gives 1;
// success gives 0. The exit status of printing the help or the version.
int PrintText(std::FILE* stream, const QString& text);

}  // namespace md2conv

#endif  // MD2CONV_APP_COMMAND_LINE_H_
