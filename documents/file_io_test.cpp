// Reading and replacing files (file_io.h), through the line file reader and
// writer that use them: failures with their reasons, permissions, links,
// full disks, size limits, long names and devices.

#include "documents/file_io.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#endif

#include <algorithm>
#include <thread>

#include "documents/text_file.h"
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


TEST(FileIo, ReplacesAnExistingFile) {
  TempFolder folder;
  const fs::path target = folder / "track.md";
  PutFile(target, "a much longer old content that must go entirely\r\n");
  ASSERT_TRUE(WriteTextRows(target, Rows({u"new"})).ok());
  EXPECT_EQ(FileBytes(target), "new\r\n");
  EXPECT_EQ(folder.Entries(), (Strings{"track.md"}));
}

TEST(FileIo, NamesWithLettersBeyondAscii) {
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
TEST(FileIo, AReadOnlyFileIsNotReplaced) {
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

TEST(FileIo, SystemMessagesReadAsText) {
  for (const std::string& message : {NoSuchFile(), NoSuchFolder()}) {
    SCOPED_TRACE(message);
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos);
    EXPECT_NE(message.back(), '.');
  }
}
#else
TEST(FileIo, ReplacingKeepsTheFilesPermissions) {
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

TEST(FileIo, ANewFileGetsTheUsualPermissions) {
  TempFolder folder;
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(WriteTextRows(folder / "new.md", Rows({u"x"})).ok());
  ::umask(mask);
  struct stat info {};
  ASSERT_EQ(::stat((folder / "new.md").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
}

TEST(FileIo, WritingThroughASymbolicLinkReplacesItsTarget) {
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

// A file already open is read from where it stands to its end, and stays
// open for its owner to close.
TEST(FileIo, AnOpenFileIsReadFromWhereItStandsAndStaysOpen) {
  TempFolder folder;
  const fs::path file = folder / "open.md2";
  PutFile(file, "skipped\r\nrow 2\r\nrow 3");
#ifdef _WIN32
  const int fd = ::_wopen(file.c_str(), _O_RDONLY | _O_BINARY);
  ASSERT_GE(fd, 0);
  char skipped[9];
  ASSERT_EQ(::_read(fd, skipped, sizeof skipped), 9);
#else
  const int fd = ::open(file.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  char skipped[9];
  ASSERT_EQ(::read(fd, skipped, sizeof skipped), 9);
#endif
  RowList rows = Rows({u"kept"});
  const Status status = ReadTextRows(OpenFile{fd, "(the input)"}, rows);
  EXPECT_TRUE(status.ok()) << status.ToString();
  EXPECT_EQ(Texts(rows), (Strings{"kept", "row 2", "row 3"}));
#ifdef _WIN32
  EXPECT_EQ(::_close(fd), 0);
#else
  EXPECT_EQ(::close(fd), 0);
#endif
}

TEST(FileIo, ReadFailuresNameTheFileAndTheReason) {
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

#ifndef _WIN32
// Permissions do not stop root, so the read is made by an unprivileged user.
TEST(FileIo, AnUnreadableFileAppendsNothing) {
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
TEST(FileIo, AReadThatFailsPartWayAppendsNothing) {
  constexpr std::size_t kMostBytes = std::size_t{256} << 20;
  // The pipe read through a path of its own, and as a file already open.
  for (const bool by_path : {true, false}) {
    SCOPED_TRACE(by_path ? "by path" : "open");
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
    const InputFile input = by_path ? InputFile(pipe) : InputFile(OpenFile{ends[0], "(a pipe)"});
    RowList rows = Rows({u"as the caller left it"});
    const Status status = ReadTextRows(input, rows);
    writer.join();
    ::close(ends[0]);
    EXPECT_EQ(status.ToString(), (by_path ? pipe.string() : "(a pipe)") +
                                     ": cannot read: the file is larger than 256 MiB, too large "
                                     "for magic data");
    EXPECT_EQ(Texts(rows), (Strings{"as the caller left it"}));
  }
}

TEST(FileIo, AnOpenFileThatCannotBeReadAppendsNothing) {
  TempFolder folder;
  const int folder_fd = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder_fd, 0);
  const int closed_fd = ::dup(folder_fd);
  ::close(closed_fd);
  struct Case {
    int descriptor;
    std::string reason;
  };
  const Case cases[] = {
      {folder_fd, "cannot read: Is a directory"},
      {closed_fd, "cannot read: Bad file descriptor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    RowList rows = Rows({u"as the caller left it"});
    const Status status = ReadTextRows(OpenFile{c.descriptor, "(the input)"}, rows);
    EXPECT_EQ(status.ToString(), "(the input): " + c.reason);
    EXPECT_EQ(Texts(rows), (Strings{"as the caller left it"}));
  }
  ::close(folder_fd);
}
#endif  // _WIN32

TEST(FileIo, FilesLargerThan256MegabytesAreRefused) {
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

TEST(FileIo, WriteFailuresLeaveTheFolderAsItWas) {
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
TEST(FileIo, AReadOnlyFolderKeepsItsFile) {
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
TEST(FileIo, AFileTheUserMayNotWriteIsKept) {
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
TEST(FileIo, AFullDiskKeepsTheOldFileAndLeavesNothing) {
  TempFolder folder;
  const std::string report = InChildProcess([&]() -> std::string {
    const std::string impossible = testing::MountFullDisk(folder.path(), {{"track.md", "old\r\n"}});
    if (!impossible.empty()) return "skip: " + impossible;
    const Status status = WriteTextRows(folder / "track.md", ManyRows());
    std::string entries;
    for (const std::string& name : folder.Entries()) entries += name + " ";
    return status.reason() + " | " + FileBytes(folder / "track.md") + " | " + entries;
  });
  if (report.rfind("skip: ", 0) == 0) GTEST_SKIP() << report;
  EXPECT_EQ(report, "cannot write: No space left on device | old\r\n | filler track.md ");
}

// The same failure part-way through the write, injected by a limit on the
// size of files the process may write; this works for any user.
TEST(FileIo, AWriteCutShortKeepsTheOldFileAndLeavesNothing) {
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
TEST(FileIo, TheLongestFileNamesCanBeWritten) {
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


TEST(FileIo, DevicesAreWrittenInPlace) {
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
