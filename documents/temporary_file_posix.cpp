// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/temporary_file_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>

#include "documents/signal_guard_posix.h"
#include "documents/utf8.h"

namespace md2conv::posix {
namespace {

namespace fs = std::filesystem;

// The most bytes of the target's name that go into the temporary file's name.
constexpr std::size_t kStemBytes = 32;

// A name in `folder` for the temporary file of `path`, free when it was made.
fs::path TemporaryName(const fs::path& folder, const fs::path& path) {
  // The name starts with the file's own name, cut short (at a whole UTF-8
  // character) so that it stays a valid name for any name the target may
  // have: a 255-byte name plus the additions would be too long.
  std::string stem = path.filename().string();
  if (stem.size() > kStemBytes) {
    std::size_t cut = kStemBytes;
    while (cut > 0 && IsUtf8Continuation(stem[cut])) --cut;
    stem.resize(cut);
  }
  static thread_local std::mt19937_64 random(std::random_device{}());
  return folder / ("." + stem + "." + std::to_string(random() % 1000000000) + ".tmp");
}

// The name by which the system reaches an open descriptor, for linking an
// unnamed file into a folder.
std::string DescriptorName(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Gives the unnamed file `fd` the name `name`. A process with the right to
// (CAP_DAC_READ_SEARCH, which root mostly has) links the descriptor itself;
// any other is refused that at once and links it through its name under
// /proc, which costs the system a walk through /proc. A name that is taken
// gives EEXIST from whichever way was open.
int LinkUnnamed(int fd, const fs::path& name) {
#ifdef AT_EMPTY_PATH
  if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
  if (errno == EEXIST) return EEXIST;
#endif
  if (::linkat(AT_FDCWD, DescriptorName(fd).c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) ==
      0) {
    return 0;
  }
  return errno;
}

}  // namespace

TemporaryFile CreateTemporaryFile(const fs::path& folder, const fs::path& path, mode_t mode) {
#if defined(O_TMPFILE) && !defined(MD2CONV_WITHOUT_UNNAMED_FILES)
  // An unnamed file leaves nothing behind, whatever ends the process, until
  // it is given a name just before the rename. Naming it takes /proc (or
  // root's right to link any descriptor).
  const int unnamed = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
  if (unnamed >= 0) {
    // Whether it can get a name is asked of the system at once, by linking
    // it to a name that is taken, the folder itself: EEXIST says the link
    // would be made. Root is no exception: without CAP_DAC_READ_SEARCH and
    // without /proc (in some containers) neither way is open, and the file
    // gets a name from the start instead.
    if (LinkUnnamed(unnamed, folder) == EEXIST) return {unnamed, 0, true, {}};
    ::close(unnamed);
  } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    return {-1, errno, false, {}};
  }
#endif
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path name = TemporaryName(folder, path);
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) return {fd, 0, false, name};
    if (errno != EEXIST) return {-1, errno, false, {}};
  }
  return {-1, EEXIST, false, {}};
}

int PutInPlace(const TemporaryFile& temporary, const fs::path& folder, const fs::path& path,
               bool exists) {
  const SignalsHeld held;
  if (!temporary.unnamed) return ::rename(temporary.name.c_str(), path.c_str()) == 0 ? 0 : errno;
  // A new file is linked under its name at once, with no temporary name at all.
  if (!exists && LinkUnnamed(temporary.fd, path) == 0) return 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path name = TemporaryName(folder, path);
    const int error = LinkUnnamed(temporary.fd, name);
    if (error == EEXIST) continue;
    if (error != 0) return error;
    if (::rename(name.c_str(), path.c_str()) == 0) return 0;
    const int failed = errno;
    ::unlink(name.c_str());
    return failed;
  }
  return EEXIST;
}

}  // namespace md2conv::posix
