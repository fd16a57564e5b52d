#include "documents/text_file.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#endif

#include <algorithm>
#include <random>
#include <thread>

#include "documents/code_page.h"
#include "documents/conversion.h"
#include "testing/test_support.h"
#ifndef _WIN32
#include "testing/test_process.h"
#endif

namespace md2conv {
namespace {

namespace fs = std::filesystem;
using testing::FileBytes;
using testing::PutFile;
using testing::Rows;
using testing::TempFolder;
using testing::Texts;
using Strings = std::vector<std::string>;
#ifndef _WIN32
using testing::BecomeUnprivileged;
using testing::InChildProcess;
#endif

// The system's words for the failures these tests bring about.
#ifdef _WIN32
std::string WindowsMessage(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring wide(buffer, length);
  ::LocalFree(buffer);
  while (!wide.empty() &&
         std::wstring_view(L"\r\n .").find(wide.back()) != std::wstring_view::npos) {
    wide.pop_back();
  }
  std::string text(
      static_cast<std::size_t>(::WideCharToMultiByte(
          CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr)),
      '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(),
                        static_cast<int>(text.size()), nullptr, nullptr);
  return text;
}
std::string NoSuchFile() { return WindowsMessage(ERROR_FILE_NOT_FOUND); }
std::string NoSuchFolder() { return WindowsMessage(ERROR_PATH_NOT_FOUND); }
#else
std::string NoSuchFile() { return "No such file or directory"; }
std::string NoSuchFolder() { return "No such file or directory"; }
#endif

TEST(ParseTextRows, LineEnds) {
  struct Case {
    std::string_view bytes;
    Strings rows;
  };
  const Case cases[] = {
      {"", {}},
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\nb\n", {"a", "", "b"}},
      {"a\r\rb\r", {"a", "", "b"}},
      {"a\r\n\n\rb", {"a", "", "", "b"}},
      {"\r\n", {""}},
      {"\n\r", {"", ""}},
      {"  x ; y  \r\n", {"  x ; y  "}},
      {"tab\there\r\n", {"tab\there"}},
      // Lines are decoded through one buffer: a high byte after a plain
      // line, then a shorter line.
      {"a longer line\r\n\x80\xE9\r\nab\r\n", {"a longer line", "\xE2\x82\xAC\xC3\xA9", "ab"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    RowList rows;
    ASSERT_TRUE(ParseTextRows(c.bytes, rows).ok());
    EXPECT_EQ(Texts(rows), c.rows);
  }
}

TEST(ParseTextRows, AppendsAfterRowsAlreadyThere) {
  RowList rows = Rows({u"kept"});
  ASSERT_TRUE(ParseTextRows("new\r\n", rows).ok());
  EXPECT_EQ(Texts(rows), (Strings{"kept", "new"}));
}

TEST(ParseTextRows, FailsPast32767Lines) {
  std::string bytes;
  for (int i = 0; i < RowList::kMaxRows; ++i) bytes += "r\r\n";
  RowList rows;
  EXPECT_TRUE(ParseTextRows(bytes, rows).ok());
  EXPECT_EQ(rows.Count(), 32767);

  bytes += "extra\r\n";
  RowList too_many;
  const Status status = ParseTextRows(bytes, too_many);
  EXPECT_FALSE(status.ok());
  EXPECT_EQ(status.line(), 32768);
  EXPECT_EQ(status.reason(), "more than 32,767 lines");
}

// The rows and the outcome of parsing `pieces` one after another.
struct Parsed {
  Strings rows;
  bool ok;
  int line;
  bool operator==(const Parsed&) const = default;
};

Parsed ParseInPieces(const std::vector<std::string_view>& pieces) {
  RowList rows;
  TextRowParser parser(rows);
  for (std::string_view piece : pieces) parser.Take(piece);
  const Status status = parser.Finish();
  return {Texts(rows), status.ok(), status.line()};
}

// Line ends on both sides of every cut, bytes that differ from CR or LF in
// one bit, and lines longer than the eight bytes the line-end search takes at
// once.
TEST(TextRowParser, EveryCutGivesTheRowsOfTheWholeInput) {
  struct Case {
    std::string_view bytes;
    Strings rows;
  };
  const Case cases[] = {
      {"", {}},
      {"\r", {""}},
      {"\n", {""}},
      {"\r\n", {""}},
      {"\n\r", {"", ""}},
      {"\r\r\n\n", {"", "", ""}},
      {"a\r", {"a"}},
      {"a\rb", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\n\nb", {"a", "", "b"}},
      {"no line end", {"no line end"}},
      {"0123456789abcdef\r\n0123456\r89abcdef\n\r",
       {"0123456789abcdef", "0123456", "89abcdef", ""}},
      {"\t\x0B\x0C\x0E\x1A\x8A\x8D\xFF\r\n\x0D\x0A\x8D\x8A",
       {"\t\x0B\x0C\x0E\x1A\xC5\xA0\xC2\x8D\xC3\xBF", "", "\xC2\x8D\xC5\xA0"}},
      {"\x80\xE9\r\nASCII after high bytes\r", {"\xE2\x82\xAC\xC3\xA9", "ASCII after high bytes"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const Parsed whole = ParseInPieces({c.bytes});
    EXPECT_EQ(whole, (Parsed{c.rows, true, 0}));
    // Every way of cutting the input into three pieces, empty pieces included.
    for (std::size_t first = 0; first <= c.bytes.size(); ++first) {
      for (std::size_t second = first; second <= c.bytes.size(); ++second) {
        const std::vector<std::string_view> pieces = {c.bytes.substr(0, first),
                                                      c.bytes.substr(first, second - first),
                                                      c.bytes.substr(second)};
        ASSERT_EQ(ParseInPieces(pieces), whole) << "cut at " << first << " and " << second;
      }
    }
  }
}

// Pieces of every size from one byte up, on inputs at and past the limit.
TEST(TextRowParser, PiecesOfAnySizeGiveTheRowsOfTheWholeInput) {
  std::string mixed;
  for (int i = 0; i < 40; ++i) {
    mixed += std::string(static_cast<std::size_t>(i % 11), static_cast<char>('a' + i % 26));
    mixed += i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\r" : "\n";
  }
  std::string at_limit;
  for (int i = 0; i < RowList::kMaxRows; ++i) at_limit += "r\r\n";
  const std::string past_limit = at_limit + "extra\r\n" + "more\r\n";
  const std::string past_limit_cut = at_limit + "extra";
  struct Case {
    std::string_view name;
    const std::string& bytes;
    std::size_t rows;
    int failed_line;
    std::size_t largest_piece;
  };
  const Case cases[] = {
      // 39, not 40: a CR that ends a line and the LF of an empty line after
      // it are one line end, CR LF.
      {"mixed", mixed, 39, 0, mixed.size()},
      {"32,767 lines", at_limit, 32767, 0, 9},
      {"32,768 lines", past_limit, 32767, 32768, 9},
      {"32,768 lines, the last without its end", past_limit_cut, 32767, 32768, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Parsed whole = ParseInPieces({c.bytes});
    EXPECT_EQ(whole.rows.size(), c.rows);
    EXPECT_EQ(whole.ok, c.failed_line == 0);
    EXPECT_EQ(whole.line, c.failed_line);
    for (std::size_t size = 1; size <= c.largest_piece; ++size) {
      std::vector<std::string_view> pieces;
      for (std::size_t at = 0; at < c.bytes.size(); at += size) {
        pieces.push_back(std::string_view(c.bytes).substr(at, size));
      }
      ASSERT_EQ(ParseInPieces(pieces), whole) << "pieces of " << size;
    }
  }
}

TEST(TextRowParser, UndoRemovesOnlyTheRowsItAppended) {
  RowList rows = Rows({u"kept"});
  TextRowParser parser(rows);
  parser.Take("new\r\nrows\r\npart");
  EXPECT_EQ(Texts(rows), (Strings{"kept", "new", "rows"}));
  parser.Undo();
  EXPECT_EQ(Texts(rows), (Strings{"kept"}));
}

TEST(FormatTextRows, EveryRowEndsWithCrLf) {
  EXPECT_EQ(FormatTextRows(RowList()), "");
  EXPECT_EQ(FormatTextRows(Rows({u"[gp3 magic file]", u""})), "[gp3 magic file]\r\n\r\n");
  EXPECT_EQ(FormatTextRows(Rows({u"\u20AC \u00E9", u"\u4E2D"})), "\x80 \xE9\r\n?\r\n");
}

// The bytes of `rows` made another way than the writer does: each row on its
// own, then CR LF.
std::string ExpectedBytes(const RowList& rows) {
  std::string bytes;
  for (int p = 0; p < rows.Count(); ++p) bytes += EncodeWindows1252(*rows.RowAt(p)) + "\r\n";
  return bytes;
}

// Rows larger than the writer's buffer, and rows whose line end the end of a
// buffer cuts in two.
RowList RowsAcrossPieces() {
  std::u16string mixed;
  for (int i = 0; i < 100000; ++i) mixed += u"x\u00E9\u20AC\u4E2D"[i % 4];
  RowList rows;
  rows.Append(std::u16string(TextRowEncoder::kPieceBytes - 2, u'a'));  // fills one buffer exactly
  rows.Append(std::u16string(TextRowEncoder::kPieceBytes - 1, u'b'));  // its LF starts the next
  rows.Append(mixed);
  rows.Append(u"");
  rows.Append(u"last");
  return rows;
}

TEST(TextRowEncoder, PiecesOfAnySizeMakeTheBytesOfTheRows) {
  const RowList rows = Rows({u"[gp3 magic file]", u"", u"\u00E9\u20AC\u4E2D", u"0123456789"});
  const std::string expected = ExpectedBytes(rows);
  for (std::size_t size = 1; size <= expected.size() + 1; ++size) {
    SCOPED_TRACE(size);
    TextRowEncoder encoder(rows, size);
    std::string bytes;
    for (std::string_view piece = encoder.Next(); !piece.empty(); piece = encoder.Next()) {
      ASSERT_LE(piece.size(), size);
      bytes += piece;
    }
    EXPECT_EQ(bytes, expected);
    EXPECT_TRUE(encoder.Next().empty());
  }
  EXPECT_TRUE(TextRowEncoder(RowList()).Next().empty());
}

TEST(TextFile, RowsLargerThanTheWritersBufferAreWrittenWhole) {
  TempFolder folder;
  const RowList rows = RowsAcrossPieces();
  const std::string expected = ExpectedBytes(rows);
  ASSERT_TRUE(WriteTextRows(folder / "large.md", rows).ok());
  EXPECT_TRUE(FileBytes(folder / "large.md") == expected);
  EXPECT_TRUE(FormatTextRows(rows) == expected);
}

// The reader takes a file in chunks of 64 KiB: lines and line ends that the
// chunks cut read as if the file came in one piece.
TEST(TextFile, LinesThatTheReadersChunksCutReadWhole) {
  constexpr std::size_t kChunk = std::size_t{1} << 16;
  std::string bytes = std::string(kChunk - 1, 'a') + "\r";  // the CR ends the first chunk,
  bytes += "\n";                                            // its LF starts the second
  bytes += std::string(kChunk - 2, 'b') + "\r";             // a lone CR ends the second
  bytes += std::string(3 * kChunk, 'c') + "\r\n\r";         // a line over three chunks
  TempFolder folder;
  PutFile(folder / "chunks.md2", bytes);
  RowList rows = Rows({u"kept"});
  ASSERT_TRUE(ReadTextRows(folder / "chunks.md2", rows).ok());
  ASSERT_EQ(rows.Count(), 5);
  EXPECT_EQ(*rows.RowAt(0), u"kept");
  EXPECT_EQ(*rows.RowAt(1), std::u16string(kChunk - 1, u'a'));
  EXPECT_EQ(*rows.RowAt(2), std::u16string(kChunk - 2, u'b'));
  EXPECT_EQ(*rows.RowAt(3), std::u16string(3 * kChunk, u'c'));
  EXPECT_EQ(*rows.RowAt(4), u"");
}

TEST(TextFile, WritesAndReadsBackTheSameRows) {
  TempFolder folder;
  const RowList rows = Rows({u"[gp3 magic file]", u"", u"  spaced  ", u"\u00E9\u0081\u2122"});
  ASSERT_TRUE(WriteTextRows(folder / "out.md", rows).ok());
  EXPECT_EQ(FileBytes(folder / "out.md"),
            "[gp3 magic file]\r\n\r\n  spaced  \r\n\xE9\x81\x99\r\n");
  RowList back;
  ASSERT_TRUE(ReadTextRows(folder / "out.md", back).ok());
  EXPECT_EQ(back, rows);
}

TEST(TextFile, EmptyFileAndEmptyList) {
  TempFolder folder;
  PutFile(folder / "empty.md2", "");
  RowList rows;
  ASSERT_TRUE(ReadTextRows(folder / "empty.md2", rows).ok());
  EXPECT_EQ(rows.Count(), 0);

  PutFile(folder / "old.md", "old content\r\n");
  ASSERT_TRUE(WriteTextRows(folder / "old.md", RowList()).ok());
  EXPECT_EQ(FileBytes(folder / "old.md"), "");
}

TEST(TextFile, ReplacesAnExistingFile) {
  TempFolder folder;
  const fs::path target = folder / "track.md";
  PutFile(target, "a much longer old content that must go entirely\r\n");
  ASSERT_TRUE(WriteTextRows(target, Rows({u"new"})).ok());
  EXPECT_EQ(FileBytes(target), "new\r\n");
  EXPECT_EQ(folder.Entries(), (Strings{"track.md"}));
}

TEST(TextFile, NamesWithLettersBeyondAscii) {
  TempFolder folder;
  const fs::path target = folder.path() / u8"Strecke-M\u00FCller.md";
  PutFile(target, "old\r\n");
  ASSERT_TRUE(WriteTextRows(target, Rows({u"[gp3 magic file]"})).ok());
  RowList rows;
  ASSERT_TRUE(ReadTextRows(target, rows).ok());
  EXPECT_EQ(Texts(rows), (Strings{"[gp3 magic file]"}));
  EXPECT_EQ(folder.Entries(), (Strings{"Strecke-M\xC3\xBCller.md"}));

  // A failure names the file in UTF-8.
  const Status status = ReadTextRows(folder.path() / u8"\u00C5land-\u0141\u00F3d\u017A.md2", rows);
  EXPECT_FALSE(status.ok());
  const std::string separator = PathText(fs::path("/").make_preferred());
  EXPECT_EQ(status.file(),
            PathText(folder.path()) + separator + "\xC3\x85land-\xC5\x81\xC3\xB3" "d\xC5\xBA.md2");
}

#ifdef _WIN32
TEST(TextFile, AReadOnlyFileIsNotReplaced) {
  TempFolder folder;
  const fs::path target = folder / "track.md";
  PutFile(target, "old\r\n");
  ASSERT_TRUE(::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
  const Status status = WriteTextRows(target, Rows({u"new"}));
  ::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_FALSE(status.ok());
  EXPECT_EQ(status.reason(), "cannot replace the file: " + WindowsMessage(ERROR_ACCESS_DENIED));
  EXPECT_EQ(FileBytes(target), "old\r\n");
  EXPECT_EQ(folder.Entries(), (Strings{"track.md"}));
}

TEST(TextFile, SystemMessagesReadAsText) {
  for (const std::string& message : {NoSuchFile(), NoSuchFolder()}) {
    SCOPED_TRACE(message);
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos);
    EXPECT_NE(message.back(), '.');
  }
}
#else
TEST(TextFile, ReplacingKeepsTheFilesPermissions) {
  TempFolder folder;
  const fs::path target = folder / "track.md";
  PutFile(target, "old\r\n");
  ::chmod(target.c_str(), 0640);
  ASSERT_TRUE(WriteTextRows(target, Rows({u"new"})).ok());
  EXPECT_EQ(FileBytes(target), "new\r\n");
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(TextFile, ANewFileGetsTheUsualPermissions) {
  TempFolder folder;
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(WriteTextRows(folder / "new.md", Rows({u"x"})).ok());
  ::umask(mask);
  struct stat info {};
  ASSERT_EQ(::stat((folder / "new.md").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
}

TEST(TextFile, WritingThroughASymbolicLinkReplacesItsTarget) {
  TempFolder folder;
  fs::create_directory(folder / "real");
  PutFile(folder / "real" / "track.md", "old\r\n");
  fs::create_symlink("real/track.md", folder / "link.md");
  ASSERT_TRUE(WriteTextRows(folder / "link.md", Rows({u"new"})).ok());
  EXPECT_TRUE(fs::is_symlink(folder / "link.md"));
  EXPECT_EQ(FileBytes(folder / "real" / "track.md"), "new\r\n");
  EXPECT_EQ(folder.Entries(), (Strings{"link.md", "real"}));

  // A link whose target does not exist yet creates that target.
  fs::create_symlink("real/fresh.md", folder / "dangling.md");
  ASSERT_TRUE(WriteTextRows(folder / "dangling.md", Rows({u"fresh"})).ok());
  EXPECT_TRUE(fs::is_symlink(folder / "dangling.md"));
  EXPECT_EQ(FileBytes(folder / "real" / "fresh.md"), "fresh\r\n");

  // Links that lead round in a circle name no file; both stay links.
  fs::create_symlink("loop-b.md", folder / "loop-a.md");
  fs::create_symlink("loop-a.md", folder / "loop-b.md");
  const Status loop = WriteTextRows(folder / "loop-a.md", Rows({u"lost"}));
  EXPECT_EQ(loop.reason(), "cannot open for writing: Too many levels of symbolic links");
  EXPECT_TRUE(fs::is_symlink(folder / "loop-a.md"));
  EXPECT_TRUE(fs::is_symlink(folder / "loop-b.md"));
  EXPECT_EQ(folder.Entries(),
            (Strings{"dangling.md", "link.md", "loop-a.md", "loop-b.md", "real"}));
}
#endif  // _WIN32

TEST(TextFile, ReadFailuresNameTheFileAndTheReason) {
  TempFolder folder;
  fs::create_directory(folder / "a folder");
  struct Case {
    fs::path path;
    std::string reason;
  };
  std::vector<Case> cases = {
      {folder / "missing.md2", "cannot open for reading: " + NoSuchFile()},
      {folder / "a folder", "cannot read: Is a directory"},
      {folder / "missing" / "x.md2", "cannot open for reading: " + NoSuchFolder()},
  };
#ifndef _WIN32
  PutFile(folder / "a file", "x");
  cases.push_back({folder / "a file" / "x.md2", "cannot open for reading: Not a directory"});
  // A file that opens but cannot be read: the start of the process's own
  // memory, which is never mapped.
  if (fs::exists("/proc/self/mem")) {
    cases.push_back({"/proc/self/mem", "cannot read: Input/output error"});
  }
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    RowList rows = Rows({u"as the caller left it"});
    const Status status = ReadTextRows(c.path, rows);
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(status.file(), c.path.string());
    EXPECT_EQ(status.reason(), c.reason);
    EXPECT_EQ(status.ToString(), c.path.string() + ": " + c.reason);
    EXPECT_EQ(Texts(rows), (Strings{"as the caller left it"}));
  }
}

TEST(TextFile, ATooLongFileFailsWithItsFileAndLine) {
  TempFolder folder;
  std::string bytes;
  for (int i = 0; i <= RowList::kMaxRows; ++i) bytes += "r\r\n";
  PutFile(folder / "long.md2", bytes);
  RowList rows;
  const Status status = ReadTextRows(folder / "long.md2", rows);
  EXPECT_EQ(status.ToString(), (folder / "long.md2").string() + ":32768: more than 32,767 lines");
  EXPECT_EQ(rows.Count(), RowList::kMaxRows);  // the lines before the failure stay
}

#ifndef _WIN32
// Permissions do not stop root, so the read is made by an unprivileged user.
TEST(TextFile, AnUnreadableFileAppendsNothing) {
  TempFolder folder;
  ::chmod(folder.path().c_str(), 0755);
  const fs::path file = folder / "locked.md2";
  PutFile(file, "45      ; fw\r\n");
  ::chmod(file.c_str(), 0);
  const std::string report = InChildProcess([&] {
    if (const std::string refused = BecomeUnprivileged(); !refused.empty()) return "skip: " + refused;
    RowList rows = Rows({u"as the caller left it"});
    const Status status = ReadTextRows(file, rows);
    return status.ToString() + " | " + Texts(rows).at(0) + " | " + std::to_string(rows.Count());
  });
  if (report.rfind("skip: ", 0) == 0) GTEST_SKIP() << report;
  EXPECT_EQ(report, file.string() +
                        ": cannot open for reading: Permission denied | as the caller left it | 1");
}
#endif  // _WIN32

#ifndef _WIN32
// A read that fails after many lines: a pipe, which has no size to check
// first, holding a line and then more line ends than a file may have bytes.
// The rows read before the failure are removed again, and the size, not the
// count of lines, is the reason, as for the same bytes read in one piece.
TEST(TextFile, AReadThatFailsPartWayAppendsNothing) {
  constexpr std::size_t kMostBytes = std::size_t{256} << 20;
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  std::thread writer([&] {
    std::size_t written = 0;
    const std::string first = "first line\r\n";
    const std::string more(std::size_t{1} << 16, '\n');
    while (written <= kMostBytes) {
      const std::string& block = written == 0 ? first : more;
      const std::size_t size = std::min(block.size(), kMostBytes + 1 - written);
      const ssize_t done = ::write(ends[1], block.data(), size);
      if (done <= 0) break;
      written += static_cast<std::size_t>(done);
    }
    ::close(ends[1]);
  });
  const fs::path pipe = "/proc/self/fd/" + std::to_string(ends[0]);
  RowList rows = Rows({u"as the caller left it"});
  const Status status = ReadTextRows(pipe, rows);
  writer.join();
  ::close(ends[0]);
  EXPECT_EQ(status.ToString(), pipe.string() +
                                   ": cannot read: the file is larger than 256 MiB, too large "
                                   "for magic data");
  EXPECT_EQ(Texts(rows), (Strings{"as the caller left it"}));
}
#endif  // _WIN32

// Any bytes are text: garbage reads, writes back unchanged, and stops the
// conversion at its first number field with a reason that shows the bytes
// without sending them to the terminal.
TEST(TextFile, BinaryGarbageReadsAndStopsTheConversionWithItsReason) {
  TempFolder folder;
  std::string garbage;
  for (int byte = 0; byte < 256; ++byte) {
    if (byte != '\r' && byte != '\n') garbage.push_back(static_cast<char>(byte));
  }
  garbage += "\r\n\x1B[2J\x07\r\n\x01\x02\x1B\xFF\xFE\r\n";
  std::mt19937 random(7);
  for (int i = 0; i < 4096; ++i) garbage.push_back(static_cast<char>(random() & 0xFF));
  PutFile(folder / "garbage.md2", garbage);

  RowList md2;
  ASSERT_TRUE(ReadTextRows(folder / "garbage.md2", md2).ok());
  EXPECT_EQ(*md2.RowAt(1), u"\x1B[2J\x07");
  ASSERT_TRUE(WriteTextRows(folder / "copy.md2", md2).ok());
  RowList back;
  ASSERT_TRUE(ReadTextRows(folder / "copy.md2", back).ok());
  EXPECT_EQ(back, md2);

  RowList md;
  const Status status = ConvertMd2ToMd(md2, md, u'.');
  EXPECT_EQ(status.line(), 3);
  EXPECT_EQ(status.reason(), "\"\\x01\\x02\" is not a number (the value for \"fw\")");
  EXPECT_EQ(Texts(md), (Strings{"[gp3 magic file]", ""}));
}

TEST(TextFile, OneLineOf50MegabytesIsOneRow) {
  TempFolder folder;
  std::string line(50 << 20, 'x');
  PutFile(folder / "one line.md2", line);
  RowList md2;
  ASSERT_TRUE(ReadTextRows(folder / "one line.md2", md2).ok());
  ASSERT_EQ(md2.Count(), 1);
  EXPECT_EQ(md2.RowAt(0)->size(), line.size());

  RowList md;
  const Status status = ConvertMd2ToMd(md2, md, u'.');
  EXPECT_EQ(status.ToString(), "3: line 3 is needed, but the file has only 1 line");
  EXPECT_EQ(md.Count(), 2);

  ASSERT_TRUE(WriteTextRows(folder / "one line.md", md2).ok());
  line += "\r\n";
  EXPECT_TRUE(FileBytes(folder / "one line.md") == line);  // no 50 MB dump on failure
}

TEST(TextFile, FilesLargerThan256MegabytesAreRefused) {
  TempFolder folder;
  const fs::path huge = folder / "huge.md2";
  PutFile(huge, "");
  fs::resize_file(huge, (std::uintmax_t{256} << 20) + 1);  // sparse: no disk space used
  std::vector<std::pair<fs::path, std::string>> cases = {{huge, PathText(huge)}};
#ifndef _WIN32
  // A device that never ends is cut off at the same size.
  if (fs::exists("/dev/zero")) cases.emplace_back("/dev/zero", "/dev/zero");
#endif
  for (const auto& [path, name] : cases) {
    SCOPED_TRACE(name);
    RowList rows = testing::Rows({u"kept"});
    const Status status = ReadTextRows(path, rows);
    EXPECT_EQ(status.ToString(),
              name + ": cannot read: the file is larger than 256 MiB, too large for magic data");
    EXPECT_EQ(Texts(rows), (Strings{"kept"}));
  }
}

TEST(TextFile, WriteFailuresLeaveTheFolderAsItWas) {
  TempFolder folder;
  fs::create_directory(folder / "a folder");
  PutFile(folder / "a folder" / "inside", "x");
  struct Case {
    fs::path path;
    std::string reason;
  };
  std::vector<Case> cases = {
      {folder / "missing" / "x.md", "cannot create a file beside it: " + NoSuchFolder()},
      {folder / "a folder", "cannot write: Is a directory"},
  };
#ifndef _WIN32
  cases.push_back({folder / "a folder" / "inside" / "x.md",
                   "cannot create a file beside it: Not a directory"});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const Status status = WriteTextRows(c.path, Rows({u"row"}));
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(status.reason(), c.reason);
    EXPECT_EQ(status.file(), c.path.string());
  }
  EXPECT_EQ(folder.Entries(), (Strings{"a folder"}));
  EXPECT_EQ(FileBytes(folder / "a folder" / "inside"), "x");
}

#ifndef _WIN32
// Permissions do not stop root, so the write is made by an unprivileged user.
TEST(TextFile, AReadOnlyFolderKeepsItsFile) {
  TempFolder folder;
  PutFile(folder / "track.md", "old\r\n");
  ::chmod(folder.path().c_str(), 0555);
  const std::string report = InChildProcess([&] {
    if (const std::string refused = BecomeUnprivileged(); !refused.empty()) return "skip: " + refused;
    return WriteTextRows(folder / "track.md", Rows({u"new"})).reason();
  });
  ::chmod(folder.path().c_str(), 0755);
  if (report.rfind("skip: ", 0) == 0) GTEST_SKIP() << report;
  EXPECT_EQ(report, "cannot create a file beside it: Permission denied");
  EXPECT_EQ(FileBytes(folder / "track.md"), "old\r\n");
  EXPECT_EQ(folder.Entries(), (Strings{"track.md"}));
}

// A file the user may not write is not replaced, even where the folder would
// let a new file be renamed over it.
TEST(TextFile, AFileTheUserMayNotWriteIsKept) {
  struct Case {
    const char* name;
    bool owned_by_the_user;
    mode_t mode;
  };
  const Case cases[] = {
      {"the user's own file, made read-only", true, 0444},
      {"another user's file", false, 0644},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const fs::path target = folder / "track.md";
    PutFile(target, "old\r\n");
    ::chmod(target.c_str(), c.mode);
    if (c.owned_by_the_user && ::geteuid() == 0) {
      ASSERT_EQ(::chown(target.c_str(), testing::kUnprivilegedId, testing::kUnprivilegedId), 0);
    }
    ::chmod(folder.path().c_str(), 0777);
    const std::string report = InChildProcess([&] {
      if (const std::string refused = BecomeUnprivileged(); !refused.empty()) {
        return "skip: " + refused;
      }
      return WriteTextRows(target, Rows({u"new"})).reason();
    });
    ::chmod(folder.path().c_str(), 0755);
    if (report.rfind("skip: ", 0) == 0) GTEST_SKIP() << report;
    if (!c.owned_by_the_user && ::geteuid() != 0) continue;  // no other user's file to be had
    EXPECT_EQ(report, "cannot open for writing: Permission denied");
    EXPECT_EQ(FileBytes(target), "old\r\n");
    EXPECT_EQ(folder.Entries(), (Strings{"track.md"}));
  }
}

// Rows enough to need several blocks of a file system.
RowList ManyRows() {
  RowList rows;
  for (int i = 0; i < 2000; ++i) rows.Append(u"16384     ; unused");
  return rows;
}

// A real full disk: a small file system of its own, mounted for a child
// process alone, filled up before the write.
TEST(TextFile, AFullDiskKeepsTheOldFileAndLeavesNothing) {
  TempFolder folder;
  const std::string report = InChildProcess([&]() -> std::string {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("md2conv-test", folder.path().c_str(), "tmpfs", 0, "size=64k") != 0) {
      return std::string("skip: cannot mount a small file system (needs root): ") +
             std::strerror(errno);
    }
    PutFile(folder / "track.md", "old\r\n");
    const int filler = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
    const std::string block(4096, 'f');
    while (::write(filler, block.data(), block.size()) > 0) {
    }
    const std::string full = std::strerror(errno);
    ::close(filler);
    const Status status = WriteTextRows(folder / "track.md", ManyRows());
    std::string entries;
    for (const std::string& name : folder.Entries()) entries += name + " ";
    return full + " | " + status.reason() + " | " + FileBytes(folder / "track.md") + " | " +
           entries;
  });
  if (report.rfind("skip: ", 0) == 0) GTEST_SKIP() << report;
  EXPECT_EQ(report,
            "No space left on device | cannot write: No space left on device | old\r\n | "
            "filler track.md ");
}

// The same failure part-way through the write, injected by a limit on the
// size of files the process may write; this works for any user.
TEST(TextFile, AWriteCutShortKeepsTheOldFileAndLeavesNothing) {
  TempFolder folder;
  PutFile(folder / "track.md", "old\r\n");
  const std::string report = InChildProcess([&] {
    std::signal(SIGXFSZ, SIG_IGN);  // fail the write with EFBIG rather than end the process
    const rlimit limit{4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("cannot set the limit");
    return WriteTextRows(folder / "track.md", ManyRows()).reason();
  });
  EXPECT_EQ(report, "cannot write: File too large");
  EXPECT_EQ(FileBytes(folder / "track.md"), "old\r\n");
  EXPECT_EQ(folder.Entries(), (Strings{"track.md"}));
}
#endif  // _WIN32

// The aside file is named after the target; a name of the greatest length
// allowed must still leave room for what the aside name adds.
TEST(TextFile, TheLongestFileNamesCanBeWritten) {
  std::u8string accented = u8"x";
  for (int i = 0; i < 125; ++i) accented += u8"\u00E9";
  const fs::path names[] = {std::string(252, 'n') + ".md", accented + u8".md"};
  for (const fs::path& name : names) {
    SCOPED_TRACE(name.string().size());
    TempFolder folder;
    ASSERT_TRUE(WriteTextRows(folder.path() / name, Rows({u"first"})).ok());
    const Status again = WriteTextRows(folder.path() / name, Rows({u"second"}));
    EXPECT_TRUE(again.ok()) << again.ToString();
    EXPECT_EQ(FileBytes(folder.path() / name), "second\r\n");
    EXPECT_EQ(folder.Entries(), (Strings{PathText(name)}));
  }
}


TEST(TextFile, DevicesAreWrittenInPlace) {
#ifdef _WIN32
  EXPECT_TRUE(WriteTextRows("NUL", Rows({u"gone"})).ok());
  EXPECT_TRUE(WriteTextRows("\\\\.\\NUL", Rows({u"gone"})).ok());
#else
  ASSERT_TRUE(WriteTextRows("/dev/null", Rows({u"gone"})).ok());
  EXPECT_TRUE(fs::exists("/dev/null"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  if (fs::exists("/dev/full")) {
    const Status status = WriteTextRows("/dev/full", Rows({u"no room"}));
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(status.ToString(), "/dev/full: cannot write: No space left on device");
  }
#endif
}

}  // namespace
}  // namespace md2conv
