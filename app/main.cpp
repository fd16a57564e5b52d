// md2conv: the converter window. `md2conv FILE` loads FILE once the window
// is up, as if it had been chosen in the open dialog; that is how a file
// manager opens an .md2 file with it.

#include <cstdio>

#include <QApplication>
#include <QCommandLineParser>
#include <QStringList>
#include <QTimer>

#include "md2conv_version.h"
#include "window/form2.h"

namespace {

// Wrong usage, as the command line tool counts it.
constexpr int kUsageError = 2;

int UsageError(const QString& message) {
  std::fputs(qPrintable(QStringLiteral("md2conv: ") + message +
                        QStringLiteral("\nUsage: md2conv [FILE]\n"
                                       "Try 'md2conv --help' for more information.\n")),
             stderr);
  return kUsageError;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("md2conv"));
  QApplication::setApplicationVersion(QStringLiteral(MD2CONV_VERSION));

  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Converts Gp3 2000 magic data (*.md2) to Gp3 1.13 magic data (*.md)."));
  // Not addHelpOption(): its --help-all would also list the toolkit's
  // options, which only parse() leaves unhandled.
  const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Displays this help and exits."));
  parser.addOption(help);
  const QCommandLineOption version = parser.addVersionOption();
  parser.addPositionalArgument(
      QStringLiteral("FILE"), QStringLiteral("The .md2 file to load, as if chosen in the open dialog."),
      QStringLiteral("[FILE]"));
  if (!parser.parse(QApplication::arguments())) return UsageError(parser.errorText());
  if (parser.isSet(help)) parser.showHelp();
  if (parser.isSet(version)) parser.showVersion();
  const QStringList files = parser.positionalArguments();
  if (files.size() > 1) return UsageError(QStringLiteral("one FILE at most"));

  md2conv::Form2 form;
  form.show();
  if (!files.isEmpty()) {
    // From the event loop, so that the window is on the screen before a
    // dialog that Load shows over it.
    QTimer::singleShot(0, &form, [&form, file = files.front()] { form.OpenFile(file); });
  }
  return QApplication::exec();
}
