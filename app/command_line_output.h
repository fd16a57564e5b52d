// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MD2CONV_APP_COMMAND_LINE_OUTPUT_H_
#define MD2CONV_APP_COMMAND_LINE_OUTPUT_H_

#include <QString>

namespace md2conv {

// Shows the text a command line asked for (the help, the version) or, when
// `usage_error`, the message of wrong usage: on standard output or standard
// error where the program has them (a terminal, a pipe, a file). A window
// program that Windows starts from Explorer, a shortcut or cmd has neither,
// so there the text shows in a message box (command_line_output_windows.cpp),
// which returns once the user has closed it. Gives 0 once the text is shown,
// or 1 when it could not be written (the reason then goes to standard error,
// as PrintText of app/command_line.h says).
int ShowCommandLineText(const QString& text, bool usage_error);

}  // namespace md2conv

#endif  // MD2CONV_APP_COMMAND_LINE_OUTPUT_H_
