// SPDX-License-Identifier: GPL-3.0-or-later
// The temporary file of the safe replace on POSIX systems
// (temporary_file_posix.cpp) where the system will not link an unnamed file
// into a folder: as for root without CAP_DAC_READ_SEARCH and without /proc,
// as in some containers. The system's linkat is replaced for this test
// program at link time (--wrap=linkat, see CMakeLists.txt), so that it can
// refuse both ways of linking a descriptor, as such a system does.

#include "documents/temporary_file_posix.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "documents/file_io.h"
#include "testing/test_support.h"

namespace {

std::atomic<bool> g_refuse_descriptor_links{false};

}  // namespace

extern "C" int __real_linkat(int old_folder, const char* old_name, int new_folder,
                             const char* new_name, int flags);

// Refuses, while asked to, the link of a descriptor itself and the link of
// its name under /proc, with ENOENT, as the system does for a caller without
// the right and without /proc.
extern "C" int __wrap_linkat(int old_folder, const char* old_name, int new_folder,
                             const char* new_name, int flags) {
  if (g_refuse_descriptor_links &&
      ((flags & AT_EMPTY_PATH) != 0 || std::string_view(old_name).starts_with("/proc/"))) {
    errno = ENOENT;
    return -1;
  }
  return __real_linkat(old_folder, old_name, new_folder, new_name, flags);
}

namespace md2conv {
namespace {

using testing::FileBytes;
using testing::PutFile;
using testing::TempFolder;

class RefuseDescriptorLinks {
 public:
  RefuseDescriptorLinks() { g_refuse_descriptor_links = true; }
  RefuseDescriptorLinks(const RefuseDescriptorLinks&) = delete;
  RefuseDescriptorLinks& operator=(const RefuseDescriptorLinks&) = delete;
  ~RefuseDescriptorLinks() { g_refuse_descriptor_links = false; }
};

// A new file and a replaced one are written all the same, through a
// temporary file that has a name from the start, and nothing of it is left.
TEST(TemporaryFile, AFileThatCannotBeLinkedGivesWayToANamedOne) {
  for (const bool exists : {false, true}) {
    SCOPED_TRACE(exists ? "a replaced file" : "a new file");
    TempFolder folder;
    if (exists) PutFile(folder / "track.md", "old\r\n");
    const RefuseDescriptorLinks refused;
    const posix::TemporaryFile temporary =
        posix::CreateTemporaryFile(folder.path(), folder / "track.md", 0644);
    EXPECT_GE(temporary.fd, 0);
    EXPECT_FALSE(temporary.unnamed);
    if (temporary.fd >= 0) ::close(temporary.fd);
    if (!temporary.name.empty()) ::unlink(temporary.name.c_str());

    const Status written = ReplaceFileBytes(folder / "track.md", "new\r\n");
    EXPECT_TRUE(written.ok()) << written.ToString();
    EXPECT_EQ(FileBytes(folder / "track.md"), "new\r\n");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"track.md"});
  }
}

}  // namespace
}  // namespace md2conv
