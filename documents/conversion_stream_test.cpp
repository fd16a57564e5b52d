// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/conversion_stream.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <thread>
#endif

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "documents/conversion.h"
#include "documents/file_io.h"
#include "documents/text_file.h"
#include "testing/test_support.h"
#ifndef _WIN32
#include "testing/test_process.h"
#endif

namespace md2conv {
namespace {

namespace fs = std::filesystem;
using testing::FileBytes;
using testing::Fixture;
using testing::PutFile;
using testing::TempFolder;
using Strings = std::vector<std::string>;

// What a conversion of a file's bytes gives: the MD bytes, or the failure.
struct Outcome {
  std::string md;       // empty after a failure
  std::string failure;  // Status::ToString(), or empty
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  return out << "failure \"" << outcome.failure << "\", " << outcome.md.size() << " bytes";
}

Outcome Failed(const Status& status) { return {"", status.ToString()}; }

// The file's rows read, converted and written as the window does, each
// step on the whole file.
Outcome ThroughRows(std::string_view md2, char16_t separator) {
  RowList rows;
  if (Status read = ParseTextRows(md2, rows); !read.ok()) return Failed(read);
  RowList md;
  if (Status converted = ConvertMd2ToMd(rows, md, separator); !converted.ok()) {
    return Failed(converted);
  }
  return {FormatTextRows(md), ""};
}

Outcome Streamed(const std::vector<std::string_view>& pieces, char16_t separator) {
  ConversionStream stream(separator);
  std::string md;
  for (std::string_view piece : pieces) stream.Take(piece, md);
  const Status status = stream.Finish(md);
  return status.ok() ? Outcome{md, ""} : Failed(status);
}

// Rows "7" (a number for every field) with the line ends `ends` gives in
// turn, `rows` of them, and `row` put at `position`.
std::string Md2Bytes(int rows, std::vector<std::string_view> ends = {"\r\n"}, int position = -1,
                     std::string_view row = "") {
  std::string bytes;
  for (int i = 0; i < rows; ++i) {
    bytes += i == position ? std::string(row) : "7";
    bytes += ends[static_cast<std::size_t>(i) % ends.size()];
  }
  return bytes;
}

std::string EveryByte() {
  std::string bytes;
  for (int byte = 0; byte < 256; ++byte) {
    if (byte != '\r' && byte != '\n') bytes.push_back(static_cast<char>(byte));
  }
  return bytes;
}

struct Case {
  std::string_view name;
  std::string md2;
  std::string failure;  // the failure expected, or empty
};

// Inputs that end, fail or change line ends around the 94th line, where the
// table ends and the tail begins, and rows the table reads only the start
// of, or not at all.
std::vector<Case> Cases() {
  const std::string fixture = FileBytes(Fixture("track.md2"));
  const std::string high = EveryByte();
  const std::string long_row(100000, 'x');
  return {
      {"empty", "", "3: line 3 is needed, but the file has only 0 lines"},
      {"one line without a line end", "[gp3]", "3: line 3 is needed, but the file has only 1 line"},
      {"40 lines", Md2Bytes(40), "44: line 44 is needed, but the file has only 40 lines"},
      {"84 lines", Md2Bytes(84), ""},
      {"93 lines", Md2Bytes(93), ""},
      {"94 lines", Md2Bytes(94), ""},
      {"94 lines, the last without its end", Md2Bytes(94) + "7", ""},
      {"96 lines, the last without its end", Md2Bytes(95) + "7", ""},
      {"97 lines of lone CRs", Md2Bytes(97, {"\r"}), ""},
      {"97 lines of lone LFs", Md2Bytes(97, {"\n"}), ""},
      {"line ends of every kind", Md2Bytes(100, {"\r\n", "\r", "\n", "\r\n", "\n"}), ""},
      {"empty tail lines", Md2Bytes(94) + "\n\n\r\r\n\r\n\r", ""},
      {"every byte in a copied row and a tail row",
       Md2Bytes(94, {"\r\n"}, 36, high) + high + "\r\n" + high, ""},
      {"long rows never read, read in part, copied",
       Md2Bytes(96, {"\r\n"}, 20, long_row) + long_row, ""},
      {"a long number row", Md2Bytes(96, {"\n"}, 2, "12" + long_row), ""},
      {"a long copied row", Md2Bytes(96, {"\r"}, 64, long_row), ""},
      {"long copied rows, first and last of the table's",
       Md2Bytes(83, {"\r\n"}, 36, long_row) + long_row + "\n" + Md2Bytes(20, {"\r"}), ""},
      {"the file ends in a long copied row", Md2Bytes(64) + long_row,
       "66: line 66 is needed, but the file has only 65 lines"},
      {"a long copied row, then a field that is no number",
       Md2Bytes(54, {"\n"}, 53, long_row) + "x\n" + Md2Bytes(60),
       "55: \"x\" is not a number (the value for \"power factor ace\")"},
      {"a field that is no number, then a long copied row",
       Md2Bytes(36, {"\n"}, 9, "y") + long_row + "\n" + Md2Bytes(60),
       "10: \"y\" is not a number (the value for \"6th\")"},
      {"the fixture", fixture, ""},
      {"the fixture without its last line end", fixture.substr(0, fixture.size() - 2), ""},
      {"a letter in row 5", Md2Bytes(140, {"\r\n"}, 5, "x5"),
       "6: \"x5\" is not a number (the value for \"2nd\")"},
      {"a long field that is no number", Md2Bytes(100, {"\n"}, 55, long_row),
       "56: \"xxx\" is not a number (the value for \"grip factor ace\")"},
      {"the last field that is no number, then the tail", Md2Bytes(200, {"\n"}, 63, ";"),
       "64: \";\" is not a number (the value for \"grip factor rookie\")"},
  };
}

TEST(ConversionStream, GivesTheBytesOfTheRowsConvertedWhole) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    for (char16_t separator : {u'.', u','}) {
      const Outcome expected = ThroughRows(c.md2, separator);
      EXPECT_EQ(expected.failure, c.failure);
      EXPECT_EQ(Streamed({c.md2}, separator), expected);
    }
  }
}

// Every cut into two pieces, and pieces of every size up to 100 bytes.
TEST(ConversionStream, EveryCutGivesTheSameBytes) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const std::string_view md2 = c.md2;
    const Outcome expected = ThroughRows(md2, u'.');
    const std::size_t step = md2.size() > 20000 ? 997 : 1;
    for (std::size_t cut = 0; cut <= md2.size(); cut += step) {
      ASSERT_EQ(Streamed({md2.substr(0, cut), md2.substr(cut)}, u'.'), expected)
          << "cut at " << cut;
    }
    for (std::size_t size = 1; size <= 100 && md2.size() <= 20000; ++size) {
      std::vector<std::string_view> pieces;
      for (std::size_t at = 0; at < md2.size(); at += size) pieces.push_back(md2.substr(at, size));
      ASSERT_EQ(Streamed(pieces, u'.'), expected) << "pieces of " << size;
    }
  }
}

// Three pieces, empty ones included, cut anywhere around the end of the
// table's lines, where the line ends are tricky.
TEST(ConversionStream, EveryCutIntoThreeAroundTheTablesEnd) {
  const std::string md2 = Md2Bytes(93, {"\r"}) + "7\r\r\n\n7\r";
  const std::size_t from = Md2Bytes(80, {"\r"}).size();
  const Outcome expected = ThroughRows(md2, u'.');
  ASSERT_EQ(expected.failure, "");
  for (std::size_t first = from; first <= md2.size(); ++first) {
    for (std::size_t second = first; second <= md2.size(); ++second) {
      const std::string_view all = md2;
      ASSERT_EQ(
          Streamed({all.substr(0, first), all.substr(first, second - first), all.substr(second)},
                   u'.'),
          expected)
          << "cut at " << first << " and " << second;
    }
  }
}

// The count of lines is the reader's check, before the conversion: a file
// past the limit fails for its length even where a field would fail.
TEST(ConversionStream, MoreThan32767LinesFailAtTheFirstLineTooMany) {
  const std::string at_limit = Md2Bytes(RowList::kMaxRows, {"\n"});
  const std::string bad_field = Md2Bytes(RowList::kMaxRows, {"\n"}, 2, "x");
  const Case cases[] = {
      {"32,767 lines", at_limit, ""},
      {"32,768 lines", at_limit + "extra\n", "32768: more than 32,767 lines"},
      {"32,768 lines, the last without its end", at_limit + "e", "32768: more than 32,767 lines"},
      {"32,768 lines, the last empty", at_limit + "\r", "32768: more than 32,767 lines"},
      {"32,767 lines with a bad field", bad_field,
       "3: \"x\" is not a number (the value for \"fw\")"},
      {"32,768 lines with a bad field", bad_field + "\n", "32768: more than 32,767 lines"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome expected = ThroughRows(c.md2, u'.');
    EXPECT_EQ(expected.failure, c.failure);
    const std::string_view md2 = c.md2;
    for (std::size_t size : {md2.size(), std::size_t{1} << 16, std::size_t{3}}) {
      std::vector<std::string_view> pieces;
      for (std::size_t at = 0; at < md2.size(); at += size) pieces.push_back(md2.substr(at, size));
      ASSERT_EQ(Streamed(pieces, u'.'), expected) << "pieces of " << size;
    }
  }
}

// A row the table copies whole goes through as it comes, as tail rows do,
// once the MD rows before it are made: a long one is not gathered first.
TEST(ConversionStream, ACopiedRowGoesThroughAsItComes) {
  ConversionStream stream(u'.');
  std::string md;
  stream.Take(Md2Bytes(36) + "ab", md);
  EXPECT_TRUE(md.ends_with("158       ; 6th\r\nab")) << md;
  stream.Take("c", md);
  EXPECT_TRUE(md.ends_with("\r\nabc")) << md;
  stream.Take("d\r\n", md);
  EXPECT_TRUE(md.ends_with("\r\nabcd\r\n")) << md;
  stream.Take(Md2Bytes(100), md);
  EXPECT_TRUE(stream.Finish(md).ok());
}

// Once a field has failed, the tail is only counted: nothing more is made.
TEST(ConversionStream, AFailedConversionMakesNoMoreBytes) {
  ConversionStream stream(u'.');
  std::string md;
  stream.Take(Md2Bytes(94, {"\r\n"}, 4, "x"), md);
  const std::size_t made = md.size();
  stream.Take(Md2Bytes(1000), md);
  EXPECT_EQ(md.size(), made);
  EXPECT_EQ(stream.Finish(md).ToString(), "5: \"x\" is not a number (the value for \"1st\")");
}

// The files read, converted and written as rows, each step on the whole
// file, as the window does; a failure names the file it is about.
Status ThroughRows(const fs::path& md2_path, const fs::path& md_path, char16_t separator) {
  RowList md2;
  if (Status read = ReadTextRows(md2_path, md2); !read.ok()) return read;
  RowList md;
  if (Status converted = ConvertMd2ToMd(md2, md, separator); !converted.ok()) {
    return converted.WithFile(PathText(md2_path));
  }
  return WriteTextRows(md_path, md);
}

// Lines longer than the reader's chunks, a CR LF that the end of a chunk
// cuts in two, and line ends of every kind.
std::string AcrossChunks() {
  std::string bytes = Md2Bytes(94, {"\r\n", "\n", "\r"});
  bytes += std::string(kFileChunkBytes - bytes.size() - 1, 't') + "\r";
  bytes += "\n" + std::string(3 * kFileChunkBytes, 'u') + "\n\r\n\r";
  return bytes + Md2Bytes(1000, {"\n"});
}

// Runs of lines that end with CR LF, long enough to be written from where
// the reader has them, broken by lone line ends: a CR LF whose CR ends one of
// the reader's chunks, a lone CR that ends one, a lone LF and a line going on
// over a chunk's end in the middle of runs, and a last line without an end.
std::string CrLfRunsAcrossChunks() {
  std::string bytes = Md2Bytes(94);
  // CR LF lines until `size` bytes, the last of them padded to end there.
  const auto run_until = [&bytes](std::size_t size) {
    while (bytes.size() + 64 < size) bytes += "a tail row that ends with CR LF\r\n";
    bytes += std::string(size - bytes.size() - 2, 'p') + "\r\n";
  };
  run_until(kFileChunkBytes + 1);
  run_until(2 * kFileChunkBytes - 1000);
  bytes += "a lone LF\n";
  run_until(3 * kFileChunkBytes - 1);
  bytes += "\r";
  run_until(4 * kFileChunkBytes - 10);
  bytes += std::string(40, 'g') + "\r\n";
  run_until(5 * kFileChunkBytes);
  return bytes + "the last row";
}

TEST(ConvertMd2FileToMdFile, WritesTheBytesOfTheRowsConvertedWhole) {
  const Case cases[] = {
      {"the fixture", FileBytes(Fixture("track.md2")), ""},
      {"lines across the reader's chunks", AcrossChunks(), ""},
      {"runs of CR LF lines across the reader's chunks", CrLfRunsAcrossChunks(), ""},
      {"the most lines", Md2Bytes(RowList::kMaxRows, {"\r"}), ""},
      {"the most lines, all ending with CR LF", Md2Bytes(RowList::kMaxRows), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    PutFile(folder / "in.md2", c.md2);
    PutFile(folder / "out.md", "an older output\r\n");
    ASSERT_TRUE(ThroughRows(folder / "in.md2", folder / "rows.md", u',').ok());
    const Status streamed = ConvertMd2FileToMdFile(folder / "in.md2", folder / "out.md", u',');
    ASSERT_TRUE(streamed.ok()) << streamed.ToString();
    EXPECT_TRUE(FileBytes(folder / "out.md") == FileBytes(folder / "rows.md"));
    EXPECT_EQ(folder.Entries(), (Strings{"in.md2", "out.md", "rows.md"}));
  }
}

// A failure writes nothing: an output already there stays as it was, and no
// file is left beside it. The failure is the one reading, converting and
// writing the rows would meet first, but for an output known from the start
// not to be writable (a missing folder): that is said before the input is
// read, whatever the input holds.
TEST(ConvertMd2FileToMdFile, FailsAsTheRowsWouldAndWritesNothing) {
  const std::string lines = Md2Bytes(RowList::kMaxRows + 1, {"\n"}, 5, "x");
  const Case cases[] = {
      {"a field that is no number", Md2Bytes(140, {"\r\n"}, 5, "x5"),
       "in.md2:6: \"x5\" is not a number (the value for \"2nd\")"},
      {"a file too short", Md2Bytes(40),
       "in.md2:44: line 44 is needed, but the file has only 40 lines"},
      {"32,768 lines, the 6th no number", lines, "in.md2:32768: more than 32,767 lines"},
      {"32,768 lines ending with CR LF", Md2Bytes(RowList::kMaxRows + 1),
       "in.md2:32768: more than 32,767 lines"},
      {"32,767 lines ending with CR LF and a part of one more", Md2Bytes(RowList::kMaxRows) + "7",
       "in.md2:32768: more than 32,767 lines"},
      {"a good file", AcrossChunks(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const fs::path current = fs::current_path();
    fs::current_path(folder.path());
    PutFile("in.md2", c.md2);
    PutFile("out.md", "old\r\n");
    for (const fs::path md : {"out.md", "missing/out.md"}) {
      SCOPED_TRACE(md.string());
      const Status streamed = ConvertMd2FileToMdFile("in.md2", md, u'.');
      if (md == "missing/out.md") {
        EXPECT_EQ(streamed.ToString(),
                  "missing/out.md: cannot create the file: the folder \"missing\" does not exist");
        continue;
      }
      if (c.failure.empty()) {
        EXPECT_TRUE(streamed.ok()) << streamed.ToString();
        continue;
      }
      EXPECT_EQ(streamed.ToString(), ThroughRows("in.md2", md, u'.').ToString());
      EXPECT_EQ(streamed.ToString(), c.failure);
    }
    if (!c.failure.empty()) {
      EXPECT_EQ(FileBytes("out.md"), "old\r\n");
    }
    EXPECT_EQ(folder.Entries(), (Strings{"in.md2", "out.md"}));
    fs::current_path(current);
  }
}

TEST(ConvertMd2FileToMdFile, InputsThatCannotBeReadWriteNothing) {
  TempFolder folder;
  PutFile(folder / "out.md", "old\r\n");
  fs::create_directory(folder / "folder.md2");
  const fs::path huge = folder / "huge.md2";
  PutFile(huge, "");
  fs::resize_file(huge, (std::uintmax_t{256} << 20) + 1);  // sparse: no disk space used
  for (const fs::path& md2 : {folder / "missing.md2", folder / "folder.md2", huge}) {
    SCOPED_TRACE(md2.string());
    for (const fs::path& md : {folder / "out.md", folder / "missing" / "out.md"}) {
      const Status expected = ThroughRows(md2, md, u'.');
      EXPECT_FALSE(expected.ok());
      EXPECT_EQ(ConvertMd2FileToMdFile(md2, md, u'.').ToString(), expected.ToString());
    }
  }
  EXPECT_EQ(FileBytes(folder / "out.md"), "old\r\n");
  EXPECT_EQ(folder.Entries(), (Strings{"folder.md2", "huge.md2", "out.md"}));
}

#ifndef _WIN32
// A pipe that holds a file and then more than a file may hold: the read fails
// part-way, after much of the output went to the temporary file.
TEST(ConvertMd2FileToMdFile, AReadThatFailsPartWayWritesNothing) {
  const testing::OverfullPipe pipe(FileBytes(Fixture("track.md2")), 'x');
  ASSERT_GE(pipe.read_end(), 0);
  TempFolder folder;
  PutFile(folder / "out.md", "old\r\n");
  const Status status = ConvertMd2FileToMdFile(pipe.path(), folder / "out.md", u'.');
  EXPECT_EQ(status.ToString(), pipe.path().string() +
                                   ": cannot read: the file is larger than 256 MiB, too large "
                                   "for magic data");
  EXPECT_EQ(FileBytes(folder / "out.md"), "old\r\n");
  EXPECT_EQ(folder.Entries(), (Strings{"out.md"}));
}

// An output known from the start not to be writable is said before the
// input is read: an input that never ends (a pipe whose writer stays) does
// not hold the answer back. In a child process that an alarm ends, should
// the conversion wait for the input after all.
TEST(ConvertMd2FileToMdFile, AnOutputThatCannotBeWrittenIsSaidBeforeTheInputIsRead) {
  TempFolder folder;
  PutFile(folder / "a file", "x");
  const std::string base = PathText(folder.path());
  struct Case {
    fs::path md;
    std::string failure;
  };
  const Case cases[] = {
      {folder / "missing" / "x.md",
       "cannot create the file: the folder \"" + base + "/missing\" does not exist"},
      {folder / "a file" / "x.md",
       "cannot create the file: \"" + base + "/a file\" is not a folder"},
      {folder / (std::string(256, 'n') + ".md"),
       "cannot create the file: its name is too long for the system"},
      {folder.path(), "cannot write: Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.md);
    const std::string report = testing::InChildProcess([&] {
      int ends[2];
      if (::pipe(ends) != 0) return std::string("no pipe");
      const std::string md2 = FileBytes(Fixture("track.md2"));
      if (::write(ends[1], md2.data(), md2.size()) != static_cast<ssize_t>(md2.size())) {
        return std::string("cannot fill the pipe");
      }
      ::alarm(30);
      return ConvertMd2FileToMdFile(OpenFile{ends[0], "(pipe)"}, c.md, u'.').ToString();
    });
    EXPECT_EQ(report, PathText(c.md) + ": " + c.failure);
  }
  EXPECT_EQ(folder.Entries(), Strings{"a file"});
}

// A write cut short by a limit on the size of files the process may write,
// before the input has been read to its end: when the input fails too, its
// failure is the one reported, as it would come first through the rows.
TEST(ConvertMd2FileToMdFile, AWriteCutShortWritesNothing) {
  const Case cases[] = {
      {"a good file", Md2Bytes(5000),
       "out.md: cannot write: File too large: more than this process may write to a file: its file "
       "size limit (ulimit -f) is 4096 bytes"},
      {"32,768 lines", Md2Bytes(RowList::kMaxRows + 1), "in.md2:32768: more than 32,767 lines"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    PutFile(folder / "in.md2", c.md2);
    PutFile(folder / "out.md", "old\r\n");
    const std::string report = testing::InChildProcess([&] {
      std::signal(SIGXFSZ, SIG_IGN);  // fail the write with EFBIG rather than end the process
      const rlimit limit{4096, 4096};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("cannot set the limit");
      fs::current_path(folder.path());
      return ConvertMd2FileToMdFile("in.md2", "out.md", u'.').ToString();
    });
    EXPECT_EQ(report, c.failure);
    EXPECT_EQ(FileBytes(folder / "out.md"), "old\r\n");
    EXPECT_EQ(folder.Entries(), (Strings{"in.md2", "out.md"}));
  }
}

// Targets that take the bytes as they come: a FIFO, and one of the process's
// own descriptors (here a file open for appending, written where it stands
// as a shell redirection to it would be). They get the bytes only once the
// whole conversion is done, and none when it fails.
TEST(ConvertMd2FileToMdFile, TargetsThatTakeTheBytesAsTheyComeGetNothingFromAFailure) {
  const Case cases[] = {
      {"a good file", AcrossChunks(), ""},
      {"32,768 lines", Md2Bytes(RowList::kMaxRows + 1), "in.md2:32768: more than 32,767 lines"},
  };
  for (const bool fifo : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(fifo ? "a FIFO, " : "an open descriptor, ") + std::string(c.name));
      TempFolder folder;
      PutFile(folder / "in.md2", c.md2);
      PutFile(folder / "run.log", "kept\n");
      const int fd = ::open((folder / "run.log").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      const fs::path target =
          fifo ? folder / "fifo" : fs::path("/proc/self/fd/" + std::to_string(fd));
      std::string got;
      std::thread reader;
      int held = -1;
      if (fifo) {
        // The test holds a writing end of its own until the conversion is
        // over, so the reader sees the end only then, whether or not the
        // conversion wrote.
        ::mkfifo(target.c_str(), 0600);
        const int read_end = ::open(target.c_str(), O_RDONLY | O_NONBLOCK);
        held = ::open(target.c_str(), O_WRONLY);
        ::fcntl(read_end, F_SETFL, 0);
        reader = std::thread([&got, read_end] {
          char buffer[4096];
          for (ssize_t size; (size = ::read(read_end, buffer, sizeof buffer)) > 0;) {
            got.append(buffer, static_cast<std::size_t>(size));
          }
          ::close(read_end);
        });
      }
      EXPECT_TRUE(WrittenAsItComes(target));
      const Status status = ConvertMd2FileToMdFile(folder / "in.md2", target, u'.');
      if (fifo) {
        ::close(held);
        reader.join();
      } else {
        got = FileBytes(folder / "run.log");
      }
      ::close(fd);
      if (c.failure.empty()) {
        EXPECT_TRUE(status.ok()) << status.ToString();
        EXPECT_TRUE(got == (fifo ? "" : "kept\n") + ThroughRows(c.md2, u'.').md);
      } else {
        EXPECT_EQ(status.ToString(), (folder / c.failure).string());
        EXPECT_EQ(got, fifo ? "" : "kept\n");
      }
    }
  }
}
#endif  // _WIN32

}  // namespace
}  // namespace md2conv
