// SPDX-License-Identifier: GPL-3.0-or-later
// Reading files on POSIX systems (FileReader of file_io.h).

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>

#include "documents/file_io.h"
#include "documents/file_io_posix.h"

namespace md2conv {

using posix::FileDescriptor;
using posix::SystemError;
namespace fs = std::filesystem;

FileReader::~FileReader() {
  // A descriptor handed in as an `OpenFile` stays open for its owner.
  if (owned_) ::close(static_cast<int>(file_));
}

Status FileReader::Open(const InputFile& input, std::size_t& size) {
  size = 0;
  const auto* open = std::get_if<OpenFile>(&input);
  FileDescriptor opened(open ? -1
                             : ::open(std::get<fs::path>(input).c_str(), O_RDONLY | O_CLOEXEC));
  if (!open && opened.get() < 0) return SystemError("cannot open for reading", errno);
  const int fd = open ? open->descriptor : opened.get();
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    return SystemError("cannot read", EISDIR);
  }
  // `info` starts zeroed, so when fstat fails neither mode test matches: `size` stays 0, as for a
  // pipe, and Read meets any error.
  if (S_ISREG(info.st_mode)) {
    if (static_cast<std::uintmax_t>(info.st_size) > kMaxFileBytes) return FileTooLarge();
    size = static_cast<std::size_t>(info.st_size);
  }
  buffer_ = std::make_unique_for_overwrite<char[]>(kFileChunkBytes);
  file_ = fd;
  // Released only here, so the early returns above leave the descriptor with `opened`; -1, for a
  // file that was already open, makes `owned_` false.
  owned_ = opened.Release() >= 0;
  return Status::Ok();
}

Status FileReader::Read(std::string_view& chunk) {
  chunk = {};
  for (;;) {
    const ssize_t got = ::read(static_cast<int>(file_), buffer_.get(), kFileChunkBytes);
    if (got < 0) {
      if (errno == EINTR) continue;
      return SystemError("cannot read", errno);
    }
    total_ += static_cast<std::size_t>(got);
    // Counted again while reading, since a pipe has no size to test in Open and a regular file may
    // have grown.
    if (total_ > kMaxFileBytes) return FileTooLarge();
    // Points into `buffer_`, so the next Read overwrites it. At the end of the file `got` is 0,
    // giving an empty chunk with an Ok status.
    chunk = std::string_view(buffer_.get(), static_cast<std::size_t>(got));
    return Status::Ok();
  }
}

}  // namespace md2conv
