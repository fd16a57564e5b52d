// SPDX-License-Identifier: GPL-3.0-or-later
// md2conv: the converter window. `md2conv FILE` loads FILE once the window
// is up, as if it had been chosen in the open dialog; that is how a file
// manager opens an .md2 file with it.

#include <cstdio>
#include <vector>

#include <QApplication>
#include <QTimer>

#include "app/command_line.h"
#include "app/command_line_output.h"
#include "md2conv_version.h"
#include "window/converter_window.h"

int main(int argc, char* argv[]) {
  QStringList given;
  for (int i = 0; i < argc; ++i) given << QString::fromLocal8Bit(argv[i]);
  // The help, the version and every usage error need no display: answered
  // before the toolkit starts, which ends the program where there is none.
  if (const md2conv::CommandLine answer = md2conv::ParseCommandLine(given);
      answer.action != md2conv::CommandLine::Action::kOpenWindow) {
    const bool usage_error = answer.action == md2conv::CommandLine::Action::kUsageError;
    const int shown = md2conv::ShowCommandLineText(answer.text, usage_error);
    return usage_error ? md2conv::kUsageExit : shown;
  }

  // The toolkit reads its options only before "--"; after it every argument
  // is a file name, even one that looks like a toolkit option (-reverse).
  int toolkit_argc = md2conv::ToolkitArgumentCount(argc, argv);
  std::vector<char*> toolkit_argv(argv, argv + toolkit_argc);
  toolkit_argv.push_back(nullptr);
  QApplication app(toolkit_argc, toolkit_argv.data());
  QApplication::setApplicationName(QStringLiteral("md2conv"));
  QApplication::setApplicationVersion(QStringLiteral(MD2CONV_VERSION));
  // The desktop entry's name, by which the desktop shows the window with
  // the entry's name and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral(MD2CONV_APP_ID));

  QStringList arguments = QApplication::arguments();
  // Where the toolkit takes its arguments from the system (Windows), those
  // after "--" may be there already. Read again for FILE, which Windows
  // gives here in full where the local 8-bit one above may have lost
  // characters.
  if (toolkit_argc < argc && !arguments.contains(QStringLiteral("--"))) {
    arguments += given.mid(toolkit_argc);
  }
  const md2conv::CommandLine command_line = md2conv::ParseCommandLine(arguments);
  switch (command_line.action) {
    case md2conv::CommandLine::Action::kPrint:
      return md2conv::ShowCommandLineText(command_line.text, /*usage_error=*/false);
    case md2conv::CommandLine::Action::kUsageError:
      md2conv::ShowCommandLineText(command_line.text, /*usage_error=*/true);
      return md2conv::kUsageExit;
    case md2conv::CommandLine::Action::kOpenWindow:
      break;
  }

  md2conv::ConverterWindow form;
  form.show();
  if (!command_line.file.isEmpty()) {
    // From the event loop, so that the window is on the screen before a
    // dialog that Load shows over it.
    QTimer::singleShot(0, &form, [&form, file = command_line.file] { form.OpenFile(file); });
  }
  return QApplication::exec();
}
