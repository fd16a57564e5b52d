// The parts of file_io.h on POSIX systems that are neither reading
// (file_read_posix.cpp) nor the safe replace (file_replace_posix.cpp):
// writing to an open descriptor, comparing files, and file names.

#include "documents/file_io_posix.h"

#include <poll.h>
#include <sys/stat.h>
#include <sys/uio.h>

#include <cerrno>
#include <cstring>

namespace md2conv {

namespace fs = std::filesystem;

namespace posix {

Status SystemError(const std::string& what, int error) {
  return Status::Error(what + ": " + std::strerror(error));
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

bool AreOneFile(int a, int b) {
  struct stat first {
  }, second{};
  return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && S_ISREG(first.st_mode) &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

fs::path PathOf(std::string_view text) { return fs::path(text); }

fs::path SystemFileName(const fs::path& path) { return path; }

}  // namespace md2conv
