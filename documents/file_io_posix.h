// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MD2CONV_DOCUMENTS_FILE_IO_POSIX_H_
#define MD2CONV_DOCUMENTS_FILE_IO_POSIX_H_

// What the POSIX files of file_io.h share among themselves (reading in
// file_read_posix.cpp, the safe replace in file_replace_posix.cpp and the
// files it uses). Not part of the core's interface.

#include <unistd.h>

#include <string>
#include <string_view>

#include "documents/file_io.h"
#include "documents/status.h"

namespace md2conv::posix {

// "WHAT: the system's reason for `error`".
Status SystemError(const std::string& what, int error);

// "cannot write: the system's reason for `error`", and for EFBIG the
// process's file size limit, which is what the user can change. `outcome`
// ends it (such as "; the file was left as it was").
Status WriteError(int error, std::string_view outcome = {});

// The process's file size limit (ulimit -f) in bytes, or 0 when there is none.
std::size_t FileSizeLimit();

// While one lives, SIGXFSZ is ignored, so that a write past the process's
// file size limit fails with EFBIG, to be reported and undone, instead of
// ending the process. Several may live at once, in any threads; the signal's
// old handling comes back when the last goes.
class FileSizeLimitAsError {
 public:
  FileSizeLimitAsError();
  FileSizeLimitAsError(const FileSizeLimitAsError&) = delete;
  FileSizeLimitAsError& operator=(const FileSizeLimitAsError&) = delete;
  ~FileSizeLimitAsError();
};

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Gives the descriptor up, to be closed by the caller.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes now and reports the system's error, if any.
  int Close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// Writes all of `bytes`. A descriptor the caller set not to block (a pipe or
// terminal shared with other programs) is waited on while it is full, so the
// bytes still all go out. Gives the system's error, if any.
int WriteAll(int fd, std::string_view bytes);

// Writes every piece `source` gives, in order, in writes of kFileChunkBytes
// each but the last, however the pieces are cut. Gives the system's error,
// if any.
int WriteChunks(int fd, ByteSource& source);

// Reads the first `size` bytes of the file open as `fd` into `bytes`, from
// its start whatever its position. Gives the system's error, if any (EIO
// for a file that has fewer bytes).
int ReadFromStart(int fd, std::size_t size, std::string& bytes);

}  // namespace md2conv::posix

#endif  // MD2CONV_DOCUMENTS_FILE_IO_POSIX_H_
