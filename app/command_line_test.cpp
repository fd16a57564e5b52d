// The window program's command line: what each form of it asks for.

#include <QtTest>

#include "app/command_line.h"
#include "md2conv_version.h"

using md2conv::CommandLine;
using md2conv::ParseCommandLine;

Q_DECLARE_METATYPE(CommandLine::Action)

class CommandLineTest : public QObject {
  Q_OBJECT

 private slots:
  void Parses_data();
  void Parses();
};

void CommandLineTest::Parses_data() {
  QTest::addColumn<QStringList>("arguments");  // after the program's name
  QTest::addColumn<CommandLine::Action>("action");
  QTest::addColumn<QString>("file");
  QTest::addColumn<QString>("text");  // the first line of it

  const auto open = CommandLine::Action::kOpenWindow;
  const auto print = CommandLine::Action::kPrint;
  const auto misuse = CommandLine::Action::kUsageError;
  QTest::newRow("nothing") << QStringList{} << open << ""
                           << "";
  QTest::newRow("a file") << QStringList{"gp3/track.md2"} << open << "gp3/track.md2"
                          << "";
  QTest::newRow("a file with blanks")
      << QStringList{"/home/me/gp3 2000/my track.md2"} << open << "/home/me/gp3 2000/my track.md2"
      << "";
  QTest::newRow("a file after --") << QStringList{"--", "-x.md2"} << open << "-x.md2"
                                   << "";
  QTest::newRow("--help") << QStringList{"--help"} << print << ""
                          << "Usage: md2conv [FILE]";
  QTest::newRow("-h with a file") << QStringList{"track.md2", "-h"} << print << ""
                                  << "Usage: md2conv [FILE]";
  QTest::newRow("--version") << QStringList{"--version"} << print << ""
                             << "md2conv " MD2CONV_VERSION;
  QTest::newRow("-v") << QStringList{"-v"} << print << ""
                      << "md2conv " MD2CONV_VERSION;
  QTest::newRow("two files") << QStringList{"a.md2", "b.md2"} << misuse << ""
                             << "md2conv: one FILE at most";
  QTest::newRow("an unknown option") << QStringList{"--bad", "a.md2"} << misuse << ""
                                     << "md2conv: Unknown option 'bad'.";
  QTest::newRow("a value for --help") << QStringList{"--help=yes"} << misuse << ""
                                      << "md2conv: Unexpected value after '--help'.";
}

void CommandLineTest::Parses() {
  QFETCH(QStringList, arguments);
  QFETCH(CommandLine::Action, action);
  QFETCH(QString, file);
  QFETCH(QString, text);
  const CommandLine parsed = ParseCommandLine(QStringList{"md2conv"} + arguments);
  QCOMPARE(parsed.action, action);
  QCOMPARE(parsed.file, file);
  QCOMPARE(parsed.text.section(u'\n', 0, 0), text);
  QVERIFY(parsed.text.isEmpty() || parsed.text.endsWith(u'\n'));
  if (action == CommandLine::Action::kUsageError) {
    QVERIFY(parsed.text.endsWith("Try \"md2conv --help\" for more information.\n"));
  }
}

QTEST_GUILESS_MAIN(CommandLineTest)
#include "command_line_test.moc"
