#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <random>

#include "documents/file_io.h"

namespace md2conv {
namespace {

namespace fs = std::filesystem;

// The most bytes of the target's name that go into the aside file's name.
constexpr std::size_t kAsideStemBytes = 32;

Status SystemError(const std::string& what, int error) {
  return Status::Error(what + ": " + std::strerror(error));
}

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
  // Closes now and reports the system's error, if any.
  int Close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// Writes every piece `source` gives. Gives the system's error, if any.
int WriteChunks(int fd, ByteSource& source) {
  for (std::string_view piece = source.Next(); !piece.empty(); piece = source.Next()) {
    if (const int error = WriteAll(fd, piece)) return error;
  }
  return 0;
}

// Follows symbolic links to the file they finally name, so that replacing it
// keeps the links. A dangling link gives the name it points to.
fs::path FollowLinks(fs::path path) {
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(path, error))) break;
    const fs::path target = fs::read_symlink(path, error);
    if (error) break;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return path;
}

Status WriteInPlace(const fs::path& path, ByteSource& source) {
  FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
  if (fd.get() < 0) return SystemError("cannot open for writing", errno);
  if (const int error = WriteChunks(fd.get(), source)) return SystemError("cannot write", error);
  if (const int error = fd.Close()) return SystemError("cannot write", error);
  return Status::Ok();
}

// Reads the open file `fd` to its end into `sink`.
Status ReadChunks(int fd, ByteSink& sink) {
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    return SystemError("cannot read", EISDIR);
  }
  if (S_ISREG(info.st_mode) && info.st_size > 0) {
    if (static_cast<std::uintmax_t>(info.st_size) > kMaxFileBytes) return FileTooLarge();
    sink.Expect(static_cast<std::size_t>(info.st_size));
  }
  char buffer[kFileChunkBytes];
  std::size_t total = 0;
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return SystemError("cannot read", errno);
    }
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
    if (total > kMaxFileBytes) return FileTooLarge();
    sink.Take(std::string_view(buffer, static_cast<std::size_t>(got)));
  }
  return Status::Ok();
}

}  // namespace

Status ReadFileChunks(const InputFile& input, ByteSink& sink) {
  if (const auto* open = std::get_if<OpenFile>(&input)) return ReadChunks(open->descriptor, sink);
  FileDescriptor fd(::open(std::get<fs::path>(input).c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return SystemError("cannot open for reading", errno);
  return ReadChunks(fd.get(), sink);
}

Status ReplaceFileChunks(const fs::path& requested, ByteSource& source) {
  const fs::path path = FollowLinks(requested);
  struct stat existing {};
  const bool exists = ::stat(path.c_str(), &existing) == 0;
  // Links that lead round in a circle name no file: there is nothing to
  // replace, and renaming over the last of them would turn it into a file.
  if (!exists && errno == ELOOP) return SystemError("cannot open for writing", ELOOP);
  if (exists && S_ISDIR(existing.st_mode)) return SystemError("cannot write", EISDIR);
  if (exists && !S_ISREG(existing.st_mode)) return WriteInPlace(path, source);

  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  std::random_device seed;
  std::mt19937_64 random(seed());
  fs::path aside;
  int raw_fd = -1;
  // The aside name starts with the file's own name, cut short (at a whole
  // UTF-8 character) so that it stays a valid name for any name the target
  // may have: a 255-byte name plus the additions would be too long.
  std::string stem = path.filename().string();
  if (stem.size() > kAsideStemBytes) {
    std::size_t cut = kAsideStemBytes;
    while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
    stem.resize(cut);
  }
  for (int attempt = 0; attempt < 100 && raw_fd < 0; ++attempt) {
    std::string name = ".";
    name += stem;
    name += '.';
    name += std::to_string(random() % 1000000000);
    name += ".tmp";
    aside = folder / name;
    // No wider than the file it replaces, even before its mode is copied.
    raw_fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                    exists ? existing.st_mode & 0666 : 0666);
    if (raw_fd < 0 && errno != EEXIST) break;
  }
  if (raw_fd < 0) return SystemError("cannot create a file beside it", errno);
  FileDescriptor fd(raw_fd);
  // The aside file goes again on every way out but success, also when
  // `source` throws.
  struct RemoveAside {
    const fs::path& path;
    bool keep = false;
    ~RemoveAside() {
      if (!keep) ::unlink(path.c_str());
    }
  } remove_aside{aside};

  if (exists) {
    // A file the user may not write stays as it is, even in a folder where a
    // new file could be renamed over it: opening it for writing is the test.
    FileDescriptor target(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
    if (target.get() < 0) return SystemError("cannot open for writing", errno);
  }
  if (exists && ::fchmod(fd.get(), existing.st_mode & 07777) != 0) {
    return SystemError("cannot copy the file's permissions", errno);
  }
  if (const int error = WriteChunks(fd.get(), source)) return SystemError("cannot write", error);
  if (::fsync(fd.get()) != 0) return SystemError("cannot write", errno);
  if (const int error = fd.Close()) return SystemError("cannot write", error);
  if (::rename(aside.c_str(), path.c_str()) != 0) {
    return SystemError("cannot replace the file", errno);
  }
  remove_aside.keep = true;

  // Make the rename itself durable; a failure here no longer loses data.
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  return Status::Ok();
}

}  // namespace md2conv
