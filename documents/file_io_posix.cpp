// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of file_io.h on POSIX systems that are neither reading
// (file_read_posix.cpp) nor the safe replace (file_replace_posix.cpp):
// writing to an open descriptor, comparing files, and file names.

#include "documents/file_io_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace md2conv {

namespace fs = std::filesystem;

namespace posix {

Status SystemError(const std::string& what, int error) {
  return Status::Error(what + ": " + std::strerror(error));
}

std::size_t FileSizeLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
  return static_cast<std::size_t>(limit.rlim_cur);
}

Status WriteError(int error, std::string_view outcome) {
  std::string reason = "cannot write: ";
  reason += std::strerror(error);
  if (const std::size_t limit = FileSizeLimit(); error == EFBIG && limit != 0) {
    reason += ": more than this process may write to a file: its file size limit (ulimit -f) is " +
              std::to_string(limit) + " bytes";
  }
  reason += outcome;
  return Status::Error(std::move(reason));
}

namespace {

std::mutex g_file_size_mutex;
int g_file_size_guards = 0;
struct sigaction g_file_size_before {};
bool g_file_size_restore = false;

}  // namespace

FileSizeLimitAsError::FileSizeLimitAsError() {
  const std::lock_guard<std::mutex> lock(g_file_size_mutex);
  if (g_file_size_guards++ > 0) return;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigemptyset(&ignore.sa_mask);
  g_file_size_restore = ::sigaction(SIGXFSZ, &ignore, &g_file_size_before) == 0;
}

FileSizeLimitAsError::~FileSizeLimitAsError() {
  const std::lock_guard<std::mutex> lock(g_file_size_mutex);
  if (--g_file_size_guards > 0 || !g_file_size_restore) return;
  ::sigaction(SIGXFSZ, &g_file_size_before, nullptr);
  g_file_size_restore = false;
}

namespace {

// Writes all of `first` and then all of `second`, in one call where the
// system takes them whole, as WriteAll does.
int WriteAllOfTwo(int fd, std::string_view first, std::string_view second) {
  while (!first.empty() || !second.empty()) {
    iovec parts[2] = {{const_cast<char*>(first.data()), first.size()},
                      {const_cast<char*>(second.data()), second.size()}};
    const ssize_t written = ::writev(fd, parts, 2);
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd ready{fd, POLLOUT, 0};
        if (::poll(&ready, 1, -1) < 0 && errno != EINTR) return errno;
        continue;
      }
      return errno;
    }
    const auto done = static_cast<std::size_t>(written);
    if (done < first.size()) {
      first.remove_prefix(done);
    } else {
      second.remove_prefix(done - first.size());
      first = {};
    }
  }
  return 0;
}

}  // namespace

int WriteAll(int fd, std::string_view bytes) { return WriteAllOfTwo(fd, bytes, {}); }

int WriteChunks(int fd, ByteSource& source) {
  // Every write but the last is of kFileChunkBytes, so a file written from
  // its start is written at offsets that are multiples of that, whatever the
  // sizes of the pieces. The system keeps the pages of such a file in large
  // blocks, which cost less to write, flush to the disk and free than the
  // small ones a file written across them gets (on Linux's ext4, a safe
  // copy of a 1 MB file took about a sixth longer written with a shift of
  // 1,540 bytes). Bytes short of a whole chunk are gathered here; a piece's
  // whole chunks are written from where they lie.
  std::string gathered;
  for (std::string_view piece = source.Next(); !piece.empty(); piece = source.Next()) {
    if (gathered.size() + piece.size() < kFileChunkBytes) {
      gathered.append(piece);
      continue;
    }
    const std::size_t filling = kFileChunkBytes - gathered.size();
    if (const int error = WriteAllOfTwo(fd, gathered, piece.substr(0, filling))) return error;
    piece.remove_prefix(filling);
    for (; piece.size() >= kFileChunkBytes; piece.remove_prefix(kFileChunkBytes)) {
      if (const int error = WriteAll(fd, piece.substr(0, kFileChunkBytes))) return error;
    }
    gathered.assign(piece);
  }
  return WriteAll(fd, gathered);
}

int ReadFromStart(int fd, std::size_t size, std::string& bytes) {
  bytes.resize(size);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, bytes.data() + got, size - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    got += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace posix

using posix::FileSizeLimit;
using posix::SystemError;
using posix::WriteChunks;
using posix::WriteError;

// Written where the descriptor stands, as `command >&N` would: a file opened
// for appending is appended to, a pipe gets the bytes. Into a file, bytes of
// a known number that would pass the file size limit are refused before the
// first is written, so that no part of them is left there.
Status WriteOpenFile(int descriptor, ByteSource& source) {
  struct stat info {};
  if (::fstat(descriptor, &info) != 0) return SystemError("cannot write", errno);
  if (S_ISDIR(info.st_mode)) return SystemError("cannot write", EISDIR);
  const posix::FileSizeLimitAsError file_size_limit;
  const std::optional<std::size_t> size = source.KnownSize();
  if (const std::size_t limit = FileSizeLimit(); S_ISREG(info.st_mode) && size && limit != 0) {
    const int flags = ::fcntl(descriptor, F_GETFL);
    const off_t at =
        flags >= 0 && (flags & O_APPEND) != 0 ? info.st_size : ::lseek(descriptor, 0, SEEK_CUR);
    if (at >= 0 && static_cast<std::size_t>(at) + *size > limit) {
      return Status::Error("cannot write: the output, " + std::to_string(*size) +
                           " bytes from byte " + std::to_string(at) +
                           " on, is more than this process may write to a file: its file size "
                           "limit (ulimit -f) is " +
                           std::to_string(limit) + " bytes; nothing was written");
    }
  }
  if (const int error = WriteChunks(descriptor, source)) return WriteError(error);
  return Status::Ok();
}

bool IsOpenFile(int descriptor, const fs::path& path) {
  struct stat open {
  }, named{};
  return ::fstat(descriptor, &open) == 0 && ::stat(path.c_str(), &named) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

bool AreOneFile(int a, int b) {
  struct stat first {
  }, second{};
  return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && S_ISREG(first.st_mode) &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

fs::path PathOf(std::string_view text) { return fs::path(text); }

fs::path SystemFileName(const fs::path& path) { return path; }

fs::path::string_type FileNameKey(const fs::path& name) { return name.native(); }

}  // namespace md2conv
