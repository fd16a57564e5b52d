// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MD2CONV_APP_COMMAND_LINE_H_
#define MD2CONV_APP_COMMAND_LINE_H_

#include <cstdio>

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
// and -v/--version, and the window toolkit's own options (-platform NAME,
// -style NAME, -reverse, ...), which are left to the toolkit; "--" ends the
// options. Anything else is wrong usage, worded as md2conv-cli words it,
// with the usage and a pointer to --help. Needs no display, so that every
// answer but kOpenWindow is given before the toolkit starts.
CommandLine ParseCommandLine(const QStringList& arguments);

// How many of the `argc` arguments in `argv` (the program's name first) the
// toolkit is given to read its own options from (-platform, -reverse, ...):
// those before the first "--". Every argument after it is a file name.
int ToolkitArgumentCount(int argc, const char* const* argv);

// Writes `text` to `stream` and flushes it. A failure (a full disk, a closed
// pipe) is reported on standard error, naming the reason, and gives 1;
// success gives 0. The exit status of printing the help or the version.
int PrintText(std::FILE* stream, const QString& text);

}  // namespace md2conv

#endif  // MD2CONV_APP_COMMAND_LINE_H_
