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

// Checks the parser directly and, where the build names the built programs, runs those too and
// compares their exit status and output. Parses_data supplies a table of argument lists that
// Parses works through, and a separate test covers the split at "--". The tests that run programs
// first remove the display variables from this process's environment, and they stay removed for
// the tests after them. The declaration below lets the action enum be a column of the table.
Q_DECLARE_METATYPE(CommandLine::Action)

class CommandLineTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test pairs this with Parses by the "_data" suffix: it runs first, and Parses is then called
  // once for each row.
  void Parses_data();
  void Parses();
  void OnlyArgumentsBeforeDashDashGoToTheToolkit();
#ifdef MD2CONV_WINDOW_PROGRAM
  // The condition has to match the one around the definitions further down, or a slot would be
  // declared and never defined.
  void HelpAndVersionAsRun();
  void UsageErrorsAsRunWithoutDisplay();
#endif
#if defined(MD2CONV_WINDOW_PROGRAM) && defined(MD2CONV_CLI_PROGRAM)
  void BothProgramsWordUsageErrorsAlike();
#endif
};

void CommandLineTest::OnlyArgumentsBeforeDashDashGoToTheToolkit() {
  struct Case {
    std::vector<const char*> argv;
    int toolkit;
  };
  // The expected count includes the program's name. In the fourth case the name, "-platform" and
  // "offscreen" make 3; in the last the first of two "--" ends the count at 2.
  const Case cases[] = {
      {{"md2conv"}, 1},
      {{"md2conv", "track.md2"}, 2},
      {{"md2conv", "--", "-reverse"}, 1},
      {{"md2conv", "-platform", "offscreen", "--", "-reverse"}, 3},
      {{"md2conv", "-reverse", "--", "--"}, 2},
  };
  for (const Case& c : cases) {
    // The arrays have no null pointer at their end; the function reads no further than the count
    // it is given.
    QCOMPARE(md2conv::ToolkitArgumentCount(static_cast<int>(c.argv.size()), c.argv.data()),
             c.toolkit);
  }
  // What follows "--" is then the file, whatever it looks like.
  const CommandLine parsed = ParseCommandLine({"md2conv", "--", "-reverse"});
  QCOMPARE(parsed.action, CommandLine::Action::kOpenWindow);
  QCOMPARE(parsed.file, QString("-reverse"));
}

#ifdef MD2CONV_WINDOW_PROGRAM
// The built program, where there is no display at all: --help and
// --version answer and end with 0, and a failure to write them ends with 1
// and says why.
void CommandLineTest::HelpAndVersionAsRun() {
  // With none of these set, a run that went on to start the toolkit would have no display to use
  // and no platform chosen for it, so an answer shows that it came earlier.
  qunsetenv("DISPLAY");
  qunsetenv("WAYLAND_DISPLAY");
  qunsetenv("QT_QPA_PLATFORM");
  const md2conv::testing::TempFolder folder;
  const std::string program = MD2CONV_WINDOW_PROGRAM;
  md2conv::testing::ProgramResult run =
      md2conv::testing::RunProgram({program, "--help"}, folder.path(), "");
  QCOMPARE(run.exit_status, 0);
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // prefix check.
  QVERIFY(run.out.rfind("Usage: md2conv [OPTIONS] [FILE]\n", 0) == 0);
  run = md2conv::testing::RunProgram({program, "--version"}, folder.path(), "");
  QCOMPARE(run.exit_status, 0);
  QCOMPARE(run.out, std::string("md2conv " MD2CONV_VERSION "\n" MD2CONV_LICENSE_LINE "\n"));
  for (const char* option : {"--help", "--version"}) {
    // The argument after the script becomes $0, so the program's path reaches the shell without
    // being pasted into the script, and the quotes keep blanks in it intact. With exec the program
    // replaces the shell, so the exit status is its own. Writing to /dev/full fails as a full disk
    // does.
    run = md2conv::testing::RunProgram(
        {"sh", "-c", "exec \"$0\" " + std::string(option) + " > /dev/full", program}, folder.path(),
        "");
    QCOMPARE(run.exit_status, 1);
    QVERIFY2(run.err.find("md2conv: cannot write the text: ") == 0, run.err.c_str());
  }
}

// Wrong usage is answered before the toolkit starts, which without a
// display would end the program with the toolkit's own error: the reason
// and the usage on standard error, nothing on standard output, status 2.
void CommandLineTest::UsageErrorsAsRunWithoutDisplay() {
  qunsetenv("DISPLAY");
  qunsetenv("WAYLAND_DISPLAY");
  qunsetenv("QT_QPA_PLATFORM");
  const md2conv::testing::TempFolder folder;
  const std::string program = MD2CONV_WINDOW_PROGRAM;
  struct Case {
    std::vector<std::string> arguments;
    std::string reason;
  };
  // In the last case "offscreen" is consumed as the value of "-platform", and the walk then stops
  // at "--help=yes" because help takes no value.
  const Case cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"a.md2", "b.md2"}, "one FILE at most"},
      {{"-platform"}, "-platform needs a value"},
      {{"-platform", "offscreen", "--help=yes"}, "--help takes no value"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> command{program};
    command.insert(command.end(), c.arguments.begin(), c.arguments.end());
    const md2conv::testing::ProgramResult run =
        md2conv::testing::RunProgram(command, folder.path(), "");
    QCOMPARE(run.exit_status, md2conv::kUsageExit);
    QCOMPARE(run.out, std::string());
    // The whole of standard error is compared, so even one extra line from the toolkit would fail
    // the test.
    QCOMPARE(run.err, "md2conv: " + c.reason +
                          "\nUsage: md2conv [OPTIONS] [FILE]\n"
                          "Try \"md2conv --help\" for more information.\n");
  }
}
#endif

#if defined(MD2CONV_WINDOW_PROGRAM) && defined(MD2CONV_CLI_PROGRAM)
// The two programs take -h/--help and -v/--version alike, and a wrong
// option gets the same reason from both, after the program's name.
void CommandLineTest::BothProgramsWordUsageErrorsAlike() {
  qunsetenv("DISPLAY");
  qunsetenv("WAYLAND_DISPLAY");
  qunsetenv("QT_QPA_PLATFORM");
  const md2conv::testing::TempFolder folder;
  // Text without a line end is returned whole, since substr then gets npos as its length.
  const auto first_line = [](const std::string& text) { return text.substr(0, text.find('\n')); };
  const std::pair<std::string, std::string> programs[] = {{MD2CONV_WINDOW_PROGRAM, "md2conv"},
                                                          {MD2CONV_CLI_PROGRAM, "md2conv-cli"}};
  for (const char* wrong : {"--bogus", "-x", "--help=yes", "--version=1", "--hepl"}) {
    for (const auto& [path, name] : programs) {
      const md2conv::testing::ProgramResult run =
          md2conv::testing::RunProgram({path, wrong, "track.md2"}, folder.path(), "");
      QCOMPARE(run.exit_status, 2);
      // Drops the program's name and the ": " after it: 7 + 2 = 9 characters for "md2conv", 11 + 2
      // = 13 for "md2conv-cli".
      const std::string reason = first_line(run.err).substr(name.size() + 2);
      // The parser is called in this process as the common yardstick, so both programs are held to
      // the same wording. Its prefix is "md2conv: ", hence the 9. Leaving out "track.md2" changes
      // nothing, as the bad option ends the walk first.
      const std::string window_reason =
          first_line(md2conv::ParseCommandLine({"md2conv", wrong}).text.toStdString()).substr(9);
      QCOMPARE(reason, window_reason);
    }
  }
  for (const char* version : {"-v", "--version"}) {
    for (const auto& [path, name] : programs) {
      const md2conv::testing::ProgramResult run =
          md2conv::testing::RunProgram({path, version}, folder.path(), "");
      QCOMPARE(run.exit_status, 0);
      // The literals after the name are joined by the compiler before the + is applied, so this is
      // one string added to the name.
      QCOMPARE(run.out, name + " " MD2CONV_VERSION "\n" MD2CONV_LICENSE_LINE "\n");
    }
  }
}
#endif

// The values of each row below must follow the order of these columns: arguments, action, file,
// text.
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
  QTest::newRow("a file named -") << QStringList{"-"} << open << "-"
                                  << "";
  // "-platform" and "--stylesheet" consume the argument after them and "-style=fusion" carries its
  // own value, which leaves "track.md2" as the only file.
  QTest::newRow("toolkit options with values")
      << QStringList{"-platform", "offscreen",    "-style=fusion",
                     "track.md2", "--stylesheet", "x.qss"}
      << open << "track.md2"
      << "";
  // "-reverse" must not swallow "track.md2" as a value, and "--widgetcount" may come last because
  // it needs none.
  QTest::newRow("a toolkit option without a value")
      << QStringList{"-reverse", "track.md2", "--widgetcount"} << open << "track.md2"
      << "";
  QTest::newRow("a toolkit option's value that looks like an option")
      << QStringList{"-title", "-v"} << open << ""
      << "";
  QTest::newRow("--help") << QStringList{"--help"} << print << ""
                          << "Usage: md2conv [OPTIONS] [FILE]";
  // The file met before "-h" is dropped: a print answer has an empty file.
  QTest::newRow("-h with a file") << QStringList{"track.md2", "-h"} << print << ""
                                  << "Usage: md2conv [OPTIONS] [FILE]";
  QTest::newRow("-v after toolkit options")
      << QStringList{"-platform", "offscreen", "-v"} << print << ""
      << "md2conv " MD2CONV_VERSION;
  QTest::newRow("--help after --") << QStringList{"--", "--help"} << open << "--help"
                                   << "";
  QTest::newRow("--version") << QStringList{"--version"} << print << ""
                             << "md2conv " MD2CONV_VERSION;
  QTest::newRow("-v") << QStringList{"-v"} << print << ""
                      << "md2conv " MD2CONV_VERSION;
  // Neither name is returned; the error answer leaves the file empty.
  QTest::newRow("two files") << QStringList{"a.md2", "b.md2"} << misuse << ""
                             << "md2conv: one FILE at most";
  QTest::newRow("an unknown option") << QStringList{"--bad", "a.md2"} << misuse << ""
                                     << "md2conv: unknown option --bad";
  QTest::newRow("an unknown short option") << QStringList{"a.md2", "-x"} << misuse << ""
                                           << "md2conv: unknown option -x";
  QTest::newRow("an unknown option with a value") << QStringList{"--bad=1"} << misuse << ""
                                                  << "md2conv: unknown option --bad";
  QTest::newRow("a value for --help") << QStringList{"--help=yes"} << misuse << ""
                                      << "md2conv: --help takes no value";
  QTest::newRow("a value for a toolkit option that takes none")
      << QStringList{"-reverse=1"} << misuse << ""
      << "md2conv: -reverse takes no value";
  QTest::newRow("a toolkit option's value joined where the toolkit takes it apart")
      << QStringList{"-platform=offscreen"} << misuse << ""
      << "md2conv: -platform takes its value as the next argument";
  QTest::newRow("a toolkit option's missing value")
      << QStringList{"track.md2", "-platform"} << misuse << ""
      << "md2conv: -platform needs a value";
}

void CommandLineTest::Parses() {
  QFETCH(QStringList, arguments);
  QFETCH(CommandLine::Action, action);
  QFETCH(QString, file);
  QFETCH(QString, text);
  // The program's name goes in front because the parser starts reading at index 1.
  const CommandLine parsed = ParseCommandLine(QStringList{"md2conv"} + arguments);
  QCOMPARE(parsed.action, action);
  QCOMPARE(parsed.file, file);
  // Only the first line is compared, so the rows need not repeat the help. Empty text gives an
  // empty section, which matches the rows that open the window.
  QCOMPARE(parsed.text.section(u'\n', 0, 0), text);
  // An answer that is not empty has to end its last line, since it is written out as it stands.
  QVERIFY(parsed.text.isEmpty() || parsed.text.endsWith(u'\n'));
  if (action == CommandLine::Action::kUsageError) {
    QVERIFY(parsed.text.endsWith("Try \"md2conv --help\" for more information.\n"));
  }
}

// Creates a core application without the GUI, so the test itself runs where there is no display.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "command_line_test.moc"
