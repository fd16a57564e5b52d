// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the built md2conv-cli as a process, in a fresh folder of fixtures for
// each case, and compares its exit status, its standard output and error, and
// every file in the folder afterwards.
//
// The program to run: MD2CONV_CLI, or the one this build made. MD2CONV_CLI is
// a program path, or a launcher and the program separated by blanks
// ("wine64 /path/md2conv-cli.exe"). MD2CONV_FIXTURES names another folder of
// track.md2 and track.md.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "md2conv_version.h"
#include "testing/run_program.h"
#include "testing/test_support.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <cstring>
#include <functional>

#include "testing/test_process.h"
#endif

namespace md2conv {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::EndsWith;
using ::testing::Eq;
using testing::FileBytes;
using testing::FolderSnapshot;
using testing::Garbage;
using ::testing::HasSubstr;
using testing::Lines;
using ::testing::Matcher;
using ::testing::Not;
using testing::ProgramResult;
using testing::PutFile;
using testing::RunProgram;
using ::testing::StartsWith;
using testing::TempFolder;

std::vector<std::string> CliCommand() {
  const char* given = std::getenv("MD2CONV_CLI");
  if (given == nullptr || *given == '\0') return {MD2CONV_CLI_PROGRAM};
  if (fs::exists(given)) return {fs::absolute(given).string()};
  std::vector<std::string> words;
  std::istringstream split(given);
  for (std::string word; split >> word;) words.push_back(word);
  if (!words.empty() && fs::exists(words.back())) {
    words.back() = fs::absolute(words.back()).string();
  }
  return words;
}

std::string FixtureBytes(std::string_view name) {
  const char* folder = std::getenv("MD2CONV_FIXTURES");
  return FileBytes(folder != nullptr && *folder != '\0' ? fs::path(folder) / name
                                                        : testing::Fixture(name));
}

const std::string& Md2() {
  static const std::string bytes = FixtureBytes("track.md2");
  return bytes;
}
const std::string& Md() {
  static const std::string bytes = FixtureBytes("track.md");
  return bytes;
}

// `bytes` (lines ended by CR LF) with its 1-based line `line` replaced by `text`.
std::string WithLine(const std::string& bytes, int line, std::string_view text) {
  std::size_t start = 0;
  for (int i = 1; i < line; ++i) start = bytes.find("\r\n", start) + 2;
  const std::size_t end = bytes.find("\r\n", start);
  return bytes.substr(0, start) + std::string(text) + bytes.substr(end);
}

// The first `count` lines of `bytes`.
std::string FirstLines(const std::string& bytes, int count) {
  std::size_t end = 0;
  for (int i = 0; i < count; ++i) end = bytes.find("\r\n", end) + 2;
  return bytes.substr(0, end);
}

// What stands in the case's folder before the run.
struct Entry {
  enum Kind { kFile, kFolder, kSymlink, kHardLink };
  std::string name;
  std::string bytes;  // a file's bytes, or the target of a link
  Kind kind = kFile;
};

Entry Folder(std::string name) { return {std::move(name), {}, Entry::kFolder}; }
#ifndef _WIN32
Entry Symlink(std::string name, std::string target) {
  return {std::move(name), std::move(target), Entry::kSymlink};
}
#endif
Entry HardLink(std::string name, std::string target) {
  return {std::move(name), std::move(target), Entry::kHardLink};
}

struct Case {
  std::string name;
  std::vector<Entry> entries;
  std::vector<std::string> args;
  std::string input;  // standard input
  int exit_status;
  Matcher<const std::string&> out;
  Matcher<const std::string&> err;
  // The files the run creates or replaces; every other entry must stay as it was.
  std::map<std::string, std::string> written;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Names in the cases are UTF-8, on every system.
fs::path Utf8Path(const std::string& name) {
  return fs::path(std::u8string(name.begin(), name.end()));
}

void Create(const fs::path& folder, const Entry& entry) {
  const fs::path path = folder / Utf8Path(entry.name);
  fs::create_directories(path.parent_path());
  switch (entry.kind) {
    case Entry::kFile:
      PutFile(path, entry.bytes);
      break;
    case Entry::kFolder:
      fs::create_directory(path);
      break;
    case Entry::kSymlink:
      fs::create_symlink(entry.bytes, path);
      break;
    case Entry::kHardLink:
      fs::create_hard_link(folder / entry.bytes, path);
      break;
  }
}

// Messages are text, and text on Windows ends its lines with CR LF; the
// expected messages are written with LF alone.
std::string WithLfLineEnds(std::string text) {
  for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;) text.erase(at, 1);
  return text;
}

// One line on standard error for a failure whose reason comes from the system,
// which words it in its own way.
Matcher<const std::string&> SystemFailure(const std::string& start) {
  return AllOf(StartsWith(start), EndsWith("\n"), Not(HasSubstr("\n\n")));
}

// Exactly one line, starting with `start`, whatever the system's words.
Matcher<const std::string&> OneLine(const std::string& start) {
  return AllOf(StartsWith(start), ::testing::Truly([](const std::string& text) {
                 return std::count(text.begin(), text.end(), '\n') == 1 && text.back() == '\n';
               }));
}

Matcher<const std::string&> WrongUsage(const std::string& reason) {
  return Eq("md2conv-cli: " + reason +
            "\n"
            "Usage: md2conv-cli [OPTIONS] INPUT...\n"
            "Try \"md2conv-cli --help\" for more information.\n");
}

const std::string kBadLine6 = "ab      ; 2nd wing and gear setting";
const std::string kBadLine6Message =
    "md2conv-cli: bad.md2:6: \"ab\" is not a number (the value for \"2nd\")\n";

// Arguments may name the case's folder by its full path: "{folder}" stands
// for it as the system spells it, "{folder on Z:}" for it through the drive
// Z: where Wine shows the Unix file system (such a case is skipped elsewhere).
const std::string kFolder = "{folder}";
const std::string kFolderOnZ = "{folder on Z:}";

#ifdef _WIN32
std::optional<std::string> ThroughDriveZ(const fs::path& folder) {
  using UnixName = char*(__cdecl*)(const wchar_t*);
  const auto unix_name = reinterpret_cast<UnixName>(reinterpret_cast<void (*)()>(
      ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (unix_name == nullptr) return std::nullopt;
  char* name = unix_name(folder.c_str());
  if (name == nullptr) return std::nullopt;
  std::string path = "Z:" + std::string(name);
  ::HeapFree(::GetProcessHeap(), 0, name);
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}
#else
std::optional<std::string> ThroughDriveZ(const fs::path&) { return std::nullopt; }
#endif

// `args` with the folder placeholders replaced; nothing if one cannot be.
std::optional<std::vector<std::string>> WithFolder(std::vector<std::string> args,
                                                   const fs::path& folder) {
  const std::u8string full = folder.u8string();
  const std::pair<std::string, std::optional<std::string>> placeholders[] = {
      {kFolder, std::string(full.begin(), full.end())}, {kFolderOnZ, ThroughDriveZ(folder)}};
  for (std::string& arg : args) {
    for (const auto& [placeholder, text] : placeholders) {
      const std::size_t at = arg.find(placeholder);
      if (at == std::string::npos) continue;
      if (!text) return std::nullopt;
      arg.replace(at, placeholder.size(), *text);
    }
  }
  return args;
}

class Md2convCli : public ::testing::TestWithParam<Case> {};

TEST_P(Md2convCli, Runs) {
  const Case& c = GetParam();
  TempFolder folder;
  for (const Entry& entry : c.entries) Create(folder.path(), entry);
  std::map<std::string, std::string> expected = FolderSnapshot(folder.path());
  for (const auto& [name, bytes] : c.written) expected[name] = bytes;

  const std::optional<std::vector<std::string>> args = WithFolder(c.args, folder.path());
  if (!args) GTEST_SKIP() << "not run under Wine";
  std::vector<std::string> command = CliCommand();
  command.insert(command.end(), args->begin(), args->end());
  ProgramResult result = RunProgram(command, folder.path(), c.input);
  result.err = WithLfLineEnds(result.err);

  EXPECT_EQ(result.exit_status, c.exit_status);
  EXPECT_THAT(result.out, c.out);
  EXPECT_THAT(result.err, c.err);
  EXPECT_EQ(FolderSnapshot(folder.path()), expected);
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

std::vector<Case> Conversions() {
  return {
      {"BesideTheInput",
       {{"track.md2", Md2()}},
       {"track.md2"},
       "",
       0,
       Eq(""),
       Eq(""),
       {{"track.md", Md()}}},
      {"ReplacesAnExistingOutput",
       {{"track.md2", Md2()}, {"track.md", "old\r\n"}},
       {"track.md2"},
       "",
       0,
       Eq(""),
       Eq(""),
       {{"track.md", Md()}}},
      {"ToTheFileNamedByO",
       {{"track.md2", Md2()}, Folder("out")},
       {"-o", "out/other.md", "track.md2"},
       "",
       0,
       Eq(""),
       Eq(""),
       {{"out/other.md", Md()}}},
      {"ToTheFileNamedByOutputAfterTheInput",
       {{"track.md2", Md2()}},
       {"track.md2", "--output=x.txt"},
       "",
       0,
       Eq(""),
       Eq(""),
       {{"x.txt", Md()}}},
      {"NameWithoutExtensionGetsMd",
       {{"track", Md2()}},
       {"track"},
       "",
       0,
       Eq(""),
       Eq(""),
       {{"track.md", Md()}}},
      {"OnlyTheLastExtensionIsReplaced",
       {{"my.track.md2", Md2()}},
       {"my.track.md2"},
       "",
       0,
       Eq(""),
       Eq(""),
       {{"my.track.md", Md()}}},
      {"EveryInputToItsOwnOutput",
       {{"a.md2", Md2()}, {"b.md2", WithLine(Md2(), 4, ",5      ; rw")}},
       {"a.md2", "--decimal-separator", ",", "b.md2"},
       "",
       0,
       Eq(""),
       Eq(""),
       {{"a.md", Md()}, {"b.md", WithLine(Md(), 4, "151,5       ; rw")}}},
      {"DecimalSeparatorAsGiven",
       {{"frac.md2", WithLine(Md2(), 4, ".5      ; rw")}},
       {"--decimal-separator=.", "frac.md2"},
       "",
       0,
       Eq(""),
       Eq(""),
       {{"frac.md", WithLine(Md(), 4, "151.5       ; rw")}}},
      // A Gp3 1.13 file is not converted again: its output stays as it was,
      // and the other inputs are still converted.
      {"Gp3113InputIsRefused",
       {{"base.md", Md()}, {"again.md", "kept\r\n"}, {"track.md2", Md2()}},
       {"-o", "again.md", "base.md"},
       "",
       1,
       Eq(""),
       Eq("md2conv-cli: base.md: is already a Gp3 1.13 file (its first row is \"[gp3 magic "
          "file]\"); nothing was written\n"),
       {}},
      {"Gp3113InputAmongOthers",
       {{"base.md2", Md()}, {"track.md2", Md2()}},
       {"base.md2", "track.md2"},
       "",
       1,
       Eq(""),
       Eq("md2conv-cli: base.md2: is already a Gp3 1.13 file (its first row is \"[gp3 magic "
          "file]\"); nothing was written\n"),
       {{"track.md", Md()}}},
      {"Gp3113OnStandardInputIsRefused",
       {},
       {"-"},
       Md(),
       1,
       Eq(""),
       Eq("md2conv-cli: (standard input): is already a Gp3 1.13 file (its first row is \"[gp3 "
          "magic file]\"); nothing was written\n"),
       {}},
      {"OtherSeparatorIsNotANumber",
       {{"frac.md2", WithLine(Md2(), 4, ",5      ; rw")}},
       {"--decimal-separator", ".", "frac.md2"},
       "",
       1,
       Eq(""),
       // A number but for its separator: the reason names the one in use, which
       // is also the system's where the system has ".".
       AllOf(StartsWith("md2conv-cli: frac.md2:4: \",5\" is not a number (the value for \"rw\"; "),
             EndsWith(" decimal separator is \".\")\n")),
       {}},
      {"StandardInputToStandardOutput", {}, {"-"}, Md2(), 0, Eq(Md()), Eq(""), {}},
      {"StandardInputToAFile",
       {},
       {"-", "-o", "out.md"},
       Md2(),
       0,
       Eq(""),
       Eq(""),
       {{"out.md", Md()}}},
      {"AFileToStandardOutput",
       {{"track.md2", Md2()}},
       {"-o", "-", "track.md2"},
       "",
       0,
       Eq(Md()),
       Eq(""),
       {}},
      {"StandardInputAmongFiles",
       {{"a.md2", Md2()}},
       {"a.md2", "-"},
       Md2(),
       0,
       Eq(Md()),
       Eq(""),
       {{"a.md", Md()}}},
      {"InputNamedLikeAnOptionAfterDoubleDash",
       {{"-x.md2", Md2()}},
       {"--", "-x.md2"},
       "",
       0,
       Eq(""),
       Eq(""),
       {{"-x.md", Md()}}},
  };
}
INSTANTIATE_TEST_SUITE_P(Converts, Md2convCli, ::testing::ValuesIn(Conversions()), CaseName);

std::vector<Case> Failures() {
  return {
      {"NotANumber",
       {{"bad.md2", WithLine(Md2(), 6, kBadLine6)}},
       {"bad.md2"},
       "",
       1,
       Eq(""),
       Eq(kBadLine6Message),
       {}},
      {"NotANumberKeepsTheExistingOutput",
       {{"bad.md2", WithLine(Md2(), 6, kBadLine6)}, {"bad.md", "old\r\n"}},
       {"bad.md2"},
       "",
       1,
       Eq(""),
       Eq(kBadLine6Message),
       {}},
      {"NotANumberInAFactorRow",
       {{"bad.md2", WithLine(Md2(), 56, "4;")}},
       {"bad.md2"},
       "",
       1,
       Eq(""),
       Eq("md2conv-cli: bad.md2:56: \"4;\" is not a number (the value for \"grip factor ace\")\n"),
       {}},
      {"FileTooShort",
       {{"short.md2", FirstLines(Md2(), 40)}, {"short.md", "old\r\n"}},
       {"short.md2"},
       "",
       1,
       Eq(""),
       Eq("md2conv-cli: short.md2:44: line 44 is needed, but the file has only 40 lines\n"),
       {}},
      {"EmptyFile",
       {{"empty.md2", ""}},
       {"empty.md2"},
       "",
       1,
       Eq(""),
       Eq("md2conv-cli: empty.md2:3: line 3 is needed, but the file has only 0 lines\n"),
       {}},
      {"MoreThan32767Lines",
       {{"huge.md2", Lines(32768)}, {"huge.md", "old\r\n"}},
       {"huge.md2"},
       "",
       1,
       Eq(""),
       Eq("md2conv-cli: huge.md2:32768: more than 32,767 lines\n"),
       {}},
      // An output known from the start not to be writable is said before
      // the input is read, whatever the input holds.
      {"NotANumberWhereTheOutputCannotBeWritten",
       {{"bad.md2", WithLine(Md2(), 6, kBadLine6)}},
       {"-o", "nowhere/bad.md", "bad.md2"},
       "",
       1,
       Eq(""),
       Eq("md2conv-cli: nowhere/bad.md: cannot create the file: the folder \"nowhere\" does not "
          "exist\n"),
       {}},
      {"MoreThan32767LinesToStandardOutput",
       {{"huge.md2", Lines(32768)}},
       {"-o", "-", "huge.md2"},
       "",
       1,
       Eq(""),
       Eq("md2conv-cli: huge.md2:32768: more than 32,767 lines\n"),
       {}},
      {"StandardInputOfMoreThan32767LinesToAFile",
       {{"out.md", "old\r\n"}},
       {"-o", "out.md", "-"},
       Lines(32768),
       1,
       Eq(""),
       Eq("md2conv-cli: (standard input):32768: more than 32,767 lines\n"),
       {}},
      {"MissingInput",
       {},
       {"missing.md2"},
       "",
       1,
       Eq(""),
       SystemFailure("md2conv-cli: missing.md2: cannot open for reading: "),
       {}},
      {"UnreadableInput",
       {Folder("folder.md2")},
       {"folder.md2"},
       "",
       1,
       Eq(""),
       SystemFailure("md2conv-cli: folder.md2: cannot "),
       {}},
      {"OutputCannotBeWritten",
       {{"track.md2", Md2()}},
       {"-o", "nowhere/track.md", "track.md2"},
       "",
       1,
       Eq(""),
       Eq("md2conv-cli: nowhere/track.md: cannot create the file: the folder \"nowhere\" does "
          "not exist\n"),
       {}},
      {"OutputIsAFolder",
       {{"track.md2", Md2()}, Folder("out.md"), {"out.md/inside", "x"}},
       {"-o", "out.md", "track.md2"},
       "",
       1,
       Eq(""),
       SystemFailure("md2conv-cli: out.md: cannot "),
       {}},
      {"DefaultOutputIsAFolder",
       {{"track.md2", Md2()}, Folder("track.md")},
       {"track.md2"},
       "",
       1,
       Eq(""),
       SystemFailure("md2conv-cli: track.md: cannot "),
       {}},
      {"BinaryGarbage",
       {{"garbage.md2", Garbage()}, {"garbage.md", "old\r\n"}},
       {"garbage.md2"},
       "",
       1,
       Eq(""),
       Eq("md2conv-cli: garbage.md2:3: \"\\x01\\x02\" is not a number (the value for "
          "\"fw\")\n"),
       {}},
#ifndef _WIN32
      {"OutputToAFullDevice",
       {{"track.md2", Md2()}},
       {"-o", "/dev/full", "track.md2"},
       "",
       1,
       Eq(""),
       Eq("md2conv-cli: /dev/full: cannot write: No space left on device\n"),
       {}},
#endif
      {"StandardInputNotANumber",
       {},
       {"-"},
       WithLine(Md2(), 6, kBadLine6),
       1,
       Eq(""),
       Eq("md2conv-cli: (standard input):6: \"ab\" is not a number (the value for \"2nd\")\n"),
       {}},
      // A name is shown as a field is: one failure is one line.
      {"NameWithALineEnd",
       {},
       {"bad\nmd2conv-cli: fake.md2:1: injected"},
       "",
       1,
       Eq(""),
       OneLine("md2conv-cli: bad\\x0Amd2conv-cli: fake.md2:1: injected: cannot open for "
               "reading: "),
       {}},
      {"NameWithAnEscapeSequence",
       {},
       {"\x1B[2J\x07.md2"},
       "",
       1,
       Eq(""),
       OneLine("md2conv-cli: \\x1B[2J\\x07.md2: cannot open for reading: "),
       {}},
      {"UnknownOptionWithAControlCharacter",
       {},
       {"--x\x1B[2J"},
       "",
       2,
       Eq(""),
       WrongUsage("unknown option --x\\x1B[2J"),
       {}},
      {"NameWithLettersAndAC1Control",
       {},
       {"M\u00fcller-\U0001F3CE\u0085.md2"},
       "",
       1,
       Eq(""),
       OneLine("md2conv-cli: M\u00fcller-\U0001F3CE\\x85.md2: cannot open for reading: "),
       {}},
      {"EmptyFileName",
       {{"a.md2", Md2()}},
       {"", "a.md2"},
       "",
       1,
       Eq(""),
       Eq("md2conv-cli: \"\": the file name is empty\n"),
       {{"a.md", Md()}}},
#ifndef _WIN32  // names on Windows are UTF-16, whatever bytes the test gives
      // Cut short, overlong, a UTF-16 half.
      {"NameThatIsNoUtf8",
       {},
       {"\xFF\xC3(\xE2\x82.\xC0\x80\xED\xA0\x80"},
       "",
       1,
       Eq(""),
       OneLine("md2conv-cli: \\xFF\\xC3(\\xE2\\x82.\\xC0\\x80\\xED\\xA0\\x80: cannot open "
               "for reading: "),
       {}},
#endif
      {"OneOfSeveralInputs",
       {{"a.md2", Md2()}, {"bad.md2", WithLine(Md2(), 6, kBadLine6)}, {"c.md2", Md2()}},
       {"a.md2", "bad.md2", "missing.md2", "c.md2"},
       "",
       1,
       Eq(""),
       AllOf(StartsWith(kBadLine6Message + "md2conv-cli: missing.md2: cannot open for reading: "),
             EndsWith("\n")),
       {{"a.md", Md()}, {"c.md", Md()}}},
  };
}
INSTANTIATE_TEST_SUITE_P(Fails, Md2convCli, ::testing::ValuesIn(Failures()), CaseName);

// Made here rather than in the table, so that the other cases' processes do
// not each build 50 MB.
TEST(Md2convCliFaults, OneLineOf50Megabytes) {
  TempFolder folder;
  PutFile(folder / "big.md2", std::string(50 << 20, 'x'));
  std::vector<std::string> command = CliCommand();
  command.push_back("big.md2");
  ProgramResult result = RunProgram(command, folder.path(), "");
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(WithLfLineEnds(result.err),
            "md2conv-cli: big.md2:3: line 3 is needed, but the file has only 1 line\n");
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"big.md2"}));
}

#ifndef _WIN32
// Faults that need a process of their own: another user's rights (root passes
// every permission), a small disk mounted for it alone, a limit on the size of
// the files it writes. A child process sets the fault up and runs md2conv-cli
// in `folder`; its rights, mounts and limits end with it. Gives "EXIT | OUT |
// ERR", then " | ENTRIES" (names, "=bytes" for short files) when asked, for a
// folder only the child can see.
std::string RunInFaultyProcess(const fs::path& folder, const std::vector<std::string>& args,
                               const std::function<std::string()>& set_up_fault,
                               bool list_folder = false,
                               std::vector<std::string> command = CliCommand()) {
  return testing::InChildProcess([&] {
    if (const std::string impossible = set_up_fault(); !impossible.empty()) {
      return "skip: " + impossible;
    }
    command.insert(command.end(), args.begin(), args.end());
    const ProgramResult result = RunProgram(command, folder, "");
    std::string report =
        std::to_string(result.exit_status) + " | " + result.out + " | " + result.err;
    if (list_folder) {
      report += " |";
      for (const auto& [name, bytes] : FolderSnapshot(folder)) {
        report += " " + name + (bytes.size() < 16 ? "=" + bytes : "");
      }
    }
    return report;
  });
}

// The decimal separator of the user's locale, with the program as it is
// linked (a fully static one no longer finds it): a German locale made for the
// test gives a comma, so "4,5" in a factor row reads as four and a half
// (times 20: 90), and a Pashto one the Arabic decimal separator U+066B, which
// takes two bytes. LC_ALL and --decimal-separator still come first. The
// locales are made with localedef into a folder of the test's own, named by
// LOCPATH, and the variables are set in a child process, so that neither the
// system's locales nor this process's environment change.
TEST(Md2convCliLocale, FindsTheUsersDecimalSeparator) {
  const TempFolder locales;
  for (const char* locale : {"de_DE", "ps_AF"}) {
    const std::string name = std::string(locale) + ".UTF-8";
    const ProgramResult made = RunProgram(
        {"localedef", "-i", locale, "-f", "UTF-8", (locales / name).string()}, locales.path(), "");
    if (!fs::exists(locales / name / "LC_NUMERIC")) {
      GTEST_SKIP() << "cannot make the locale " << name
                   << " with localedef (the package locales has its sources; exit status "
                   << made.exit_status << "): " << made.err;
    }
  }

  const std::string md2 = WithLine(Md2(), 55, "4,5     ; four and a half");
  const std::string md = WithLine(Md(), 29, "90      ; ?? cc power factor ace");
  const std::string not_a_number =
      "1 |  | md2conv-cli: (standard input):55: \"4,5\" is not a number (the value for \"power "
      "factor ace\"; ";
  // A file written where the separator is ".", read where it is ",".
  const std::string point = WithLine(Md2(), 3, "4.5     ; fw");
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> environment;
    std::vector<std::string> args;
    Matcher<const std::string&> report;  // "EXIT | OUT | ERR"
  };
  const Case cases[] = {
      {"LANG", {{"LANG", "de_DE.UTF-8"}}, {"-"}, Eq("0 | " + md + " | ")},
      {"LC_NUMERIC over LANG",
       {{"LANG", "C"}, {"LC_NUMERIC", "de_DE.UTF-8"}},
       {"-"},
       Eq("0 | " + md + " | ")},
      {"the help names it", {{"LANG", "de_DE.UTF-8"}}, {"--help"}, HasSubstr("here \",\")")},
      {"a separator of two bytes",
       {{"LANG", "ps_AF.UTF-8"}},
       {"--help"},
       HasSubstr("here \"\u066B\")")},
      {"LC_ALL over both",
       {{"LANG", "de_DE.UTF-8"}, {"LC_NUMERIC", "de_DE.UTF-8"}, {"LC_ALL", "C"}},
       {"-"},
       Eq(not_a_number + "this system's decimal separator is \".\")\n")},
      {"--decimal-separator over the locale",
       {{"LANG", "de_DE.UTF-8"}},
       {"--decimal-separator", ".", "-"},
       Eq(not_a_number + "the decimal separator in use is \".\")\n")},
      {"the system's separator named",
       {{"LANG", "de_DE.UTF-8"}},
       {"frac.md2"},
       Eq("1 |  | md2conv-cli: frac.md2:3: \"4.\" is not a number (the value for \"fw\"; this "
          "system's decimal separator is \",\")\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> command = CliCommand();
    command.insert(command.end(), c.args.begin(), c.args.end());
    const std::string report = testing::InChildProcess([&] {
      for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG"}) ::unsetenv(name);
      ::setenv("LOCPATH", locales.path().c_str(), 1);
      for (const auto& [name, value] : c.environment) ::setenv(name, value, 1);
      PutFile(locales / "frac.md2", point);
      const ProgramResult result = RunProgram(command, locales.path(), md2);
      return std::to_string(result.exit_status) + " | " + result.out + " | " + result.err;
    });
    EXPECT_THAT(report, c.report);
  }
}

// A locale made by hand may give a decimal point that numbers cannot use: a
// blank ("1 2" would read as 1.2), ";" (which starts a row's description), a
// sign, CR, LF or a digit. Such a point is held to the rule of
// --decimal-separator: "." is used instead, and the help says why. Each
// locale defines only LC_NUMERIC, made with localedef into a folder of the
// test's own.
TEST(Md2convCliLocale, AnUnusableDecimalPointGivesWayToAPoint) {
  const TempFolder locales;
  const std::string md2 = WithLine(Md2(), 55, "4.5     ; four and a half");
  const std::string md = WithLine(Md(), 29, "90      ; ?? cc power factor ace");
  for (const char* point : {"0020", "003B", "002D", "000D", "000A", "0037"}) {
    SCOPED_TRACE(point);
    const std::string name = std::string("point") + point;
    PutFile(locales / name, "comment_char %\nescape_char /\nLC_NUMERIC\ndecimal_point \"<U" +
                                std::string(point) +
                                ">\"\nthousands_sep \"\"\ngrouping -1\nEND LC_NUMERIC\n");
    // Warns of, and fails for, the categories the file leaves out, but
    // makes the one it has.
    const ProgramResult made = RunProgram({"localedef", "-c", "-i", (locales / name).string(), "-f",
                                           "UTF-8", (locales / (name + ".UTF-8")).string()},
                                          locales.path(), "");
    if (!fs::exists(locales / (name + ".UTF-8") / "LC_NUMERIC")) {
      GTEST_SKIP() << "cannot make a locale with localedef (exit status " << made.exit_status
                   << "): " << made.err;
    }
    for (const bool help : {true, false}) {
      std::vector<std::string> command = CliCommand();
      command.push_back(help ? "--help" : "-");
      const std::string report = testing::InChildProcess([&] {
        for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) ::unsetenv(variable);
        ::setenv("LOCPATH", locales.path().c_str(), 1);
        ::setenv("LC_NUMERIC", (name + ".UTF-8").c_str(), 1);
        const ProgramResult result = RunProgram(command, locales.path(), md2);
        return std::to_string(result.exit_status) + " | " + result.out + " | " + result.err;
      });
      if (help) {
        EXPECT_THAT(report,
                    HasSubstr("system's, here \".\": the locale's, U+" + std::string(point) +
                              ", is a digit,\n"
                              "                            sign, blank, \";\" or control "
                              "character, which\n"
                              "                            cannot be one)\n"));
      } else {
        EXPECT_EQ(report, "0 | " + md + " | ");
      }
    }
  }
}

std::string Unprivileged() { return testing::BecomeUnprivileged(); }

// The command with the program copied into `bin`, a folder every user may
// enter: the build folder may lie where only its owner can reach it (such as
// under /root), and the unprivileged user must still be able to start it.
std::vector<std::string> CommandEveryoneCanRun(const TempFolder& bin) {
  std::vector<std::string> command = CliCommand();
  const fs::path copy = bin.path() / fs::path(command.back()).filename();
  fs::copy_file(command.back(), copy);
  fs::permissions(bin.path(), fs::perms::all & ~(fs::perms::group_write | fs::perms::others_write));
  fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  command.back() = copy.string();
  return command;
}

TEST(Md2convCliFaults, UnreadableInput) {
  TempFolder folder;
  PutFile(folder / "locked.md2", Md2());
  PutFile(folder / "locked.md", "old\r\n");
  ::chmod((folder / "locked.md2").c_str(), 0);
  const std::map<std::string, std::string> before = FolderSnapshot(folder.path());
  const TempFolder bin;
  const std::string report = RunInFaultyProcess(folder.path(), {"locked.md2"}, Unprivileged, false,
                                                CommandEveryoneCanRun(bin));
  if (report.starts_with("skip: ")) GTEST_SKIP() << report;
  EXPECT_EQ(report, "1 |  | md2conv-cli: locked.md2: cannot open for reading: Permission denied\n");
  EXPECT_EQ(FolderSnapshot(folder.path()), before);
}

// A folder that takes no new file: a file there that the user may write is
// written in place, as `printf x > file` would write it; one the user may not
// write stays as it was.
TEST(Md2convCliFaults, ReadOnlyFolder) {
  struct Case {
    const char* name;
    bool writable;
    const char* report;
  };
  const Case cases[] = {
      {"a file the user may write", true, "0 |  | "},
      {"a file the user may not write", false,
       "1 |  | md2conv-cli: track.md: cannot open for writing: Permission denied\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    PutFile(folder / "track.md2", Md2());
    PutFile(folder / "track.md", "old\r\n");
    if (c.writable) ::chmod((folder / "track.md").c_str(), 0666);
    std::map<std::string, std::string> expected = FolderSnapshot(folder.path());
    if (c.writable) expected["track.md"] = Md();
    const TempFolder bin;
    const std::vector<std::string> command = CommandEveryoneCanRun(bin);
    ::chmod(folder.path().c_str(), 0555);
    const std::string report =
        RunInFaultyProcess(folder.path(), {"track.md2"}, Unprivileged, false, command);
    ::chmod(folder.path().c_str(), 0755);
    if (report.starts_with("skip: ")) GTEST_SKIP() << report;
    EXPECT_EQ(report, c.report);
    EXPECT_EQ(FolderSnapshot(folder.path()), expected);
  }
}

TEST(Md2convCliFaults, FullDisk) {
  TempFolder folder;
  const auto small_full_disk = [&] {
    return testing::MountFullDisk(folder.path(), {{"track.md2", Md2()}, {"track.md", "old\r\n"}});
  };
  const std::string report =
      RunInFaultyProcess(folder.path(), {"track.md2"}, small_full_disk, /*list_folder=*/true);
  if (report.starts_with("skip: ")) GTEST_SKIP() << report;
  EXPECT_EQ(report,
            "1 |  | md2conv-cli: track.md: cannot write: No space left on device\n |"
            " filler track.md=old\r\n track.md2");
}

// A limit on the size of the files the process may write (ulimit -f), on
// every way of writing: the write past it fails and says so, the old file
// stays, the next INPUT is still converted, and standard output redirected
// to a file gets no part of an output that cannot fit. SIGXFSZ, which by
// default ends the process at the limit, is left as the shell set it.
TEST(Md2convCliFaults, WriteCutShort) {
  const auto too_large = [](int limit) {
    return "more than this process may write to a file: its file size limit (ulimit -f) is " +
           std::to_string(limit) + " bytes";
  };
  struct Case {
    const char* name;
    bool ignored;  // SIGXFSZ ignored by the caller
    int limit;     // bytes
    std::vector<std::string> command;
    std::string report;  // "EXIT | OUT | ERR"
    std::map<std::string, std::string> written;
  };
  const std::vector<std::string> cli = CliCommand();
  const auto with = [&cli](std::vector<std::string> args) {
    args.insert(args.begin(), cli.begin(), cli.end());
    return args;
  };
  std::vector<std::string> to_a_file = {"sh", "-c", "exec \"$@\" -o - track.md2 > out.md", "sh"};
  to_a_file.insert(to_a_file.end(), cli.begin(), cli.end());
  const Case cases[] = {
      {"a replaced file",
       false,
       1024,
       with({"track.md2"}),
       "1 |  | md2conv-cli: track.md: cannot write: File too large: " + too_large(1024) + "\n",
       {}},
      {"a replaced file, SIGXFSZ ignored by the caller",
       true,
       1024,
       with({"track.md2"}),
       "1 |  | md2conv-cli: track.md: cannot write: File too large: " + too_large(1024) + "\n",
       {}},
      {"a batch goes on to the next INPUT",
       false,
       4096,
       with({"a.md2", "big.md2", "c.md2"}),
       "1 |  | md2conv-cli: big.md: cannot write: File too large: " + too_large(4096) + "\n",
       {{"a.md", Md()}, {"c.md", Md()}}},
      {"standard output into a file",
       false,
       1024,
       to_a_file,
       "1 |  | md2conv-cli: (standard output): cannot write: the output, " +
           std::to_string(Md().size()) + " bytes from byte 0 on, is " + too_large(1024) +
           "; nothing was written\n",
       {{"out.md", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    PutFile(folder / "track.md2", Md2());
    PutFile(folder / "track.md", "old\r\n");
    PutFile(folder / "a.md2", Md2());
    PutFile(folder / "big.md2", Md2() + Lines(1000));
    PutFile(folder / "c.md2", Md2());
    std::map<std::string, std::string> expected = FolderSnapshot(folder.path());
    for (const auto& [name, bytes] : c.written) expected[name] = bytes;
    const auto limit_file_sizes = [&c] {
      if (c.ignored) std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{static_cast<rlim_t>(c.limit), static_cast<rlim_t>(c.limit)};
      return ::setrlimit(RLIMIT_FSIZE, &limit) == 0 ? std::string() : std::strerror(errno);
    };
    const std::string report =
        RunInFaultyProcess(folder.path(), {}, limit_file_sizes, false, c.command);
    EXPECT_EQ(report, c.report);
    EXPECT_EQ(FolderSnapshot(folder.path()), expected);
  }
}

// Run through the shell, for what only its redirections can set up. "$@" is
// md2conv-cli; the folder holds track.md2 and self.md2 (both the MD2 file).
TEST(Md2convCliFaults, StandardStreams) {
  struct Case {
    const char* name;
    const char* script;
    int exit_status;
    std::string out;
    std::string err;
    std::map<std::string, std::string> written;
  };
  const std::string kNoSpace =
      "md2conv-cli: (standard output): cannot write: No space left on device\n";
  const Case cases[] = {
      // A path to a descriptor is written where the descriptor stands.
      {"an appended file by /dev/stdout",
       "printf 'kept\\n' > run.log; exec \"$@\" -o /dev/stdout track.md2 >> run.log",
       0,
       "",
       "",
       {{"run.log", "kept\n" + Md()}}},
      {"a pipe by /dev/stdout", "exec \"$@\" -o /dev/stdout track.md2", 0, Md(), "", {}},
      {"a pipe by /dev/stderr", "exec \"$@\" -o /dev/stderr track.md2 2>&1", 0, Md(), "", {}},
      {"a pipe by /dev/fd/3", "exec \"$@\" -o /dev/fd/3 track.md2 3>&1", 0, Md(), "", {}},
      {"a pipe by /proc/self/fd/1", "exec \"$@\" -o /proc/self/fd/1 track.md2", 0, Md(), "", {}},
      // Standard input that is the output file.
      {"standard input is the output",
       "exec \"$@\" -o self.md2 - < self.md2",
       1,
       "",
       "md2conv-cli: (standard input): the output \"self.md2\" is this file itself; nothing was "
       "written\n",
       {}},
      // Standard output that is the input file, opened for writing at its
      // start or for appending.
      {"standard output over the input",
       "exec \"$@\" -o - self.md2 1<> self.md2",
       1,
       "",
       "md2conv-cli: self.md2: the output, standard output, is this file itself; nothing was "
       "written\n",
       {}},
      {"standard output over standard input",
       "exec \"$@\" - < self.md2 1<> self.md2",
       1,
       "",
       "md2conv-cli: (standard input): the output, standard output, is this file itself; nothing "
       "was written\n",
       {}},
      {"standard output appended to the input",
       "exec \"$@\" self.md2 -o - >> self.md2",
       1,
       "",
       "md2conv-cli: self.md2: the output, standard output, is this file itself; nothing was "
       "written\n",
       {}},
      {"standard input and output on one device",
       "exec \"$@\" - < /dev/null > /dev/null",
       1,
       "",
       "md2conv-cli: (standard input):3: line 3 is needed, but the file has only 0 lines\n",
       {}},
      // Standard output that cannot be written says why.
      {"a conversion to a full device",
       "exec \"$@\" - < track.md2 > /dev/full",
       1,
       "",
       kNoSpace,
       {}},
      {"the help to a full device", "exec \"$@\" --help > /dev/full", 1, "", kNoSpace, {}},
      {"the version to a full device", "exec \"$@\" --version > /dev/full", 1, "", kNoSpace, {}},
      {"a closed standard output",
       "exec \"$@\" - < track.md2 >&-",
       1,
       "",
       "md2conv-cli: (standard output): cannot write: Bad file descriptor\n",
       {}},
      // The reader is gone before the first byte; SIGPIPE is ignored, as
      // ignored signals stay across exec.
      {"a broken pipe",
       "trap '' PIPE; { while [ ! -e closed ]; do sleep 0.01; done; \"$@\" - < track.md2;"
       " echo \"exit $?\" >&2; } | { exec 0<&-; : > closed; }",
       0,
       "",
       "md2conv-cli: (standard output): cannot write: Broken pipe\nexit 1\n",
       {{"closed", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    PutFile(folder / "track.md2", Md2());
    PutFile(folder / "self.md2", Md2());
    std::map<std::string, std::string> expected = FolderSnapshot(folder.path());
    for (const auto& [name, bytes] : c.written) expected[name] = bytes;
    std::vector<std::string> command = {"sh", "-c", c.script, "sh"};
    for (const std::string& word : CliCommand()) command.push_back(word);
    const ProgramResult result = RunProgram(command, folder.path(), "");
    EXPECT_EQ(result.exit_status, c.exit_status);
    EXPECT_TRUE(result.out == c.out) << result.out.size() << " bytes on standard output";
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(FolderSnapshot(folder.path()), expected);
  }
}

// Starts md2conv-cli with `args` in `folder`, its standard input from
// `input`, its standard output to `out` and its standard error to the file
// "err" there. Gives its process id.
pid_t StartCli(const fs::path& folder, const std::vector<std::string>& args, const fs::path& input,
               int out) {
  std::vector<std::string> command = CliCommand();
  command.insert(command.end(), args.begin(), args.end());
  const pid_t child = ::fork();
  if (child != 0) return child;
  const int in = ::open(input.c_str(), O_RDONLY);
  const int err = ::open((folder / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
      ::chdir(folder.c_str()) != 0) {
    ::_exit(126);
  }
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  ::execvp(argv[0], argv.data());
  ::_exit(127);
}

// A pipe set not to block, with a reader that is slow to start: the output,
// far larger than the pipe holds, still comes whole.
TEST(Md2convCliFaults, ANonBlockingStandardOutputGetsEveryByte) {
  TempFolder folder;
  const std::string input = Md2() + Lines(30000);
  PutFile(folder / "long.md2", input);
  std::vector<std::string> to_a_file = CliCommand();
  to_a_file.push_back("long.md2");
  ASSERT_EQ(RunProgram(to_a_file, folder.path(), "").exit_status, 0);
  const std::string expected = FileBytes(folder / "long.md");
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  ::fcntl(pipe_ends[1], F_SETPIPE_SZ, 4096);
  ASSERT_GT(expected.size(), static_cast<std::size_t>(::fcntl(pipe_ends[1], F_GETPIPE_SZ)));
  ::fcntl(pipe_ends[1], F_SETFL, ::fcntl(pipe_ends[1], F_GETFL) | O_NONBLOCK);
  const pid_t child = StartCli(folder.path(), {"-"}, folder / "long.md2", pipe_ends[1]);
  ::close(pipe_ends[1]);
  ::usleep(200 * 1000);
  std::string got;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << FileBytes(folder / "err");
  EXPECT_EQ(FileBytes(folder / "err"), "");
  EXPECT_TRUE(got == expected) << got.size() << " of " << expected.size() << " bytes";
}

// A batch stopped by Ctrl+C (SIGINT) or a kill (SIGTERM, SIGHUP) part-way:
// the program ends as the signal ends it, no file is left beside the outputs,
// and each output is there whole or not at all.
TEST(Md2convCliFaults, ABatchStoppedByASignalLeavesNoFileBeside) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    TempFolder folder;
    std::vector<std::string> args;
    for (int i = 0; i < 2000; ++i) {
      args.push_back("t" + std::to_string(i) + ".md2");
      PutFile(folder / args.back(), Md2());
    }
    const int out = ::open("/dev/null", O_WRONLY);
    const pid_t child = StartCli(folder.path(), args, "/dev/null", out);
    ::close(out);
    // Stopped once it has written some of its outputs.
    int status = 0;
    pid_t ended = 0;
    while (!fs::exists(folder / "t20.md") && (ended = ::waitpid(child, &status, WNOHANG)) == 0) {
      ::usleep(1000);
    }
    if (ended == 0) {
      ::kill(child, signal);
      ::waitpid(child, &status, 0);
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      GTEST_SKIP() << "the batch ended before the signal came";
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    int outputs = 0;
    for (const std::string& name : folder.Entries()) {
      if (name.ends_with(".md2") || name == "err") continue;
      ASSERT_TRUE(name.starts_with("t") && name.ends_with(".md")) << name;
      ASSERT_TRUE(FileBytes(folder / name) == Md()) << name;
      ++outputs;
    }
    EXPECT_GT(outputs, 20);
    EXPECT_LT(outputs, 2000);
  }
}

// The names in `folder`.
std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// A batch where one output fails while it is written (it is larger than the
// file size limit): the others are written, the old one stays as it was,
// and nothing is left beside them.
TEST(Md2convCliFaults, ABatchWithOneOutputThatFailsPartWay) {
  TempFolder folder;
  fs::create_directory(folder / "out");
  PutFile(folder / "a.md2", Md2());
  PutFile(folder / "large.md2", Md2() + Lines(3000));
  PutFile(folder / "c.md2", Md2());
  PutFile(folder / "out" / "large.md", "old\r\n");
  std::map<std::string, std::string> expected = FolderSnapshot(folder.path());
  expected["out/a.md"] = Md();
  expected["out/c.md"] = Md();
  const auto limit_file_sizes = [] {
    std::signal(SIGXFSZ, SIG_IGN);  // kept by md2conv-cli: the write fails with EFBIG
    const rlimit limit{8192, 8192};
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0 ? std::string() : std::strerror(errno);
  };
  // The system's words for the reason may come with more detail.
  EXPECT_THAT(RunInFaultyProcess(folder.path(), {"-d", "out", "a.md2", "large.md2", "c.md2"},
                                 limit_file_sizes),
              OneLine("1 |  | md2conv-cli: out/large.md: cannot write: File too large"));
  EXPECT_EQ(FolderSnapshot(folder.path()), expected);
}

// A batch into a folder whose outputs are all there already, stopped part-way
// by SIGTERM, which the program may catch, or by SIGKILL, which it cannot:
// every output is then its old bytes or its new ones, never a mix nor
// missing. Nothing is left beside them after SIGTERM; after SIGKILL at most
// a hidden temporary file caught between its two names, complete.
TEST(Md2convCliFaults, ABatchStoppedPartWayLeavesEveryOutputOldOrNew) {
  constexpr int kInputs = 3000;
  const std::string kOld = "an older conversion\r\n";
  for (const int signal : {SIGTERM, SIGKILL}) {
    SCOPED_TRACE(strsignal(signal));
    TempFolder folder;
    fs::create_directory(folder / "out");
    PutFile(folder / "track.md2", Md2());
    std::vector<std::string> args = {"-d", "out"};
    for (int i = 0; i < kInputs; ++i) {
      const std::string name = "t" + std::to_string(i);
      fs::create_hard_link(folder / "track.md2", folder / (name + ".md2"));
      PutFile(folder / "out" / (name + ".md"), kOld);
      args.push_back(name + ".md2");
    }
    const int out = ::open("/dev/null", O_WRONLY);
    const pid_t child = StartCli(folder.path(), args, "/dev/null", out);
    ::close(out);
    // Stopped once it has put some of its outputs in place.
    int status = 0;
    pid_t ended = 0;
    while (FileBytes(folder / "out" / "t20.md") == kOld &&
           (ended = ::waitpid(child, &status, WNOHANG)) == 0) {
      ::usleep(500);
    }
    if (ended == 0) {
      ::kill(child, signal);
      ::waitpid(child, &status, 0);
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      GTEST_SKIP() << "the batch ended before the signal came";
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    int old_outputs = 0;
    int new_outputs = 0;
    for (const std::string& name : NamesIn(folder / "out")) {
      const std::string bytes = FileBytes(folder / "out" / name);
      if (signal == SIGKILL && name.starts_with(".") && name.ends_with(".tmp")) {
        EXPECT_TRUE(bytes == Md()) << name;
        continue;
      }
      ASSERT_TRUE(name.starts_with("t") && name.ends_with(".md")) << name;
      ASSERT_TRUE(bytes == kOld || bytes == Md()) << name << " holds " << bytes.size() << " bytes";
      ++(bytes == kOld ? old_outputs : new_outputs);
    }
    EXPECT_EQ(old_outputs + new_outputs, kInputs);
    EXPECT_GT(new_outputs, 20);
    EXPECT_GT(old_outputs, 0);
  }
}

// A batch of 10,000 INPUTs under the usual limit of 1,024 open files, and
// one of 300 under a limit of 40: the outputs waiting to be flushed together
// never hold more descriptors than the process may open.
TEST(Md2convCliFaults, ABatchLargerThanTheLimitOfOpenFiles) {
  struct Case {
    int inputs;
    rlim_t open_files;
  };
  for (const Case c : {Case{10000, 1024}, Case{300, 40}}) {
    SCOPED_TRACE(std::to_string(c.inputs) + " inputs, " + std::to_string(c.open_files) +
                 " open files");
    TempFolder folder;
    fs::create_directory(folder / "out");
    PutFile(folder / "track.md2", Md2());
    std::vector<std::string> args = {"-d", "out"};
    for (int i = 0; i < c.inputs; ++i) {
      args.push_back("t" + std::to_string(i) + ".md2");
      fs::create_hard_link(folder / "track.md2", folder / args.back());
    }
    const auto few_open_files = [&] {
      const rlimit limit{c.open_files, c.open_files};
      return ::setrlimit(RLIMIT_NOFILE, &limit) == 0 ? std::string() : std::strerror(errno);
    };
    const std::string report = RunInFaultyProcess(folder.path(), args, few_open_files);
    EXPECT_TRUE(report == "0 |  | ") << report.substr(0, 400);
    const std::vector<std::string> outputs = NamesIn(folder / "out");
    EXPECT_EQ(outputs.size(), static_cast<std::size_t>(c.inputs));
    for (const std::string& name : outputs) ASSERT_TRUE(FileBytes(folder / "out" / name) == Md());
  }
}

// Too little memory: said in words, with the input's name. Into a file, no
// line takes memory, however long: one the table never reads is passed
// over, and one it copies (line 37 here) is passed through as it comes, as
// the tail is, so the file is read to its end and fails for its missing
// lines. Standard output gets its bytes only once they are all made, so
// there they must fit into memory.
TEST(Md2convCliFaults, OutOfMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer ends the program where memory runs out";
#else
  TempFolder folder;
  PutFile(folder / "huge_line.md2", "");
  fs::resize_file(folder / "huge_line.md2", std::uintmax_t{200} << 20);  // sparse: no disk used
  // Line 37, which the table copies, takes the rest of the file.
  PutFile(folder / "huge_row.md2", Lines(36));
  fs::resize_file(folder / "huge_row.md2", std::uintmax_t{200} << 20);
  const auto memory_of = [](std::size_t mib) {
    return [mib] {
      const rlimit limit{mib << 20, mib << 20};
      return ::setrlimit(RLIMIT_AS, &limit) == 0 ? std::string() : std::strerror(errno);
    };
  };
  const auto little_memory = memory_of(300);
  std::vector<std::string> from_standard_input = {"sh", "-c", "exec \"$@\" - < huge_row.md2", "sh"};
  for (const std::string& word : CliCommand()) from_standard_input.push_back(word);
  EXPECT_EQ(RunInFaultyProcess(folder.path(), {"huge_row.md2"}, little_memory),
            "1 |  | md2conv-cli: huge_row.md2:38: line 38 is needed, but the file has only 37 "
            "lines\n");
  EXPECT_EQ(RunInFaultyProcess(folder.path(), {}, memory_of(150), false, from_standard_input),
            "1 |  | md2conv-cli: (standard input): cannot convert: out of memory\n");
  EXPECT_EQ(RunInFaultyProcess(folder.path(), {"huge_line.md2"}, little_memory),
            "1 |  | md2conv-cli: huge_line.md2:3: line 3 is needed, but the file has only 1 "
            "line\n");
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"huge_line.md2", "huge_row.md2"}));
#endif
}

// Standard input is read as a file is: a read that fails, and more than a
// file may hold, are reported, and nothing is written.
TEST(Md2convCliFaults, StandardInputThatCannotBeRead) {
  struct Fault {
    const char* script;
    std::string message;
  };
  const Fault faults[] = {
      {"exec \"$@\" - < /", "md2conv-cli: (standard input): cannot read: Is a directory\n"},
      // One byte more than a file may hold; a program without the limit would
      // read an endless input such as /dev/zero until memory runs out.
      {"head -c 268435457 /dev/zero | exec \"$@\" -",
       "md2conv-cli: (standard input): cannot read: the file is larger than 256 MiB, too large "
       "for magic data\n"},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.script);
    TempFolder folder;
    std::vector<std::string> command = {"sh", "-c", fault.script, "sh"};
    for (const std::string& word : CliCommand()) command.push_back(word);
    const ProgramResult result = RunProgram(command, folder.path(), "");
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, fault.message);
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{}));
  }
}

// In a folder where every user may add names (sticky and writable by all,
// as /tmp), another user may put a link under the name of the output, to a
// file that user may not touch: root would write into it. Such a link, in
// the last part of the name or in its folder part, is followed only when it
// is the caller's own or the folder owner's, however the system is set; a
// file with a second name there is not written through. Root runs the
// program; the user nobody puts the symbolic links.
TEST(Md2convCliOutput, AnotherUsersLinkInAStickyFolderIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to put links as a second user";
  enum class Link { kOfNobody, kOfTheCaller, kOfNobodyWhoOwnsTheFolder, kHard };
  struct Case {
    const char* name;
    Link link;
    const char* linked;    // the link's name in the shared folder
    const char* leads_to;  // in the folder of root's own files
    std::vector<std::string> args;
    std::string err;  // with FOLDER for the test's folder
    bool followed;
  };
  const std::string kRefused =
      "\" is a symbolic link that another user made in a folder where every user may add names "
      "(sticky and writable by all); it is not followed\n";
  const Case cases[] = {
      {"another user's link to a file",
       Link::kOfNobody,
       "track.md",
       "secret",
       {"shared/track.md2"},
       "md2conv-cli: shared/track.md: cannot open for writing: \"FOLDER/shared/track.md" + kRefused,
       false},
      {"another user's link to a folder",
       Link::kOfNobody,
       "mods",
       "",
       {"-o", "shared/mods/secret", "shared/track.md2"},
       "md2conv-cli: shared/mods/secret: cannot open for writing: \"FOLDER/shared/mods" + kRefused,
       false},
      {"the caller's own link",
       Link::kOfTheCaller,
       "track.md",
       "secret",
       {"shared/track.md2"},
       "",
       true},
      {"a link of the folder's owner",
       Link::kOfNobodyWhoOwnsTheFolder,
       "track.md",
       "secret",
       {"shared/track.md2"},
       "",
       true},
      {"a second name of a file",
       Link::kHard,
       "track.md",
       "secret",
       {"shared/track.md2"},
       "md2conv-cli: shared/track.md: cannot write: the file has other names (hard links) and lies "
       "in a folder where every user may add names (sticky and writable by all), so any user may "
       "have linked it there; it was left as it was\n",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    ::chmod(folder.path().c_str(), 0755);
    const fs::path shared = folder / "shared";
    const fs::path own = folder / "own";
    fs::create_directory(shared);
    fs::create_directory(own);
    ::chmod(shared.c_str(), 01777);
    ::chmod(own.c_str(), 0700);
    PutFile(own / "secret", "secret\n");
    ::chmod((own / "secret").c_str(), 0600);
    PutFile(shared / "track.md2", Md2());
    const fs::path leads_to = own / c.leads_to;
    const fs::path linked = shared / c.linked;
    if (c.link == Link::kOfNobodyWhoOwnsTheFolder) {
      ASSERT_EQ(::chown(shared.c_str(), testing::kUnprivilegedId, testing::kUnprivilegedId), 0);
    }
    if (c.link == Link::kOfTheCaller) {
      fs::create_symlink(leads_to, linked);
    } else if (c.link == Link::kHard) {
      // As a system without its own guard lets any user link any file.
      fs::create_hard_link(leads_to, linked);
    } else {
      const std::string planted = testing::InChildProcess([&] {
        if (const std::string refused = Unprivileged(); !refused.empty()) return refused;
        std::error_code error;
        fs::create_symlink(leads_to, linked, error);
        return error ? error.message() : std::string("planted");
      });
      ASSERT_EQ(planted, "planted");
    }
    std::vector<std::string> command = CliCommand();
    command.insert(command.end(), c.args.begin(), c.args.end());
    const ProgramResult result = RunProgram(command, folder.path(), "");
    std::string err = c.err;
    if (const std::size_t at = err.find("FOLDER"); at != err.npos) {
      err.replace(at, 6, folder.path().string());
    }
    EXPECT_EQ(result.err, err);
    EXPECT_EQ(result.exit_status, c.followed ? 0 : 1);
    EXPECT_EQ(FileBytes(own / "secret"), c.followed ? Md() : "secret\n");
    EXPECT_EQ(fs::is_symlink(linked), c.link != Link::kHard);
  }
}
#endif  // _WIN32

std::vector<Case> Refusals() {
  return {
      {"InputIsItsOwnDefaultOutput",
       {{"track.md", Md2()}},
       {"track.md"},
       "",
       1,
       Eq(""),
       Eq("md2conv-cli: track.md: the output \"track.md\" is this file itself; nothing was "
          "written\n"),
       {}},
      {"OutputIsTheInputSpelledOtherwise",
       {{"track.md2", Md2()}, Folder("sub")},
       {"-o", "sub/../track.md2", "track.md2"},
       "",
       1,
       Eq(""),
       Eq("md2conv-cli: track.md2: the output \"sub/../track.md2\" is this file itself; "
          "nothing was written\n"),
       {}},
#ifndef _WIN32  // Wine cannot make symbolic links, and Windows only with extra rights
      {"OutputIsALinkToTheInput",
       {{"track.md2", Md2()}, Symlink("link.md", "track.md2")},
       {"-o", "link.md", "track.md2"},
       "",
       1,
       Eq(""),
       Eq("md2conv-cli: track.md2: the output \"link.md\" is this file itself; nothing was "
          "written\n"),
       {}},
#endif
      {"OutputIsAHardLinkToTheInput",
       {{"track.md2", Md2()}, HardLink("hard.md", "track.md2")},
       {"-o", "hard.md", "track.md2"},
       "",
       1,
       Eq(""),
       Eq("md2conv-cli: track.md2: the output \"hard.md\" is this file itself; nothing was "
          "written\n"),
       {}},
      {"OthersStillConverted",
       {{"a.md2", Md2()}, {"b.md", Md2()}},
       {"b.md", "a.md2"},
       "",
       1,
       Eq(""),
       Eq("md2conv-cli: b.md: the output \"b.md\" is this file itself; nothing was written\n"),
       {{"a.md", Md()}}},
  };
}
INSTANTIATE_TEST_SUITE_P(Refuses, Md2convCli, ::testing::ValuesIn(Refusals()), CaseName);

std::vector<Case> Usage() {
  const std::vector<Entry> two = {{"a.md2", Md2()}, {"b.md2", Md2()}};
  return {
      {"NoInput", {}, {}, "", 2, Eq(""), WrongUsage("no INPUT given"), {}},
      {"UnknownOption",
       two,
       {"--frobnicate", "a.md2"},
       "",
       2,
       Eq(""),
       WrongUsage("unknown option --frobnicate"),
       {}},
      {"OutputWithoutValue",
       two,
       {"a.md2", "-o"},
       "",
       2,
       Eq(""),
       WrongUsage("-o needs a value"),
       {}},
      {"OutputWithSeveralInputs",
       two,
       {"-o", "x.md", "a.md2", "b.md2"},
       "",
       2,
       Eq(""),
       WrongUsage("-o/--output is allowed with one INPUT only"),
       {}},
      {"OutputTwice",
       two,
       {"-o", "x.md", "--output", "y.md", "a.md2"},
       "",
       2,
       Eq(""),
       WrongUsage("-o/--output is given more than once"),
       {}},
      {"SeparatorOfTwoCharacters",
       two,
       {"--decimal-separator", "ab", "a.md2"},
       "",
       2,
       Eq(""),
       WrongUsage("--decimal-separator takes one character that is not a digit, sign, blank, \";\" "
                  "or control character"),
       {}},
      {"SeparatorThatIsADigit",
       two,
       {"--decimal-separator=5", "a.md2"},
       "",
       2,
       Eq(""),
       WrongUsage("--decimal-separator takes one character that is not a digit, sign, blank, \";\" "
                  "or control character"),
       {}},
      {"SeparatorWithoutValue",
       two,
       {"a.md2", "--decimal-separator"},
       "",
       2,
       Eq(""),
       WrongUsage("--decimal-separator needs a value"),
       {}},
      {"StandardInputTwice",
       {},
       {"-", "-"},
       Md2(),
       2,
       Eq(""),
       WrongUsage("standard input (-) can be read only once"),
       {}},
      {"Help",
       two,
       {"a.md2", "--help"},
       "",
       0,
       AllOf(StartsWith("Usage: md2conv-cli [OPTIONS] INPUT...\n"), HasSubstr("-o, --output FILE"),
             HasSubstr("-d, --output-folder FOLDER\n"), HasSubstr("md2conv-cli -d "),
             HasSubstr("--decimal-separator C"), HasSubstr("--version"),
             HasSubstr("Examples:\n  md2conv-cli ")),
       Eq(""),
       {}},
      {"Version",
       two,
       {"--version"},
       "",
       0,
       Eq("md2conv-cli " MD2CONV_VERSION "\n" MD2CONV_LICENSE_LINE "\n"),
       Eq(""),
       {}},
      {"ShortVersion",
       two,
       {"a.md2", "-v"},
       "",
       0,
       Eq("md2conv-cli " MD2CONV_VERSION "\n" MD2CONV_LICENSE_LINE "\n"),
       Eq(""),
       {}},
      {"ValueForHelp", two, {"--help=yes"}, "", 2, Eq(""), WrongUsage("--help takes no value"), {}},
  };
}
INSTANTIATE_TEST_SUITE_P(WrongOrInfoUsage, Md2convCli, ::testing::ValuesIn(Usage()), CaseName);

// Batches into another folder (-d): every output there under its usual
// name, the folder and the names checked before anything is written.
#ifdef _WIN32
const std::string kPathSeparator = "\\";
#else
const std::string kPathSeparator = "/";
#endif

std::vector<Case> Batches() {
  const std::string other = WithLine(Md2(), 4, ".5      ; rw");
  const std::string other_md = WithLine(Md(), 4, "151.5       ; rw");
  const std::vector<Entry> inputs = {{"a.md2", Md2()}, {"sub/b.md2", other}, Folder("out")};
  return {
      {"IntoAFolder",
       inputs,
       {"--decimal-separator", ".", "-d", "out", "a.md2", "sub/b.md2"},
       "",
       0,
       Eq(""),
       Eq(""),
       {{"out/a.md", Md()}, {"out/b.md", other_md}}},
      {"IntoAFolderReplacingOutputsThere",
       {{"a.md2", Md2()}, {"sub/b.md2", other}, {"out/a.md", "old\r\n"}, {"out/b.md", "old\r\n"}},
       {"--output-folder=out", "--decimal-separator=.", "a.md2", "sub/b.md2"},
       "",
       0,
       Eq(""),
       Eq(""),
       {{"out/a.md", Md()}, {"out/b.md", other_md}}},
      {"IntoAFolderWrittenRightAfterD",
       inputs,
       {"-dout", "a.md2"},
       "",
       0,
       Eq(""),
       Eq(""),
       {{"out/a.md", Md()}}},
      {"IntoAFolderByItsFullName",
       inputs,
       {"-d", kFolder + kPathSeparator + "out", "a.md2", "sub/b.md2", "--decimal-separator", "."},
       "",
       0,
       Eq(""),
       Eq(""),
       {{"out/a.md", Md()}, {"out/b.md", other_md}}},
      {"StandardInputStillToStandardOutput",
       inputs,
       {"-d", "out", "-", "a.md2"},
       Md2(),
       0,
       Eq(Md()),
       Eq(""),
       {{"out/a.md", Md()}}},
      // One failure changes nothing of the others, nor its own old output.
      {"OneInputThatFailsInTheMiddle",
       {{"a.md2", Md2()},
        {"bad.md2", WithLine(Md2(), 6, kBadLine6)},
        {"c.md2", Md2()},
        {"out/bad.md", "old\r\n"}},
       {"-d", "out", "a.md2", "bad.md2", "c.md2"},
       "",
       1,
       Eq(""),
       Eq(kBadLine6Message),
       {{"out/a.md", Md()}, {"out/c.md", Md()}}},
      {"OneOutputThatCannotBeWritten",
       {{"a.md2", Md2()}, {"b.md2", Md2()}, {"c.md2", Md2()}, Folder("out/b.md")},
       {"-d", "out", "a.md2", "b.md2", "c.md2"},
       "",
       1,
       Eq(""),
       SystemFailure("md2conv-cli: out" + kPathSeparator + "b.md: cannot write: "),
       {{"out/a.md", Md()}, {"out/c.md", Md()}}},
      {"OneInputThatIsMissing",
       {{"a.md2", Md2()}, {"c.md2", Md2()}, {"out/b.md", "old\r\n"}},
       {"-d", "out", "a.md2", "b.md2", "c.md2"},
       "",
       1,
       Eq(""),
       SystemFailure("md2conv-cli: b.md2: cannot open for reading: "),
       {{"out/a.md", Md()}, {"out/c.md", Md()}}},
      // Refused before anything is read or written.
      {"AMissingFolder",
       {{"a.md2", Md2()}, {"b.md2", Md2()}},
       {"-d", "missing", "a.md2", "b.md2"},
       "",
       1,
       Eq(""),
       Eq("md2conv-cli: missing: the output folder does not exist\n"),
       {}},
      {"AFolderThatIsAFile",
       {{"a.md2", Md2()}, {"b.md2", Md2()}, {"out", "a file\r\n"}},
       {"-d", "out", "a.md2", "b.md2"},
       "",
       1,
       Eq(""),
       Eq("md2conv-cli: out: the output folder is not a folder\n"),
       {}},
      {"TwoInputsWithOneOutputName",
       {{"a.md2", Md2()}, {"b.md2", Md2()}, {"sub/a.md2", Md2()}, Folder("out")},
       {"-d", "out", "a.md2", "b.md2", "sub/a.md2"},
       "",
       2,
       Eq(""),
       WrongUsage("\"a.md2\" and \"sub/a.md2\" would both be written to \"out" + kPathSeparator +
                  "a.md\""),
       {}},
      {"TwoInputsWithOneOutputNameByTheirExtensions",
       {{"a.md2", Md2()}, {"a", Md2()}, Folder("out")},
       {"-d", "out", "a", "a.md2"},
       "",
       2,
       Eq(""),
       WrongUsage("\"a\" and \"a.md2\" would both be written to \"out" + kPathSeparator + "a.md\""),
       {}},
      {"OneInputTwice",
       {{"a.md2", Md2()}, Folder("out")},
       {"-d", "out", "a.md2", "a.md2"},
       "",
       2,
       Eq(""),
       WrongUsage("\"a.md2\" and \"a.md2\" would both be written to \"out" + kPathSeparator +
                  "a.md\""),
       {}},
      {"FolderAndOutputTogether",
       inputs,
       {"-d", "out", "-o", "x.md", "a.md2"},
       "",
       2,
       Eq(""),
       WrongUsage("-o/--output and -d/--output-folder cannot be given together"),
       {}},
      {"FolderTwice",
       inputs,
       {"-d", "out", "--output-folder", "out", "a.md2"},
       "",
       2,
       Eq(""),
       WrongUsage("-d/--output-folder is given more than once"),
       {}},
      {"FolderWithoutValue",
       inputs,
       {"a.md2", "-d"},
       "",
       2,
       Eq(""),
       WrongUsage("-d needs a value"),
       {}},
      {"FolderEmpty",
       inputs,
       {"--output-folder=", "a.md2"},
       "",
       2,
       Eq(""),
       WrongUsage("--output-folder needs a folder name"),
       {}},
  };
}
INSTANTIATE_TEST_SUITE_P(Batches, Md2convCli, ::testing::ValuesIn(Batches()), CaseName);

// Wildcards in INPUTs: Windows programs expand them themselves, in name
// order (the order of the messages shows it); elsewhere the shell has done
// it, and a "*" that reaches the program is a name.
std::string BadLineMessage(const std::string& name) {
  return "md2conv-cli: " + name + ":6: \"ab\" is not a number (the value for \"2nd\")\n";
}

std::vector<Case> Wildcards() {
  const std::string bad = WithLine(Md2(), 6, kBadLine6);
#ifdef _WIN32
  return {
      {"StarInOrderOfNames",
       {{"B.md2", bad}, {"a.md2", bad}, {"c.md2", Md2()}, {"d.txt", Md2()}, Folder("e.md2")},
       {"*.md2"},
       "",
       1,
       Eq(""),
       Eq(BadLineMessage("a.md2") + BadLineMessage("B.md2")),  // letter case aside
       {{"c.md", Md()}}},
      {"QuestionMarkIsOneCharacter",
       {{"a.md2", Md2()}, {"bb.md2", Md2()}},
       {"?.md2"},
       "",
       0,
       Eq(""),
       Eq(""),
       {{"a.md", Md()}}},
      {"InAFolderAsTyped",
       {{"in\\x.md2", Md2()}, {"in\\y.md2", bad}},
       {"in\\*.md2"},
       "",
       1,
       Eq(""),
       Eq(BadLineMessage("in\\y.md2")),
       {{"in/x.md", Md()}}},
      {"BesideOtherInputs",
       {{"a.md2", Md2()}, {"b.md2", bad}},
       {"b.md2", "a*"},
       "",
       1,
       Eq(""),
       Eq(BadLineMessage("b.md2")),
       {{"a.md", Md()}}},
      {"MatchingNothingNamesIt",
       {{"track.md2", Md2()}},
       {"*.xyz"},
       "",
       1,
       Eq(""),
       SystemFailure("md2conv-cli: *.xyz: cannot open for reading: "),
       {}},
      {"ALongerExtensionDoesNotMatch",
       {{"track.md2x", Md2()}},
       {"*.md2"},
       "",
       1,
       Eq(""),
       SystemFailure("md2conv-cli: *.md2: cannot open for reading: "),
       {}},
      {"OptionValuesAreNotExpanded",
       {{"track.md2", Md2()}, {"out.md", "old\r\n"}},
       {"-o", "o*.md", "track.md2"},
       "",
       1,
       Eq(""),
       AllOf(StartsWith("md2conv-cli: "), HasSubstr("o*.md")),
       {}},
      {"SlashQuestionMarkIsHelp",
       {},
       {"/?"},
       "",
       0,
       StartsWith("Usage: md2conv-cli [OPTIONS] INPUT...\n"),
       Eq(""),
       {}},
  };
#else
  return {
      {"StarIsAName",
       {{"a.md2", Md2()}},
       {"*.md2"},
       "",
       1,
       Eq(""),
       SystemFailure("md2conv-cli: *.md2: cannot open for reading: "),
       {}},
      {"QuestionMarkIsAName",
       {{"a.md2", Md2()}, {"?.md2", bad}},
       {"?.md2"},
       "",
       1,
       Eq(""),
       Eq(BadLineMessage("?.md2")),
       {}},
  };
#endif
}
INSTANTIATE_TEST_SUITE_P(Wildcards, Md2convCli, ::testing::ValuesIn(Wildcards()), CaseName);

#ifdef _WIN32
std::vector<Case> WindowsNames() {
  return {
      {"Backslashes",
       {{"in\\track.md2", Md2()}, Folder("out")},
       {"-o", "out\\new.md", "in\\track.md2"},
       "",
       0,
       Eq(""),
       Eq(""),
       {{"out/new.md", Md()}}},
      {"BesideAnInputNamedWithBackslashes",
       {{"in\\track.md2", Md2()}, {"in\\track.md", "old\r\n"}},
       {"in\\track.md2"},
       "",
       0,
       Eq(""),
       Eq(""),
       {{"in/track.md", Md()}}},
      {"DriveLetter",
       {{"track.md2", Md2()}, {"out.md", "old\r\n"}},
       {"-o", kFolder + "\\out.md", kFolder + "\\track.md2"},
       "",
       0,
       Eq(""),
       Eq(""),
       {{"out.md", Md()}}},
      {"WinesDriveZ",
       {{"track.md2", Md2()}, {"track.md", "old\r\n"}},
       {kFolderOnZ + "\\track.md2"},
       "",
       0,
       Eq(""),
       Eq(""),
       {{"track.md", Md()}}},
      {"LettersBeyondAscii",
       {{"Strecke-M\u00fcller.md2", Md2()}},
       {"Strecke-M\u00fcller.md2"},
       "",
       0,
       Eq(""),
       Eq(""),
       {{"Strecke-M\u00fcller.md", Md()}}},
      {"ReplacesAnOutputWithLettersBeyondAscii",
       {{"track.md2", Md2()}, {"\u00d8rsted \u0141\u00f3d\u017a \u4e2d.md", "old\r\n"}},
       {"-o", kFolder + "\\\u00d8rsted \u0141\u00f3d\u017a \u4e2d.md", "track.md2"},
       "",
       0,
       Eq(""),
       Eq(""),
       {{"\u00d8rsted \u0141\u00f3d\u017a \u4e2d.md", Md()}}},
      {"MessageNamesTheFileInUtf8",
       {},
       {"Fehlt-M\u00fcller.md2"},
       "",
       1,
       Eq(""),
       SystemFailure("md2conv-cli: Fehlt-M\u00fcller.md2: cannot open for reading: "),
       {}},
      {"OutputIsTheInputInOtherCase",
       {{"track.md2", Md2()}},
       {"-o", "TRACK.MD2", "track.md2"},
       "",
       1,
       Eq(""),
       Eq("md2conv-cli: track.md2: the output \"TRACK.MD2\" is this file itself; nothing was "
          "written\n"),
       {}},
      // A device name opens the device in any folder and with any
      // extension; only the device namespace (\\.\NAME) means the device.
      {"ToTheNulDevice",
       {{"track.md2", Md2()}},
       {"-o", "\\\\.\\NUL", "track.md2"},
       "",
       0,
       Eq(""),
       Eq(""),
       {}},
      {"ToTheNulDeviceByItsFileName",
       {{"track.md2", Md2()}},
       {"-o", "NUL", "track.md2"},
       "",
       1,
       Eq(""),
       Eq("md2conv-cli: NUL: cannot write: \"NUL\" is the name of a Windows device, whatever the "
          "extension; give \\\\.\\NUL for the device itself\n"),
       {}},
      {"ToADeviceNameWithAnExtension",
       {{"track.md2", Md2()}},
       {"-o", "nul.md", "track.md2"},
       "",
       1,
       Eq(""),
       Eq("md2conv-cli: nul.md: cannot write: \"NUL\" is the name of a Windows device, whatever "
          "the extension; give \\\\.\\NUL for the device itself\n"),
       {}},
      {"ToADeviceNameInAFolder",
       {{"track.md2", Md2()}, Folder("out")},
       {"-o", "out\\Aux.txt.md", "track.md2"},
       "",
       1,
       Eq(""),
       Eq("md2conv-cli: out\\Aux.txt.md: cannot write: \"AUX\" is the name of a Windows device, "
          "whatever the extension; give \\\\.\\AUX for the device itself\n"),
       {}},
      {"FromADeviceName",
       {},
       {"aux.md2"},
       "",
       1,
       Eq(""),
       Eq("md2conv-cli: aux.md2: cannot open for reading: \"AUX\" is the name of a Windows device, "
          "whatever the extension; give \\\\.\\AUX for the device itself\n"),
       {}},
      {"NamesThatOnlyLookLikeDevices",
       {{"com10.md2", Md2()}, {"nul2.md2", Md2()}, {"console.md2", Md2()}},
       {"com10.md2", "nul2.md2", "console.md2"},
       "",
       0,
       Eq(""),
       Eq(""),
       {{"com10.md", Md()}, {"nul2.md", Md()}, {"console.md", Md()}}},
      // Windows drops the dots and blanks a name ends in: "track.md2." is
      // the file track.md2, whose output is track.md.
      {"AnInputNameEndingInDotsAndBlanks",
       {{"track.md2", Md2()}},
       {"track.md2.", "track.md2 . "},
       "",
       0,
       Eq(""),
       Eq(""),
       {{"track.md", Md()}}},
  };
}
INSTANTIATE_TEST_SUITE_P(Windows, Md2convCli, ::testing::ValuesIn(WindowsNames()), CaseName);
#endif

// An output known from the start not to be writable is said at once, before
// the input is read: an input that never ends does not hold it back.
// An output with a second name (a hard link) is written where it is: both
// names then hold the conversion.
TEST(Md2convCliOutput, KeepsTheHardLinksOfTheOutput) {
  TempFolder folder;
  PutFile(folder / "track.md2", Md2());
  PutFile(folder / "track.md", "an older conversion\r\n");
  std::filesystem::create_hard_link(folder / "track.md", folder / "linked.md");
  std::vector<std::string> command = CliCommand();
  command.emplace_back("track.md2");
  const ProgramResult result = testing::RunProgram(command, folder.path(), "");
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(FileBytes(folder / "track.md"), FileBytes(testing::Fixture("track.md")));
  EXPECT_EQ(FileBytes(folder / "linked.md"), FileBytes(testing::Fixture("track.md")));
#ifndef _WIN32
  // (The C++ runtime of MinGW counts one link for every file.)
  EXPECT_EQ(std::filesystem::hard_link_count(folder / "track.md"), 2u);
#endif
}

TEST(Md2convCliOutput, ThatCannotBeWrittenIsSaidBeforeTheInputIsRead) {
  TempFolder folder;
  std::vector<std::string> command = CliCommand();
  for (const char* arg : {"-", "-o", "no_such_folder/x.md"}) command.emplace_back(arg);
  testing::ProgramWithOpenInput program(command, folder.path(), Md2());
  const ProgramResult result = program.Wait(60);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(WithLfLineEnds(result.err),
            "md2conv-cli: no_such_folder/x.md: cannot create the file: the folder "
            "\"no_such_folder\" does not exist\n");
  EXPECT_TRUE(FolderSnapshot(folder.path()).empty());
}

#ifdef _WIN32
// Ctrl+C while the input is still being read removes the temporary file and
// ends the program with the status of an interrupted one.
TEST(Md2convCliOutput, CtrlCLeavesNoTemporaryFile) {
  TempFolder folder;
  std::vector<std::string> command = CliCommand();
  for (const char* arg : {"-", "-o", "slow.md"}) command.emplace_back(arg);
  testing::ProgramWithOpenInput program(command, folder.path(), FirstLines(Md2(), 20));
  bool written = false;
  for (int tick = 0; tick < 3000 && !written; ++tick) {
    // Names only: the temporary file is open for none but its writer.
    for (const auto& entry : fs::directory_iterator(folder.path())) {
      const std::string name = entry.path().filename().string();
      written = written || (name.starts_with(".slow.md.") && name.ends_with(".tmp"));
    }
    if (!written) ::Sleep(10);
  }
  ASSERT_TRUE(written) << "no temporary file appeared";
  program.Interrupt();
  const ProgramResult result = program.Wait(60);
  EXPECT_EQ(static_cast<DWORD>(result.exit_status), static_cast<DWORD>(STATUS_CONTROL_C_EXIT));
  EXPECT_TRUE(FolderSnapshot(folder.path()).empty());
}
#endif

}  // namespace
}  // namespace md2conv
