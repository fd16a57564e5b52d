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

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/run_program.h"
#include "documents/test_support.h"
#include "md2conv_version.h"

namespace md2conv {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::EndsWith;
using ::testing::Eq;
using ::testing::HasSubstr;
using ::testing::Matcher;
using ::testing::Not;
using ::testing::StartsWith;
using testing::FileBytes;
using testing::PutFile;
using testing::ProgramResult;
using testing::RunProgram;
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

std::string Lines(int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += "1\r\n";
  return bytes;
}

// What stands in the case's folder before the run.
struct Entry {
  enum Kind { kFile, kFolder, kSymlink, kHardLink };
  std::string name;
  std::string bytes;  // a file's bytes, or the target of a link
  Kind kind = kFile;
};

Entry Folder(std::string name) { return {std::move(name), {}, Entry::kFolder}; }
Entry Symlink(std::string name, std::string target) {
  return {std::move(name), std::move(target), Entry::kSymlink};
}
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

void Create(const fs::path& folder, const Entry& entry) {
  const fs::path path = folder / entry.name;
  fs::create_directories(path.parent_path());
  switch (entry.kind) {
    case Entry::kFile: PutFile(path, entry.bytes); break;
    case Entry::kFolder: fs::create_directory(path); break;
    case Entry::kSymlink: fs::create_symlink(entry.bytes, path); break;
    case Entry::kHardLink: fs::create_hard_link(folder / entry.bytes, path); break;
  }
}

// Every entry below `folder`: a file's bytes, "<folder>", or "-> target".
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).generic_string();
    if (entry.is_symlink()) {
      entries[name] = "-> " + fs::read_symlink(entry.path()).generic_string();
    } else if (entry.is_directory()) {
      entries[name] = "<folder>";
    } else {
      entries[name] = FileBytes(entry.path());
    }
  }
  return entries;
}

// One line on standard error for a failure whose reason comes from the system,
// which words it in its own way.
Matcher<const std::string&> SystemFailure(const std::string& start) {
  return AllOf(StartsWith(start), EndsWith("\n"), Not(HasSubstr("\n\n")));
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

class Md2convCli : public ::testing::TestWithParam<Case> {};

TEST_P(Md2convCli, Runs) {
  const Case& c = GetParam();
  TempFolder folder;
  for (const Entry& entry : c.entries) Create(folder.path(), entry);
  std::map<std::string, std::string> expected = Snapshot(folder.path());
  for (const auto& [name, bytes] : c.written) expected[name] = bytes;

  std::vector<std::string> command = CliCommand();
  command.insert(command.end(), c.args.begin(), c.args.end());
  const ProgramResult result = RunProgram(command, folder.path(), c.input);

  EXPECT_EQ(result.exit_status, c.exit_status);
  EXPECT_THAT(result.out, c.out);
  EXPECT_THAT(result.err, c.err);
  EXPECT_EQ(Snapshot(folder.path()), expected);
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

std::vector<Case> Conversions() {
  return {
      {"BesideTheInput", {{"track.md2", Md2()}}, {"track.md2"}, "", 0, Eq(""), Eq(""),
       {{"track.md", Md()}}},
      {"ReplacesAnExistingOutput",
       {{"track.md2", Md2()}, {"track.md", "old\r\n"}},
       {"track.md2"}, "", 0, Eq(""), Eq(""),
       {{"track.md", Md()}}},
      {"ToTheFileNamedByO",
       {{"track.md2", Md2()}, Folder("out")},
       {"-o", "out/other.md", "track.md2"}, "", 0, Eq(""), Eq(""),
       {{"out/other.md", Md()}}},
      {"ToTheFileNamedByOutputAfterTheInput",
       {{"track.md2", Md2()}},
       {"track.md2", "--output=x.txt"}, "", 0, Eq(""), Eq(""),
       {{"x.txt", Md()}}},
      {"NameWithoutExtensionGetsMd", {{"track", Md2()}}, {"track"}, "", 0, Eq(""), Eq(""),
       {{"track.md", Md()}}},
      {"OnlyTheLastExtensionIsReplaced",
       {{"my.track.md2", Md2()}},
       {"my.track.md2"}, "", 0, Eq(""), Eq(""),
       {{"my.track.md", Md()}}},
      {"EveryInputToItsOwnOutput",
       {{"a.md2", Md2()}, {"b.md2", WithLine(Md2(), 4, ",5      ; rw")}},
       {"a.md2", "--decimal-separator", ",", "b.md2"}, "", 0, Eq(""), Eq(""),
       {{"a.md", Md()}, {"b.md", WithLine(Md(), 4, "151,5       ; rw")}}},
      {"DecimalSeparatorAsGiven",
       {{"frac.md2", WithLine(Md2(), 4, ".5      ; rw")}},
       {"--decimal-separator=.", "frac.md2"}, "", 0, Eq(""), Eq(""),
       {{"frac.md", WithLine(Md(), 4, "151.5       ; rw")}}},
      {"OtherSeparatorIsNotANumber",
       {{"frac.md2", WithLine(Md2(), 4, ",5      ; rw")}},
       {"--decimal-separator", ".", "frac.md2"}, "", 1, Eq(""),
       Eq("md2conv-cli: frac.md2:4: \",5\" is not a number (the value for \"rw\")\n"),
       {}},
      {"StandardInputToStandardOutput", {}, {"-"}, Md2(), 0, Eq(Md()), Eq(""), {}},
      {"StandardInputToAFile", {}, {"-", "-o", "out.md"}, Md2(), 0, Eq(""), Eq(""),
       {{"out.md", Md()}}},
      {"AFileToStandardOutput",
       {{"track.md2", Md2()}},
       {"-o", "-", "track.md2"}, "", 0, Eq(Md()), Eq(""), {}},
      {"StandardInputAmongFiles",
       {{"a.md2", Md2()}},
       {"a.md2", "-"}, Md2(), 0, Eq(Md()), Eq(""),
       {{"a.md", Md()}}},
      {"InputNamedLikeAnOptionAfterDoubleDash",
       {{"-x.md2", Md2()}},
       {"--", "-x.md2"}, "", 0, Eq(""), Eq(""),
       {{"-x.md", Md()}}},
  };
}
INSTANTIATE_TEST_SUITE_P(Converts, Md2convCli, ::testing::ValuesIn(Conversions()), CaseName);

std::vector<Case> Failures() {
  return {
      {"NotANumber", {{"bad.md2", WithLine(Md2(), 6, kBadLine6)}}, {"bad.md2"}, "", 1, Eq(""),
       Eq(kBadLine6Message), {}},
      {"NotANumberKeepsTheExistingOutput",
       {{"bad.md2", WithLine(Md2(), 6, kBadLine6)}, {"bad.md", "old\r\n"}},
       {"bad.md2"}, "", 1, Eq(""), Eq(kBadLine6Message), {}},
      {"NotANumberInAFactorRow",
       {{"bad.md2", WithLine(Md2(), 56, "4;")}},
       {"bad.md2"}, "", 1, Eq(""),
       Eq("md2conv-cli: bad.md2:56: \"4;\" is not a number (the value for \"grip factor ace\")\n"),
       {}},
      {"FileTooShort",
       {{"short.md2", FirstLines(Md2(), 40)}, {"short.md", "old\r\n"}},
       {"short.md2"}, "", 1, Eq(""),
       Eq("md2conv-cli: short.md2:44: line 44 is needed, but the file has only 40 lines\n"), {}},
      {"EmptyFile", {{"empty.md2", ""}}, {"empty.md2"}, "", 1, Eq(""),
       Eq("md2conv-cli: empty.md2:3: line 3 is needed, but the file has only 0 lines\n"), {}},
      {"MoreThan32767Lines",
       {{"huge.md2", Lines(32768)}, {"huge.md", "old\r\n"}},
       {"huge.md2"}, "", 1, Eq(""),
       Eq("md2conv-cli: huge.md2:32768: more than 32,767 lines\n"), {}},
      {"MissingInput", {}, {"missing.md2"}, "", 1, Eq(""),
       SystemFailure("md2conv-cli: missing.md2: cannot open for reading: "), {}},
      {"UnreadableInput", {Folder("folder.md2")}, {"folder.md2"}, "", 1, Eq(""),
       SystemFailure("md2conv-cli: folder.md2: cannot "), {}},
      {"OutputCannotBeWritten",
       {{"track.md2", Md2()}},
       {"-o", "nowhere/track.md", "track.md2"}, "", 1, Eq(""),
       SystemFailure("md2conv-cli: nowhere/track.md: cannot "), {}},
      {"StandardInputNotANumber", {}, {"-"}, WithLine(Md2(), 6, kBadLine6), 1, Eq(""),
       Eq("md2conv-cli: (standard input):6: \"ab\" is not a number (the value for \"2nd\")\n"),
       {}},
      {"OneOfSeveralInputs",
       {{"a.md2", Md2()}, {"bad.md2", WithLine(Md2(), 6, kBadLine6)}, {"c.md2", Md2()}},
       {"a.md2", "bad.md2", "missing.md2", "c.md2"}, "", 1, Eq(""),
       AllOf(StartsWith(kBadLine6Message + "md2conv-cli: missing.md2: cannot open for reading: "),
             EndsWith("\n")),
       {{"a.md", Md()}, {"c.md", Md()}}},
  };
}
INSTANTIATE_TEST_SUITE_P(Fails, Md2convCli, ::testing::ValuesIn(Failures()), CaseName);

std::vector<Case> Refusals() {
  return {
      {"InputIsItsOwnDefaultOutput", {{"track.md", Md2()}}, {"track.md"}, "", 1, Eq(""),
       Eq("md2conv-cli: track.md: the output \"track.md\" is this file itself; nothing was "
          "written\n"),
       {}},
      {"OutputIsTheInputSpelledOtherwise",
       {{"track.md2", Md2()}, Folder("sub")},
       {"-o", "sub/../track.md2", "track.md2"}, "", 1, Eq(""),
       Eq("md2conv-cli: track.md2: the output \"sub/../track.md2\" is this file itself; "
          "nothing was written\n"),
       {}},
      {"OutputIsALinkToTheInput",
       {{"track.md2", Md2()}, Symlink("link.md", "track.md2")},
       {"-o", "link.md", "track.md2"}, "", 1, Eq(""),
       Eq("md2conv-cli: track.md2: the output \"link.md\" is this file itself; nothing was "
          "written\n"),
       {}},
      {"OutputIsAHardLinkToTheInput",
       {{"track.md2", Md2()}, HardLink("hard.md", "track.md2")},
       {"-o", "hard.md", "track.md2"}, "", 1, Eq(""),
       Eq("md2conv-cli: track.md2: the output \"hard.md\" is this file itself; nothing was "
          "written\n"),
       {}},
      {"OthersStillConverted",
       {{"a.md2", Md2()}, {"b.md", Md2()}},
       {"b.md", "a.md2"}, "", 1, Eq(""),
       Eq("md2conv-cli: b.md: the output \"b.md\" is this file itself; nothing was written\n"),
       {{"a.md", Md()}}},
  };
}
INSTANTIATE_TEST_SUITE_P(Refuses, Md2convCli, ::testing::ValuesIn(Refusals()), CaseName);

std::vector<Case> Usage() {
  const std::vector<Entry> two = {{"a.md2", Md2()}, {"b.md2", Md2()}};
  return {
      {"NoInput", {}, {}, "", 2, Eq(""), WrongUsage("no INPUT given"), {}},
      {"UnknownOption", two, {"--frobnicate", "a.md2"}, "", 2, Eq(""),
       WrongUsage("unknown option --frobnicate"), {}},
      {"OutputWithoutValue", two, {"a.md2", "-o"}, "", 2, Eq(""), WrongUsage("-o needs a value"),
       {}},
      {"OutputWithSeveralInputs", two, {"-o", "x.md", "a.md2", "b.md2"}, "", 2, Eq(""),
       WrongUsage("-o/--output is allowed with one INPUT only"), {}},
      {"OutputTwice", two, {"-o", "x.md", "--output", "y.md", "a.md2"}, "", 2, Eq(""),
       WrongUsage("-o/--output is given more than once"), {}},
      {"SeparatorOfTwoCharacters", two, {"--decimal-separator", "ab", "a.md2"}, "", 2, Eq(""),
       WrongUsage(
           "--decimal-separator takes one character that is not a digit, sign or blank"),
       {}},
      {"SeparatorThatIsADigit", two, {"--decimal-separator=5", "a.md2"}, "", 2, Eq(""),
       WrongUsage(
           "--decimal-separator takes one character that is not a digit, sign or blank"),
       {}},
      {"SeparatorWithoutValue", two, {"a.md2", "--decimal-separator"}, "", 2, Eq(""),
       WrongUsage("--decimal-separator needs a value"), {}},
      {"StandardInputTwice", {}, {"-", "-"}, Md2(), 2, Eq(""),
       WrongUsage("standard input (-) can be read only once"), {}},
      {"Help", two, {"a.md2", "--help"}, "", 0,
       AllOf(StartsWith("Usage: md2conv-cli [OPTIONS] INPUT...\n"), HasSubstr("-o, --output FILE"),
             HasSubstr("--decimal-separator C"), HasSubstr("--version"),
             HasSubstr("Example:\n  md2conv-cli ")),
       Eq(""), {}},
      {"Version", two, {"--version"}, "", 0, Eq("md2conv-cli " MD2CONV_VERSION "\n"), Eq(""), {}},
  };
}
INSTANTIATE_TEST_SUITE_P(WrongOrInfoUsage, Md2convCli, ::testing::ValuesIn(Usage()), CaseName);

}  // namespace
}  // namespace md2conv
