#ifndef MD2CONV_APP_COMMAND_LINE_H_
#define MD2CONV_APP_COMMAND_LINE_H_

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

}  // namespace md2conv

#endif  // MD2CONV_APP_COMMAND_LINE_H_
