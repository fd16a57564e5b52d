// SPDX-License-Identifier: GPL-3.0-or-later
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
#include <sys/xattr.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <optional>
#include <tuple>
#endif

#include "documents/code_page.h"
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
using testing::kUnprivilegedId;
using testing::MountFullDisk;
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
  return ToUtf8(wide);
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

// A file with a second name (a hard link) is written where it is, so that
// both names see the new bytes; neither name gains a file of its own.
TEST(FileIo, ReplacingKeepsHardLinks) {
  TempFolder folder;
  const fs::path target = folder / "track.md";
  const fs::path other_name = folder / "other name.md";
  PutFile(target, "the old content\r\n");
  fs::create_hard_link(target, other_name);
  const Status status = ReplaceFileBytes(target, "new\r\n");
  ASSERT_TRUE(status.ok()) << status.ToString();
  EXPECT_EQ(FileBytes(target), "new\r\n");
  EXPECT_EQ(FileBytes(other_name), "new\r\n");
#ifndef _WIN32
  // (The C++ runtime of MinGW counts one link for every file.)
  EXPECT_EQ(fs::hard_link_count(target), 2u);
#endif
  EXPECT_EQ(folder.Entries(), (Strings{"other name.md", "track.md"}));
  // With one name again, the file is replaced by a new one as before.
  fs::remove(other_name);
  ASSERT_TRUE(ReplaceFileBytes(target, "newer\r\n").ok());
  EXPECT_EQ(FileBytes(target), "newer\r\n");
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
  EXPECT_EQ(status.file(), PathText(folder.path()) + separator +
                               "\xC3\x85land-\xC5\x81\xC3\xB3"
                               "d\xC5\xBA.md2");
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

// The names Windows keeps for its devices open the device in any folder,
// with any extension and in any letter case: as a file name they are
// refused, for reading and for writing, before anything is read or written.
// Only the device namespace (\\.\NAME) means the device.
TEST(FileIo, DeviceNamesAreRefusedAsFileNames) {
  TempFolder folder;
  struct Case {
    fs::path path;
    std::string device;  // empty: an ordinary name
  };
  const Case cases[] = {
      {"NUL", "NUL"},
      {"nul.md", "NUL"},
      {folder / "Aux.md2", "AUX"},
      {folder / "con .md", "CON"},
      {folder / "prn.tar.md", "PRN"},
      {folder / "COM1.md", "COM1"},
      {folder / "lpt9", "LPT9"},
      {folder.path() / L"COM\u00B9.md", "COM\u00B9"},
      {folder.path() / L"com\u00B2", "COM\u00B2"},
      {folder.path() / L"Lpt\u00B3.tar.md", "LPT\u00B3"},
      {folder.path() / L"LPT\u00B9", "LPT\u00B9"},
      {folder.path() / L"com\u2074.md", ""},
      {folder / "com0.md", ""},
      {folder / "COM10.md", ""},
      {folder / "nul2.md", ""},
      {folder / "console.md", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(PathText(c.path));
    const Status written = ReplaceFileBytes(c.path, "x\r\n");
    std::string read;
    const Status opened = ReadFileBytes(c.path, read);
    if (c.device.empty()) {
      EXPECT_TRUE(written.ok()) << written.ToString();
      EXPECT_TRUE(opened.ok()) << opened.ToString();
      continue;
    }
    const std::string refusal = "\"" + c.device +
                                "\" is the name of a Windows device, whatever the extension; "
                                "give \\\\.\\" +
                                c.device + " for the device itself";
    EXPECT_EQ(written.reason(), "cannot write: " + refusal);
    EXPECT_EQ(opened.reason(), "cannot open for reading: " + refusal);
    EXPECT_EQ(CheckWritable(c.path).reason(), "cannot write: " + refusal);
  }
  EXPECT_EQ(folder.Entries(),
            (Strings{"COM10.md", "com0.md", "com\u2074.md", "console.md", "nul2.md"}));
}

// A replaced file keeps its attributes (hidden, system, not indexed), as the
// new file takes them over before it takes the old one's place. Archive is
// set in any case: the content changed, as Windows marks it for backups.
TEST(FileIo, AReplacedFileKeepsItsAttributes) {
  TempFolder folder;
  const fs::path target = folder / "track.md";
  for (const DWORD attributes :
       {DWORD{FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_SYSTEM}, DWORD{FILE_ATTRIBUTE_HIDDEN},
        DWORD{FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM}}) {
    SCOPED_TRACE(attributes);
    PutFile(target, "old\r\n");
    ASSERT_TRUE(::SetFileAttributesW(target.c_str(), attributes));
    const Status status = ReplaceFileBytes(target, "new\r\n");
    ASSERT_TRUE(status.ok()) << status.ToString();
    EXPECT_EQ(FileBytes(target), "new\r\n");
    EXPECT_EQ(::GetFileAttributesW(target.c_str()) &
                  (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
              attributes | FILE_ATTRIBUTE_ARCHIVE);
    ::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(folder.Entries(), (Strings{"track.md"}));
  }
}

// Windows drops the dots and blanks a name ends in.
TEST(FileIo, SystemFileNamesLoseTrailingDotsAndBlanks) {
  struct Case {
    fs::path given;
    fs::path named;
  };
  const Case cases[] = {
      {"track.md2.", "track.md2"},
      {"track.md2 . ", "track.md2"},
      {"gp3\\track.", "gp3\\track"},
      {"track.md2", "track.md2"},
      {"..", ".."},
      {"\\\\?\\C:\\track.", "\\\\?\\C:\\track."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SystemFileName(c.given), c.named) << PathText(c.given);
  }
}

// Written in place, a file keeps every name it has (its hard links).
TEST(FileIo, OverwritingInPlaceKeepsHardLinks) {
  TempFolder folder;
  const fs::path target = folder / "track.md";
  const fs::path other_name = folder / "other name.md";
  PutFile(target, "the old content\r\n");
  ASSERT_TRUE(::CreateHardLinkW(other_name.c_str(), target.c_str(), nullptr));
  const Status status = OverwriteFileBytesInPlace(target, "new\r\n");
  ASSERT_TRUE(status.ok()) << status.ToString();
  EXPECT_EQ(FileBytes(target), "new\r\n");
  EXPECT_EQ(FileBytes(other_name), "new\r\n");
  EXPECT_EQ(folder.Entries(), (Strings{"other name.md", "track.md"}));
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
    if (const std::string refused = BecomeUnprivileged(); !refused.empty())
      return "skip: " + refused;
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
  // The pipe read through a path of its own, and as a file already open.
  for (const bool by_path : {true, false}) {
    SCOPED_TRACE(by_path ? "by path" : "open");
    const testing::OverfullPipe pipe("first line\r\n", '\n');
    ASSERT_GE(pipe.read_end(), 0);
    const InputFile input =
        by_path ? InputFile(pipe.path()) : InputFile(OpenFile{pipe.read_end(), "(a pipe)"});
    RowList rows = Rows({u"as the caller left it"});
    const Status status = ReadTextRows(input, rows);
    EXPECT_EQ(status.ToString(), (by_path ? pipe.path().string() : "(a pipe)") +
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
      {folder / "missing" / "x.md", "cannot create the file: the folder \"" +
                                        PathText(folder / "missing") + "\" does not exist"},
      {folder / "a folder", "cannot write: Is a directory"},
  };
#ifndef _WIN32
  cases.push_back({folder / "a folder" / "inside" / "x.md",
                   "cannot create the file: \"" + PathText(folder / "a folder" / "inside") +
                       "\" is not a folder"});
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
// (A file already there that the user may write is written in place: see
// WritesInPlaceWhereARenameWouldLoseSomething.)
TEST(FileIo, AReadOnlyFolderTakesNoNewFile) {
  TempFolder folder;
  PutFile(folder / "track.md", "old\r\n");
  ::chmod(folder.path().c_str(), 0555);
  const std::string report = InChildProcess([&] {
    if (const std::string refused = BecomeUnprivileged(); !refused.empty())
      return "skip: " + refused;
    return WriteTextRows(folder / "new.md", Rows({u"new"})).reason();
  });
  ::chmod(folder.path().c_str(), 0755);
  if (report.rfind("skip: ", 0) == 0) GTEST_SKIP() << report;
  EXPECT_EQ(report, "cannot create the file: Permission denied");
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
// size of files the process may write; this works for any user. SIGXFSZ,
// which by default ends the process at the limit, is ignored while a file is
// written, so the write fails, with the limit named, and the process goes on;
// a process that ignores it itself gets the same.
TEST(FileIo, AWriteCutShortKeepsTheOldFileAndLeavesNothing) {
  for (const bool ignored_by_the_caller : {false, true}) {
    SCOPED_TRACE(ignored_by_the_caller ? "SIGXFSZ ignored by the caller" : "SIGXFSZ as it comes");
    TempFolder folder;
    PutFile(folder / "track.md", "old\r\n");
    const std::string report = InChildProcess([&] {
      if (ignored_by_the_caller) std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{4096, 4096};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("cannot set the limit");
      std::string reason = WriteTextRows(folder / "track.md", ManyRows()).reason();
      // The signal's handling is the caller's again afterwards.
      struct sigaction after {};
      ::sigaction(SIGXFSZ, nullptr, &after);
      if (after.sa_handler != (ignored_by_the_caller ? SIG_IGN : SIG_DFL)) {
        reason += " (SIGXFSZ not as it was)";
      }
      return reason;
    });
    EXPECT_EQ(report,
              "cannot write: File too large: more than this process may write to a file: its "
              "file size limit (ulimit -f) is 4096 bytes");
    EXPECT_EQ(FileBytes(folder / "track.md"), "old\r\n");
    EXPECT_EQ(folder.Entries(), (Strings{"track.md"}));
  }
}
#endif  // _WIN32

// The temporary file is named after the target; a name of the greatest
// length allowed must still leave room for what the temporary name adds.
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

#ifndef _WIN32
// Bytes enough for several blocks of a file system, given in pieces.
class Pieces final : public ByteSource {
 public:
  explicit Pieces(int count, std::function<void(int)> before_piece = nullptr)
      : count_(count), before_piece_(std::move(before_piece)) {}
  std::string_view Next() override {
    if (given_ == count_) return {};
    if (before_piece_) before_piece_(given_);
    ++given_;
    return piece_;
  }
  std::string All() const {
    std::string all;
    for (int i = 0; i < count_; ++i) all += piece_;
    return all;
  }

 private:
  int count_;
  std::function<void(int)> before_piece_;
  int given_ = 0;
  std::string piece_ = std::string(4000, 'n') + "\r\n";
};

Status Replace(const fs::path& path, Pieces pieces) { return ReplaceFileChunks(path, pieces); }

ino_t Inode(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// A path to a descriptor of the process is written where the descriptor
// stands, as a shell writes `>&N`: a file opened for appending keeps what it
// held, a pipe receives the bytes, and nothing is renamed over.
TEST(FileIo, ADescriptorsPathWritesToTheDescriptor) {
  struct Case {
    std::string name;  // "N" stands for the descriptor
    int descriptor;    // where the target is put, or -1 for a free one
  };
  const Case cases[] = {
      {"/dev/stdout", 1},
      {"/dev/stderr", 2},
      {"/dev/fd/N", -1},
      {"/proc/self/fd/N", -1},
      {"/proc/thread-self/fd/N", -1},
      {"/proc/PID/fd/N", -1},
      {"link to /dev/stdout", 1},
  };
  for (const Case& c : cases) {
    for (const bool to_a_pipe : {false, true}) {
      SCOPED_TRACE(c.name + (to_a_pipe ? " to a pipe" : " to an appended file"));
      TempFolder folder;
      const fs::path log = folder / "run.log";
      PutFile(log, "kept\n");
      const ino_t inode = Inode(log);
      // In a child, whose standard streams may be redirected.
      const std::string report = InChildProcess([&]() -> std::string {
        int pipe_ends[2] = {-1, -1};
        int target = -1;
        if (to_a_pipe) {
          if (::pipe(pipe_ends) != 0) return "no pipe";
          target = pipe_ends[1];
        } else {
          target = ::open(log.c_str(), O_WRONLY | O_APPEND);
        }
        const int fd = c.descriptor >= 0 ? ::dup2(target, c.descriptor) : target;
        std::string name = c.name;
        if (const std::size_t at = name.find('N'); at != name.npos) {
          name.replace(at, 1, std::to_string(fd));
        }
        if (const std::size_t at = name.find("PID"); at != name.npos) {
          name.replace(at, 3, std::to_string(::getpid()));
        }
        if (name.starts_with("link to ")) {
          fs::create_symlink(name.substr(8), folder / "link.md");
          name = (folder / "link.md").string();
        }
        const Status status = ReplaceFileBytes(name, "new\r\n");
        if (!to_a_pipe) return status.ToString();
        ::close(fd);
        ::close(target);
        char got[64] = {};
        const ssize_t size = ::read(pipe_ends[0], got, sizeof got);
        return status.ToString() + " | " + std::string(got, size > 0 ? size : 0);
      });
      if (to_a_pipe) {
        EXPECT_EQ(report, "OK | new\r\n");
        EXPECT_EQ(FileBytes(log), "kept\n");
      } else {
        EXPECT_EQ(report, "OK");
        EXPECT_EQ(FileBytes(log), "kept\nnew\r\n");
      }
      EXPECT_EQ(Inode(log), inode);
    }
  }
}

TEST(FileIo, ADescriptorThatIsNotOpenFails) {
  const Status status = ReplaceFileBytes("/dev/fd/999", "lost");
  EXPECT_EQ(status.reason(), "cannot write: Bad file descriptor");
}

// The system follows at most 40 links in a name; a longer chain is refused
// as a loop is, and every link stays a link.
TEST(FileIo, AChainOfMoreThan40LinksIsRefused) {
  struct Case {
    int links;
    bool refused;
  };
  for (const Case c : {Case{40, false}, Case{41, true}, Case{80, true}}) {
    SCOPED_TRACE(c.links);
    TempFolder folder;
    for (int i = 0; i < c.links; ++i) {
      fs::create_symlink("L" + std::to_string(i + 1), folder / ("L" + std::to_string(i)));
    }
    const fs::path end = folder / ("L" + std::to_string(c.links));
    PutFile(end, "old\r\n");
    const Status status = ReplaceFileBytes(folder / "L0", "new\r\n");
    if (c.refused) {
      EXPECT_EQ(status.reason(), "cannot open for writing: Too many levels of symbolic links");
      EXPECT_EQ(FileBytes(end), "old\r\n");
    } else {
      EXPECT_TRUE(status.ok()) << status.ToString();
      EXPECT_EQ(FileBytes(end), "new\r\n");
    }
    for (int i = 0; i < c.links; ++i) {
      ASSERT_TRUE(fs::is_symlink(folder / ("L" + std::to_string(i)))) << i;
    }
    EXPECT_EQ(folder.Entries().size(), static_cast<std::size_t>(c.links + 1));
  }
}

// Whatever signal ends the process part-way through a write, the old file is
// whole and no file is left beside it; the process ends as that signal ends
// it.
TEST(FileIo, ASignalPartWayLeavesTheOldFileAndNothingElse) {
  struct Case {
    int signal;
    bool caught;  // false: not even a handler runs
  };
  const Case cases[] = {{SIGINT, true}, {SIGTERM, true}, {SIGHUP, true}, {SIGKILL, false}};
  for (const Case& c : cases) {
    for (const bool exists : {true, false}) {
      SCOPED_TRACE(std::string(strsignal(c.signal)) + (exists ? ", replacing" : ", new file"));
#ifdef MD2CONV_WITHOUT_UNNAMED_FILES
      if (!c.caught) continue;  // a named file beside it stays after SIGKILL
#endif
      TempFolder folder;
      if (exists) PutFile(folder / "track.md", "old\r\n");
      const std::string report = InChildProcess([&] {
        const Status replaced = Replace(folder / "track.md", Pieces(8, [&](int piece) {
                                          if (piece == 4) ::raise(c.signal);
                                        }));
        return "not ended, the write gave " + replaced.ToString();
      });
      EXPECT_EQ(report, "child killed by signal " + std::to_string(c.signal));
      EXPECT_EQ(folder.Entries(), exists ? Strings{"track.md"} : Strings{});
      if (exists) {
        EXPECT_EQ(FileBytes(folder / "track.md"), "old\r\n");
      }
    }
  }
}

// A signal the process ignores stays ignored; one it handles itself goes to
// its handler, and the write goes on.
TEST(FileIo, ASignalTheProcessIgnoresDoesNotStopTheWrite) {
  TempFolder folder;
  PutFile(folder / "track.md", "old\r\n");
  const std::string report = InChildProcess([&] {
    std::signal(SIGHUP, SIG_IGN);
    Pieces pieces(8, [](int piece) {
      if (piece == 4) ::raise(SIGHUP);
    });
    const std::string all = pieces.All();
    const Status status = Replace(folder / "track.md", std::move(pieces));
    return status.ToString() + (FileBytes(folder / "track.md") == all ? " whole" : " wrong");
  });
  EXPECT_EQ(report, "OK whole");
  EXPECT_EQ(folder.Entries(), Strings{"track.md"});
}

// An access control list in the form the system stores it: entries of a
// tag, permissions and an id, after a version number.
using AclEntry = std::tuple<std::uint16_t, std::uint16_t, std::uint32_t>;
std::string Acl(std::initializer_list<AclEntry> entries) {
  std::string bytes("\x02\0\0\0", 4);
  for (const auto& [tag, permissions, id] : entries) {
    const std::uint16_t shorts[] = {tag, permissions};
    bytes.append(reinterpret_cast<const char*>(shorts), sizeof shorts);
    bytes.append(reinterpret_cast<const char*>(&id), sizeof id);
  }
  return bytes;
}
constexpr std::uint16_t kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kMask = 0x10,
                        kOther = 0x20;
constexpr std::uint32_t kNoId = 0xFFFFFFFF;
constexpr const char* kAccessAcl = "system.posix_acl_access";
constexpr const char* kDefaultAcl = "system.posix_acl_default";

std::optional<std::string> Attribute(const fs::path& path, const char* name) {
  char value[1024];
  const ssize_t size = ::getxattr(path.c_str(), name, value, sizeof value);
  if (size < 0) return std::nullopt;
  return std::string(value, static_cast<std::size_t>(size));
}

struct Kept {
  uid_t owner;
  gid_t group;
  mode_t mode;
  std::optional<std::string> acl;
  std::optional<std::string> comment;
  bool operator==(const Kept&) const = default;
};

Kept WhatIsSetOn(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return {info.st_uid, info.st_gid, info.st_mode & 07777, Attribute(path, kAccessAcl),
          Attribute(path, "user.comment")};
}

void PrintTo(const Kept& kept, std::ostream* os) {
  *os << "owner " << kept.owner << ", group " << kept.group << ", mode " << std::oct << kept.mode
      << std::dec << ", acl " << (kept.acl ? std::to_string(kept.acl->size()) + " bytes" : "none")
      << ", comment " << kept.comment.value_or("none");
}

// The replaced file keeps its owner and group, its access control list, its
// extended attributes and its permission bits; what the folder would give a
// new file (here a default access control list that lets
// another user and everyone write) it does not
// get.
TEST(FileIo, KeepsOwnerAclAndAttributes) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  const std::string nobody_may_write = Acl({{kUserObj, 6, kNoId},
                                            {kUser, 6, kUnprivilegedId},
                                            {kGroupObj, 4, kNoId},
                                            {kMask, 6, kNoId},
                                            {kOther, 0, kNoId}});
  const std::string others_may_write = Acl({{kUserObj, 7, kNoId},
                                            {kUser, 7, 12345},
                                            {kGroupObj, 7, kNoId},
                                            {kMask, 7, kNoId},
                                            {kOther, 7, kNoId}});
  struct Case {
    const char* name;
    std::optional<std::string> acl;
    std::optional<std::string> comment;
    mode_t mode;
  };
  const Case cases[] = {
      {"an access control list", nobody_may_write, std::nullopt, 0660},
      {"an extended attribute", std::nullopt, "from the owner", 0600},
      {"both", nobody_may_write, "from the owner", 0660},
      {"neither", std::nullopt, std::nullopt, 0640},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const fs::path target = folder / "track.md";
    PutFile(target, "old\r\n");
    ASSERT_EQ(::chown(target.c_str(), kUnprivilegedId, kUnprivilegedId), 0);
    ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
    if (c.acl && ::setxattr(target.c_str(), kAccessAcl, c.acl->data(), c.acl->size(), 0) != 0) {
      GTEST_SKIP() << "no access control lists here: " << std::strerror(errno);
    }
    if (c.comment &&
        ::setxattr(target.c_str(), "user.comment", c.comment->data(), c.comment->size(), 0) != 0) {
      GTEST_SKIP() << "no extended attributes here: " << std::strerror(errno);
    }
    if (::setxattr(folder.path().c_str(), kDefaultAcl, others_may_write.data(),
                   others_may_write.size(), 0) != 0) {
      GTEST_SKIP() << "no default access control lists here: " << std::strerror(errno);
    }
    const Kept before = WhatIsSetOn(target);
    ASSERT_EQ(before.acl, c.acl);

    const Status status = ReplaceFileBytes(target, "new\r\n");
    ASSERT_TRUE(status.ok()) << status.ToString();
    EXPECT_EQ(FileBytes(target), "new\r\n");
    EXPECT_EQ(WhatIsSetOn(target), before);
    EXPECT_EQ(folder.Entries(), Strings{"track.md"});
  }
}

// Where the new file cannot keep the owner (only root may give a file away),
// or the folder takes no new file while the file may be written, the file is
// written in place: it keeps all that is set on it, and its place on disk.
TEST(FileIo, WritesInPlaceWhereARenameWouldLoseSomething) {
  struct Case {
    const char* name;
    uid_t owner;         // of the file, which every user may write
    mode_t folder_mode;  // of the folder, owned by root
  };
  const Case cases[] = {
      {"another user's file", 0, 0777},
      {"the user's own file in a read-only folder", kUnprivilegedId, 0555},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const fs::path target = folder / "track.md";
    PutFile(target, "a longer old content\r\n");
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(target.c_str(), c.owner, c.owner), 0);
    }
    ::chmod(target.c_str(), 0666);
    const ino_t inode = Inode(target);
    ::chmod(folder.path().c_str(), c.folder_mode);
    const std::string report = InChildProcess([&] {
      if (const std::string refused = BecomeUnprivileged(); !refused.empty()) {
        return "skip: " + refused;
      }
      if (::geteuid() == 0) return std::string("skip: still root");
      return ReplaceFileBytes(target, "new\r\n").ToString();
    });
    ::chmod(folder.path().c_str(), 0755);
    if (report.starts_with("skip: ")) GTEST_SKIP() << report;
    EXPECT_EQ(report, "OK");
    EXPECT_EQ(FileBytes(target), "new\r\n");
    EXPECT_EQ(Inode(target), inode);
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, c.owner);
    EXPECT_EQ(info.st_mode & 07777, 0666u);
    EXPECT_EQ(folder.Entries(), Strings{"track.md"});
  }
}

// Written in place, a file is only touched once room for all of it is
// reserved: a full disk leaves it whole. (What may cut into the write once
// it is under way: in_place_posix_test.cpp.)
TEST(FileIo, InPlaceAFullDiskLeavesTheOldContent) {
  TempFolder folder;
  const std::string report = InChildProcess([&]() -> std::string {
    if (const std::string impossible = MountFullDisk(folder.path(), {{"track.md", "old\r\n"}});
        !impossible.empty()) {
      return "skip: " + impossible;
    }
    const fs::path target = folder / "track.md";
    if (::chown(target.c_str(), kUnprivilegedId, kUnprivilegedId) != 0 ||
        ::chmod(folder.path().c_str(), 0555) != 0) {
      return std::string("skip: cannot hand the file over: ") + std::strerror(errno);
    }
    if (const std::string refused = BecomeUnprivileged(); !refused.empty()) {
      return "skip: " + refused;
    }
    const Status status = Replace(target, Pieces(8));
    return status.reason() + " | " + FileBytes(target);
  });
  if (report.starts_with("skip: ")) GTEST_SKIP() << report;
  EXPECT_EQ(report, "cannot write: No space left on device | old\r\n");
}

// What a failure to create the new file says names what is wrong.
TEST(FileIo, CreationFailuresNameWhatIsWrong) {
  TempFolder folder;
  PutFile(folder / "a file", "x");
  fs::create_symlink("missing/target.md", folder / "dangling.md");
  const std::string base = PathText(folder.path());
  struct Case {
    fs::path path;
    std::string reason;
  };
  const Case cases[] = {
      {folder / "missing" / "x.md",
       "cannot create the file: the folder \"" + base + "/missing\" does not exist"},
      {folder / "a file" / "x.md",
       "cannot create the file: \"" + base + "/a file\" is not a folder"},
      {folder / "dangling.md", "cannot create the file the link leads to, \"" + base +
                                   "/missing/target.md\": the folder \"" + base +
                                   "/missing\" does not exist"},
      {folder / (std::string(256, 'n') + ".md"),
       "cannot create the file: its name is too long for the system"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ReplaceFileBytes(c.path, "row\r\n").reason(), c.reason);
  }
  EXPECT_EQ(folder.Entries(), (Strings{"a file", "dangling.md"}));
}

#endif  // _WIN32

}  // namespace
}  // namespace md2conv
