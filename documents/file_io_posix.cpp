// The parts of file_io.h on POSIX systems that are neither reading
// (file_read_posix.cpp) nor the safe replace (file_replace_posix.cpp):
// writing to an open descriptor, comparing files, and file names.

#include "documents/file_io_posix.h"

#include <poll.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace md2conv {

namespace fs = std::filesystem;

namespace posix {

Status SystemError(const std::string& what, int error) {
  return Status::Error(what + ": " + std::strerror(error));
}

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd ready{fd, POLLOUT, 0};
        if (::poll(&ready, 1, -1) < 0 && errno != EINTR) return errno;
        continue;
      }
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

int WriteChunks(int fd, ByteSource& source) {
  for (std::string_view piece = source.Next(); !piece.empty(); piece = source.Next()) {
    if (const int error = WriteAll(fd, piece)) return error;
  }
  return 0;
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

using posix::SystemError;
using posix::WriteChunks;

// Written where the descriptor stands, as `command >&N` would: a file opened
// for appending is appended to, a pipe gets the bytes.
Status WriteOpenFile(int descriptor, ByteSource& source) {
  struct stat info {};
  if (::fstat(descriptor, &info) != 0) return SystemError("cannot write", errno);
  if (S_ISDIR(info.st_mode)) return SystemError("cannot write", EISDIR);
  if (const int error = WriteChunks(descriptor, source)) return SystemError("cannot write", error);
  return Status::Ok();
}

bool IsOpenFile(int descriptor, const fs::path& path) {
  struct stat open {
  }, named{};
  return ::fstat(descriptor, &open) == 0 && ::stat(path.c_str(), &named) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

fs::path PathOf(std::string_view text) { return fs::path(text); }

fs::path SystemFileName(const fs::path& path) { return path; }

}  // namespace md2conv
