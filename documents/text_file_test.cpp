#include "documents/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "documents/test_support.h"

namespace md2conv {
namespace {

namespace fs = std::filesystem;
using testing::FileBytes;
using testing::PutFile;
using testing::Rows;
using testing::TempFolder;
using testing::Texts;
using Strings = std::vector<std::string>;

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

TEST(FormatTextRows, EveryRowEndsWithCrLf) {
  EXPECT_EQ(FormatTextRows(RowList()), "");
  EXPECT_EQ(FormatTextRows(Rows({u"[gp3 magic file]", u""})), "[gp3 magic file]\r\n\r\n");
  EXPECT_EQ(FormatTextRows(Rows({u"\u20AC \u00E9", u"\u4E2D"})), "\x80 \xE9\r\n?\r\n");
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

TEST(TextFile, ReplacesAnExistingFileWithItsPermissions) {
  TempFolder folder;
  const fs::path target = folder / "track.md";
  PutFile(target, "a much longer old content that must go entirely\r\n");
  ::chmod(target.c_str(), 0640);
  ASSERT_TRUE(WriteTextRows(target, Rows({u"new"})).ok());
  EXPECT_EQ(FileBytes(target), "new\r\n");
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(folder.Entries(), (Strings{"track.md"}));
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
}

TEST(TextFile, ReadFailuresNameTheFileAndTheReason) {
  TempFolder folder;
  fs::create_directory(folder / "a folder");
  struct Case {
    fs::path path;
    std::string reason;
  };
  const Case cases[] = {
      {folder / "missing.md2", "cannot open for reading: No such file or directory"},
      {folder / "a folder", "cannot read: Is a directory"},
      {folder / "missing" / "x.md2", "cannot open for reading: No such file or directory"},
  };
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
}

TEST(TextFile, WriteFailuresLeaveTheFolderAsItWas) {
  TempFolder folder;
  fs::create_directory(folder / "a folder");
  PutFile(folder / "a folder" / "inside", "x");
  struct Case {
    fs::path path;
    std::string reason;
  };
  const Case cases[] = {
      {folder / "missing" / "x.md", "cannot create a file beside it: No such file or directory"},
      {folder / "a folder", "cannot write: Is a directory"},
  };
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

TEST(TextFile, AReadOnlyFolderKeepsItsFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write into read-only folders";
  TempFolder folder;
  PutFile(folder / "track.md", "old\r\n");
  ::chmod(folder.path().c_str(), 0555);
  const Status status = WriteTextRows(folder / "track.md", Rows({u"new"}));
  ::chmod(folder.path().c_str(), 0755);
  EXPECT_FALSE(status.ok());
  EXPECT_EQ(status.reason(), "cannot create a file beside it: Permission denied");
  EXPECT_EQ(FileBytes(folder / "track.md"), "old\r\n");
  EXPECT_EQ(folder.Entries(), (Strings{"track.md"}));
}

TEST(TextFile, DevicesAreWrittenInPlace) {
  ASSERT_TRUE(WriteTextRows("/dev/null", Rows({u"gone"})).ok());
  EXPECT_TRUE(fs::exists("/dev/null"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  if (fs::exists("/dev/full")) {
    const Status status = WriteTextRows("/dev/full", Rows({u"no room"}));
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(status.ToString(), "/dev/full: cannot write: No space left on device");
  }
}

}  // namespace
}  // namespace md2conv
