// SPDX-License-Identifier: GPL-3.0-or-later
// The window program's command line: what each form of it asks for.

#include <string>
#include <vector>

#include <QtTest>

#include "app/command_line.h"
#include "md2conv_version.h"
#include "testing/run_program.h"
#include "testing/test_support.h"

using md2conv::CommandLine;
using md2conv::ParseCommandLine;

Q_DECLARE_METATYPE(CommandLine::Action)

class CommandLineTest : public QObject {
  Q_OBJECT

 private slots:
  void Parses_data();
  void Parses();
  void OnlyArgumentsBeforeDashDashGoToTheToolkit();
  void HelpAndVersionNeedNoDisplay();
#ifdef MD2CONV_WINDOW_PROGRAM
  void HelpAndVersionAsRun();
#endif
};

void CommandLineTest::OnlyArgumentsBeforeDashDashGoToTheToolkit() {
  struct Case {
    std::vector<const char*> argv;
    int toolkit;
  };
  const Case cases[] = {
      {{"md2conv"}, 1},
      {{"md2conv", "track.md2"}, 2},
      {{"md2conv", "--", "-reverse"}, 1},
      {{"md2conv", "-platform", "offscreen", "--", "-reverse"}, 3},
      {{"md2conv", "-reverse", "--", "--"}, 2},
  };
  for (const Case& c : cases) {
    QCOMPARE(md2conv::ToolkitArgumentCount(static_cast<int>(c.argv.size()), c.argv.data()),
             c.toolkit);
  }
  // What follows "--" is then the file, whatever it looks like.
  const CommandLine parsed = ParseCommandLine({"md2conv", "--", "-reverse"});
  QCOMPARE(parsed.action, CommandLine::Action::kOpenWindow);
  QCOMPARE(parsed.file, QString("-reverse"));
}

void CommandLineTest::HelpAndVersionNeedNoDisplay() {
  const auto answer = [](const QStringList& arguments) {
    return md2conv::AnswerWithoutDisplay(QStringList{"md2conv"} + arguments);
  };
  QCOMPARE(answer({"--help"})->text.section(u'\n', 0, 0), QString("Usage: md2conv [FILE]"));
  QCOMPARE(answer({"-platform", "offscreen", "-v"})->text,
           QString("md2conv " MD2CONV_VERSION "\n"));
  QCOMPARE(answer({"track.md2", "-h"})->action, CommandLine::Action::kPrint);
  QVERIFY(!answer({}));
  QVERIFY(!answer({"track.md2"}));
  QVERIFY(!answer({"--", "--help"}));  // a file named --help
  QVERIFY(!answer({"--help=yes"}));    // wrong usage, for the parser to say
}

#ifdef MD2CONV_WINDOW_PROGRAM
// The built program, where there is no display at all: --help and
// --version answer and end with 0, and a failure to write them ends with 1
// and says why.
void CommandLineTest::HelpAndVersionAsRun() {
  qunsetenv("DISPLAY");
  qunsetenv("WAYLAND_DISPLAY");
  qunsetenv("QT_QPA_PLATFORM");
  const md2conv::testing::TempFolder folder;
  const std::string program = MD2CONV_WINDOW_PROGRAM;
  md2conv::testing::ProgramResult run =
      md2conv::testing::RunProgram({program, "--help"}, folder.path(), "");
  QCOMPARE(run.exit_status, 0);
  QVERIFY(run.out.rfind("Usage: md2conv [FILE]\n", 0) == 0);
  run = md2conv::testing::RunProgram({program, "--version"}, folder.path(), "");
  QCOMPARE(run.exit_status, 0);
  QCOMPARE(run.out, std::string("md2conv " MD2CONV_VERSION "\n"));
  for (const char* option : {"--help", "--version"}) {
    run = md2conv::testing::RunProgram(
        {"sh", "-c", "exec \"$0\" " + std::string(option) + " > /dev/full", program}, folder.path(),
        "");
    QCOMPARE(run.exit_status, 1);
    QVERIFY2(run.err.find("md2conv: cannot write the text: ") == 0, run.err.c_str());
  }
}
#endif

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
