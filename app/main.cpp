// md2conv: the converter window. `md2conv FILE` loads FILE once the window
// is up, as if it had been chosen in the open dialog; that is how a file
// manager opens an .md2 file with it.

#include <QApplication>
#include <QTimer>

#include "app/command_line.h"
#include "app/command_line_output.h"
#include "md2conv_version.h"
#include "window/converter_window.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("md2conv"));
  QApplication::setApplicationVersion(QStringLiteral(MD2CONV_VERSION));

  const md2conv::CommandLine command_line = md2conv::ParseCommandLine(QApplication::arguments());
  switch (command_line.action) {
    case md2conv::CommandLine::Action::kPrint:
      md2conv::ShowCommandLineText(command_line.text, /*usage_error=*/false);
      return 0;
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
