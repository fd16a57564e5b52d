// SPDX-License-Identifier: GPL-3.0-or-later
// The in-place write on POSIX systems (in_place_posix.cpp), through the
// core's interface: ReplaceFileBytes where a temporary file cannot take the
// file's place, and OverwriteFileInPlace. The rule every case checks: after
// the write, whatever cut into it, the file holds the old bytes or the new
// ones, byte for byte, and a failure says which.
//
// The faults are made in child processes of an unprivileged user (file
// permissions then hold), see testing/test_process.h.

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "documents/file_io.h"
#include "testing/test_process.h"
#include "testing/test_support.h"

namespace md2conv {
namespace {

namespace fs = std::filesystem;
using testing::BecomeUnprivileged;
using testing::FileBytes;
using testing::InChildProcess;
using testing::kUnprivilegedId;
using testing::PutFile;
using testing::TempFolder;
using Strings = std::vector<std::string>;

const std::string kOld = "the old content\r\n";
// Long enough that writing it takes many system calls and some time, so that
// an interruption finds the write under way.
const std::string kNew = std::string(32 << 20, 'n') + "\r\n";
// Long enough for a few dozen system calls.
const std::string kMedium = std::string(2 << 20, 'm') + "\r\n";
const std::string kSmall = "small\r\n";

// What the target holds, in words a failure shows.
std::string WhatItHolds(const fs::path& path) {
  const std::string bytes = FileBytes(path);
  if (bytes == kOld) return "old";
  if (bytes == kNew) return "new";
  if (bytes == kMedium) return "medium";
  if (bytes == kSmall) return "small";
  std::size_t nul = 0;
  for (const char c : bytes) nul += c == '\0';
  return "a mix of " + std::to_string(bytes.size()) + " bytes, " + std::to_string(nul) + " NUL";
}

// Why a write must go in place, set up on `target` in `folder` by root
// before the child gives up its rights.
struct Trigger {
  const char* name;
  mode_t folder_mode;  // of the folder, owned by root
  gid_t group;         // of the file, owned by the unprivileged user
};
const Trigger kTriggers[] = {
    // No new file can be made beside the file.
    {"a folder that takes no new file", 0555, kUnprivilegedId},
    // A new file could not be given the file's group: the user is not in it.
    {"a group the user is not in", 0777, 0},
};

// Puts the old file where `trigger` makes a write go in place. Gives an
// empty text once done, else why it cannot be.
std::string PutInPlaceOnly(const Trigger& trigger, const TempFolder& folder,
                           const fs::path& target) {
  if (::geteuid() != 0) return "needs root to give the file to another user";
  PutFile(target, kOld);
  if (::chown(target.c_str(), kUnprivilegedId, trigger.group) != 0 ||
      ::chmod(target.c_str(), 0664) != 0 ||
      ::chmod(folder.path().c_str(), trigger.folder_mode) != 0) {
    return std::string("cannot set the file up: ") + std::strerror(errno);
  }
  return "";
}

// Sends `signal` to the thread `writer` once the first byte of `target` is
// no longer the old one, that is while the write is under way.
std::thread SignalOnceWritten(const fs::path& target, pthread_t writer, int signal) {
  return std::thread([target, writer, signal] {
    const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    for (int i = 0; fd >= 0 && i < 100'000'000; ++i) {
      char first = 0;
      if (::pread(fd, &first, 1, 0) == 1 && first != kOld[0]) {
        ::pthread_kill(writer, signal);
        break;
      }
    }
    ::close(fd);
  });
}

// What cuts into the write, in the child, and what it must leave.
struct Interruption {
  const char* name;
  std::string (*run)(const fs::path& target);  // gives the child's report
  std::string report;                          // what the child must report
  std::string holds;                           // what the file must hold
};

const Interruption kInterruptions[] = {
    {"a file size limit below the new length",
     [](const fs::path& target) {
       // SIGXFSZ as by default: it would end the process part-way.
       const rlimit limit{kNew.size() / 2, kNew.size() / 2};
       if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("cannot set the limit");
       return ReplaceFileBytes(target, kNew).reason();
     },
     "cannot write: the new content, 33554434 bytes, is more than this process may write to a "
     "file: its file size limit (ulimit -f) is 16777217 bytes; the file was left as it was",
     "old"},
    {"SIGTERM while the bytes are written",
     [](const fs::path& target) {
       std::thread signaller = SignalOnceWritten(target, ::pthread_self(), SIGTERM);
       const Status status = ReplaceFileBytes(target, kNew);
       signaller.join();
       return "not ended: " + status.ToString();
     },
     // Held back until the file is whole, the signal then ends the process.
     "child killed by signal " + std::to_string(SIGTERM), "new"},
    {"two writers at once",
     [](const fs::path& target) {
       // Rounds of writers of a longer and a short content: each round must
       // leave one of them whole.
       for (int round = 0; round < 20; ++round) {
         std::vector<std::thread> writers;
         std::atomic<int> failed = 0;
         for (int i = 0; i < 4; ++i) {
           writers.emplace_back([&, i] {
             if (!ReplaceFileBytes(target, i % 2 == 0 ? kMedium : kSmall).ok()) ++failed;
           });
         }
         for (std::thread& writer : writers) writer.join();
         const std::string holds = WhatItHolds(target);
         if (failed > 0 || (holds != "medium" && holds != "small")) {
           return "round " + std::to_string(round) + ": " + std::to_string(failed.load()) +
                  " failed, the file holds " + holds;
         }
       }
       PutFile(target, kNew);  // what the table expects, once every round passed
       return std::string("OK");
     },
     "OK", "new"},
};

TEST(InPlace, AWriteIsAllOrNothingWhateverCutsIntoIt) {
  for (const Trigger& trigger : kTriggers) {
    for (const Interruption& interruption : kInterruptions) {
      SCOPED_TRACE(std::string(trigger.name) + ", " + interruption.name);
      TempFolder folder;
      const fs::path target = folder / "track.md";
      if (const std::string impossible = PutInPlaceOnly(trigger, folder, target);
          !impossible.empty()) {
        GTEST_SKIP() << impossible;
      }
      const std::string report = InChildProcess([&] {
        if (const std::string refused = BecomeUnprivileged(); !refused.empty()) {
          return "skip: " + refused;
        }
        return interruption.run(target);
      });
      ::chmod(folder.path().c_str(), 0755);
      if (report.starts_with("skip: ")) GTEST_SKIP() << report;
      EXPECT_EQ(report, interruption.report);
      EXPECT_EQ(WhatItHolds(target), interruption.holds);
      EXPECT_EQ(folder.Entries(), Strings{"track.md"});
    }
  }
}

// A write that fails part-way, after its checks (here the file size limit,
// lowered by another thread once the write is under way), puts the old
// bytes back and says so.
TEST(InPlace, AWriteThatFailsPartWayPutsTheOldBytesBack) {
  TempFolder folder;
  const fs::path target = folder / "track.md";
  if (const std::string impossible = PutInPlaceOnly(kTriggers[0], folder, target);
      !impossible.empty()) {
    GTEST_SKIP() << impossible;
  }
  const std::string report = InChildProcess([&] {
    if (const std::string refused = BecomeUnprivileged(); !refused.empty()) {
      return "skip: " + refused;
    }
    std::signal(SIGXFSZ, SIG_IGN);  // a failure, not the end of the process
    std::thread limiter([&] {
      const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
      for (int i = 0; fd >= 0 && i < 100'000'000; ++i) {
        char first = 0;
        if (::pread(fd, &first, 1, 0) == 1 && first != kOld[0]) {
          const rlimit limit{kNew.size() / 4, kNew.size() / 4};
          ::setrlimit(RLIMIT_FSIZE, &limit);
          break;
        }
      }
      ::close(fd);
    });
    const Status status = ReplaceFileBytes(target, kNew);
    limiter.join();
    return status.ok() ? std::string("skip: the write ended before the limit was lowered")
                       : status.reason();
  });
  ::chmod(folder.path().c_str(), 0755);
  if (report.starts_with("skip: ")) GTEST_SKIP() << report;
  EXPECT_EQ(report,
            "cannot write: File too large: more than this process may write to a file: its file "
            "size limit (ulimit -f) is " +
                std::to_string(kNew.size() / 4) + " bytes; the file was left as it was");
  EXPECT_EQ(WhatItHolds(target), "old");
  EXPECT_EQ(folder.Entries(), Strings{"track.md"});
}

// A file bind-mounted over the target cannot be renamed over (EBUSY): it is
// written in place, and the file mounted there gets the bytes.
TEST(InPlace, ABindMountedFileIsWrittenInPlace) {
  TempFolder folder;
  const fs::path mounted = folder / "mounted.md";
  const fs::path target = folder / "track.md";
  PutFile(mounted, kOld);
  PutFile(target, "under the mount\r\n");
  const std::string report = InChildProcess([&]() -> std::string {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(mounted.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      return std::string("skip: cannot bind-mount a file in a mount namespace (needs root): ") +
             std::strerror(errno);
    }
    const Status status = ReplaceFileBytes(target, kSmall);
    return status.ToString() + " | " + FileBytes(target);
  });
  if (report.starts_with("skip: ")) GTEST_SKIP() << report;
  EXPECT_EQ(report, "OK | " + kSmall);
  EXPECT_EQ(FileBytes(mounted), kSmall);
  EXPECT_EQ(FileBytes(target), "under the mount\r\n");  // outside the namespace
  EXPECT_EQ(folder.Entries(), (Strings{"mounted.md", "track.md"}));
}

// Written in place, a file keeps its place on disk: every name of it (its
// hard links) shows the new bytes.
TEST(InPlace, OverwritingInPlaceKeepsHardLinks) {
  TempFolder folder;
  const fs::path target = folder / "track.md";
  const fs::path other_name = folder / "other name.md";
  PutFile(target, kOld);
  fs::create_hard_link(target, other_name);
  const Status status = OverwriteFileBytesInPlace(target, kSmall);
  ASSERT_TRUE(status.ok()) << status.ToString();
  EXPECT_EQ(FileBytes(target), kSmall);
  EXPECT_EQ(FileBytes(other_name), kSmall);
  EXPECT_EQ(fs::hard_link_count(target), 2u);

  EXPECT_EQ(OverwriteFileBytesInPlace(folder / "missing.md", kSmall).reason(),
            "cannot open for writing: No such file or directory");
  EXPECT_EQ(folder.Entries(), (Strings{"other name.md", "track.md"}));
}

}  // namespace
}  // namespace md2conv
