// SPDX-License-Identifier: GPL-3.0-or-later
// ReplaceBatch on POSIX systems: files wait, written aside, until Commit;
// what cannot wait is written at once; a failure while files are put in
// place is told for that file alone.

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "documents/file_io.h"
#include "testing/test_process.h"
#include "testing/test_support.h"

namespace md2conv {
namespace {

namespace fs = std::filesystem;
using testing::FileBytes;
using testing::InChildProcess;
using testing::PutFile;
using testing::TempFolder;
using Strings = std::vector<std::string>;
using Failures = std::vector<std::pair<std::string, std::string>>;

// The bytes of all at hand, as the batch takes them.
class Bytes final : public ByteSource {
 public:
  explicit Bytes(std::string_view bytes) : bytes_(bytes) {}
  std::string_view Next() override { return std::exchange(bytes_, std::string_view()); }

 private:
  std::string_view bytes_;
};

Status Add(ReplaceBatch& batch, const fs::path& path, std::string_view bytes) {
  Bytes source(bytes);
  return batch.Add(path, source);
}

// A batch that notes each failure it is told of, by file name and reason.
struct NotingBatch {
  Failures failures;
  ReplaceBatch batch{[this](const fs::path& path, const Status& failure) {
    failures.emplace_back(path.filename().string(), failure.reason());
  }};
};

// The files wait for Commit: until then each target is as it was and
// nothing stands beside it; a batch that goes without Commit drops them.
TEST(ReplaceBatch, FilesWaitForCommitAndAreDroppedWithoutIt) {
  for (const bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "committed" : "dropped");
    TempFolder folder;
    PutFile(folder / "old.md", "old\r\n");
    {
      NotingBatch noting;
      ASSERT_TRUE(Add(noting.batch, folder / "old.md", "new old\r\n").ok());
      ASSERT_TRUE(Add(noting.batch, folder / "new.md", "new\r\n").ok());
      EXPECT_EQ(FileBytes(folder / "old.md"), "old\r\n");
      EXPECT_EQ(folder.Entries(), Strings{"old.md"});
      if (commit) noting.batch.Commit();
      EXPECT_EQ(noting.failures, Failures{});
    }
    if (commit) {
      EXPECT_EQ(FileBytes(folder / "old.md"), "new old\r\n");
      EXPECT_EQ(FileBytes(folder / "new.md"), "new\r\n");
      EXPECT_EQ(folder.Entries(), (Strings{"new.md", "old.md"}));
    } else {
      EXPECT_EQ(FileBytes(folder / "old.md"), "old\r\n");
      EXPECT_EQ(folder.Entries(), Strings{"old.md"});
    }
  }
}

// A file with hard links is written in place, as a single replace writes it,
// at once: every name sees the new bytes before Commit.
TEST(ReplaceBatch, AFileWithHardLinksIsWrittenInPlaceAtOnce) {
  TempFolder folder;
  PutFile(folder / "track.md", "old\r\n");
  fs::create_hard_link(folder / "track.md", folder / "linked.md");
  NotingBatch noting;
  ASSERT_TRUE(Add(noting.batch, folder / "track.md", "new\r\n").ok());
  EXPECT_EQ(FileBytes(folder / "linked.md"), "new\r\n");
  noting.batch.Commit();
  EXPECT_EQ(noting.failures, Failures{});
  EXPECT_EQ(fs::hard_link_count(folder / "track.md"), 2u);
  EXPECT_EQ(folder.Entries(), (Strings{"linked.md", "track.md"}));
}

// A target that cannot be renamed over once its turn comes (a folder now
// stands there) is told, with its path as given, and stays as it is; the
// others are put in place.
TEST(ReplaceBatch, AFileThatCannotBePutInPlaceFailsAlone) {
  TempFolder folder;
  NotingBatch noting;
  ASSERT_TRUE(Add(noting.batch, folder / "a.md", "a\r\n").ok());
  ASSERT_TRUE(Add(noting.batch, folder / "b.md", "b\r\n").ok());
  ASSERT_TRUE(Add(noting.batch, folder / "c.md", "c\r\n").ok());
  fs::create_directory(folder / "b.md");
  PutFile(folder / "b.md" / "kept", "kept\r\n");
  noting.batch.Commit();
  ASSERT_EQ(noting.failures.size(), 1u);
  EXPECT_EQ(noting.failures[0].first, "b.md");
  EXPECT_TRUE(noting.failures[0].second.starts_with("cannot replace the file: "))
      << noting.failures[0].second;
  EXPECT_EQ(FileBytes(folder / "a.md"), "a\r\n");
  EXPECT_EQ(FileBytes(folder / "c.md"), "c\r\n");
  EXPECT_EQ(FileBytes(folder / "b.md" / "kept"), "kept\r\n");
  EXPECT_EQ(folder.Entries(), (Strings{"a.md", "b.md", "c.md"}));
}

// A file bind-mounted over a target that waited cannot be renamed over
// (EBUSY): at Commit it is written in place, and the file mounted there
// gets the bytes.
TEST(ReplaceBatch, ABindMountedFileIsWrittenInPlaceAtCommit) {
  TempFolder folder;
  const fs::path mounted = folder / "mounted.md";
  const fs::path target = folder / "track.md";
  PutFile(mounted, "old\r\n");
  PutFile(target, "under the mount\r\n");
  const std::string report = InChildProcess([&]() -> std::string {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(mounted.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      return std::string("skip: cannot bind-mount a file in a mount namespace (needs root): ") +
             std::strerror(errno);
    }
    NotingBatch noting;
    if (Status added = Add(noting.batch, target, "new\r\n"); !added.ok()) return added.ToString();
    const std::string before = FileBytes(target);
    noting.batch.Commit();
    std::string report = before + " | " + FileBytes(target);
    for (const auto& [name, reason] : noting.failures) report += " | " + name + ": " + reason;
    return report;
  });
  if (report.starts_with("skip: ")) GTEST_SKIP() << report;
  EXPECT_EQ(report, "old\r\n | new\r\n");
  EXPECT_EQ(FileBytes(mounted), "new\r\n");
  EXPECT_EQ(FileBytes(target), "under the mount\r\n");  // outside the namespace
  EXPECT_EQ(folder.Entries(), (Strings{"mounted.md", "track.md"}));
}

}  // namespace
}  // namespace md2conv
