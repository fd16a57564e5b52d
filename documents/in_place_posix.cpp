// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/in_place_posix.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "documents/file_io_posix.h"
#include "documents/signal_guard_posix.h"

namespace md2conv::posix {
namespace {

constexpr std::string_view kLeftAsItWas = "; the file was left as it was";
constexpr std::string_view kMayBeIncomplete = "; the file may now be incomplete";

// Holds the exclusive lock on `fd` while it lives. Writers of this program
// to one file so run one after the other; a file system without locks
// (some network ones) is written without.
class ExclusiveLock {
 public:
  explicit ExclusiveLock(int fd) : fd_(fd) {
    int result;
    while ((result = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
    }
    error_ = result == 0 || errno == ENOLCK || errno == EOPNOTSUPP ? 0 : errno;
    locked_ = result == 0;
  }
  ExclusiveLock(const ExclusiveLock&) = delete;
  ExclusiveLock& operator=(const ExclusiveLock&) = delete;
  ~ExclusiveLock() {
    if (locked_) ::flock(fd_, LOCK_UN);
  }
  int error() const { return error_; }

 private:
  int fd_;
  bool locked_ = false;
  int error_ = 0;
};

// While it lives, the signals that end a process wait (in the calling
// thread) and SIGXFSZ is ignored, so that a write past the file size limit
// fails with EFBIG instead of ending the process. What it held back acts
// when it goes.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() {
    sigset_t ending;
    ::sigemptyset(&ending);
    for (const int signal : kEndingSignals) {
      if (signal != SIGXFSZ) ::sigaddset(&ending, signal);
    }
    ::pthread_sigmask(SIG_BLOCK, &ending, &before_);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigemptyset(&ignore.sa_mask);
    restore_file_size_ = ::sigaction(SIGXFSZ, &ignore, &file_size_before_) == 0;
  }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;
  ~EndingSignalsHeld() {
    if (restore_file_size_) ::sigaction(SIGXFSZ, &file_size_before_, nullptr);
    ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }

 private:
  sigset_t before_;
  struct sigaction file_size_before_ {};
  bool restore_file_size_ = false;
};

// Makes the file hold `bytes` from its start, and no more. Gives the
// system's error, if any.
int WriteWhole(int fd, std::string_view bytes) {
  if (::lseek(fd, 0, SEEK_SET) < 0) return errno;
  // A piece at a time, as any long write: the file size limit, a full disk
  // and the like then stop it where they take effect.
  for (std::size_t at = 0; at < bytes.size(); at += kFileChunkBytes) {
    if (const int error = WriteAll(fd, bytes.substr(at, kFileChunkBytes))) return error;
  }
  if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) return errno;
  if (::fsync(fd) != 0) return errno;
  return 0;
}

Status CannotWrite(int error, std::string_view outcome = {}) { return WriteError(error, outcome); }

}  // namespace

Status OverwriteInPlace(int fd, bool readable, std::string_view bytes) {
  const ExclusiveLock lock(fd);
  if (lock.error() != 0) {
    return Status::Error(std::string("cannot lock the file against other writers: ") +
                         std::strerror(lock.error()));
  }
  struct stat existing {};
  if (::fstat(fd, &existing) != 0) return CannotWrite(errno);
  const auto size = static_cast<off_t>(bytes.size());

  rlimit file_size{};
  if (::getrlimit(RLIMIT_FSIZE, &file_size) == 0 && file_size.rlim_cur != RLIM_INFINITY &&
      bytes.size() > file_size.rlim_cur) {
    return Status::Error("cannot write: the new content, " + std::to_string(bytes.size()) +
                         " bytes, is more than this process may write to a file: its file size "
                         "limit (ulimit -f) is " +
                         std::to_string(file_size.rlim_cur) + " bytes" + std::string(kLeftAsItWas));
  }
  // Blocks are reserved without changing the file's size or a byte of it. A
  // system that cannot reserve them may still take bytes that fit into the
  // space the file has; an emulation that writes zeros is not used, since it
  // would overwrite the old content.
  if (size > 0 && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0) {
    const int error = errno;
    if ((error != EOPNOTSUPP && error != ENOSYS) || size > existing.st_size) {
      return CannotWrite(error);
    }
  }
  // The old bytes are kept to be put back if the write fails part-way. A
  // file the user may write but not read is written without them.
  std::string old;
  if (readable) {
    if (const int error = ReadFromStart(fd, static_cast<std::size_t>(existing.st_size), old)) {
      return Status::Error(std::string("cannot read the old content to keep it: ") +
                           std::strerror(error) + std::string(kLeftAsItWas));
    }
  }

  const EndingSignalsHeld held;
  const int error = WriteWhole(fd, bytes);
  if (error == 0) return Status::Ok();
  if (readable && WriteWhole(fd, old) == 0) return CannotWrite(error, kLeftAsItWas);
  return CannotWrite(error, kMayBeIncomplete);
}

}  // namespace md2conv::posix
