#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <random>
#include <vector>

#include "documents/file_io.h"

namespace md2conv {
namespace {

namespace fs = std::filesystem;

// The most bytes of the target's name that go into the aside file's name.
constexpr std::size_t kAsideStemBytes = 32;

// The most symbolic links the system follows in one name (Linux's limit).
constexpr int kMostLinks = 40;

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
// bytes still all go out.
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

// Writes every piece `source` gives. Gives the system's error, if any.
int WriteChunks(int fd, ByteSource& source) {
  for (std::string_view piece = source.Next(); !piece.empty(); piece = source.Next()) {
    if (const int error = WriteAll(fd, piece)) return error;
  }
  return 0;
}

// The descriptor of this process that `path` names, or -1. /dev/stdout,
// /dev/fd/N, /proc/self/fd/N and the like lead to the folder of the process's
// own descriptors; writing there means writing to the descriptor, as a shell
// redirection does, and never replacing what it leads to.
int OwnDescriptor(const fs::path& path) {
  const std::string name = path.filename().string();
  if (name.empty() || name.size() > 9 || name.find_first_not_of("0123456789") != name.npos) {
    return -1;
  }
  std::error_code error;
  const std::string folder =
      fs::canonical(path.parent_path().empty() ? fs::path(".") : path.parent_path(), error)
          .string();
  if (error) return -1;
  // The process's own folder as /proc names it, which is not always
  // /proc/PID: /proc may belong to another process namespace.
  const std::string own = fs::canonical("/proc/self", error).string();
  if (error) return -1;
  const std::string tasks = own + "/task/";
  const bool of_a_thread = folder.starts_with(tasks) && folder.ends_with("/fd") &&
                           folder.find('/', tasks.size()) == folder.size() - 3;
  if (folder != own + "/fd" && !of_a_thread) return -1;
  return std::stoi(name);
}

// Where a name leads once its symbolic links are followed.
struct Destination {
  fs::path path;        // the file the last link names, which may not exist yet
  int descriptor = -1;  // or one of the process's own descriptors
  int error = 0;        // or the reason it leads nowhere
};

// Follows symbolic links to the file they finally name, so that replacing it
// keeps the links. A dangling link gives the name it points to. More links
// than the system follows are refused as the system refuses them.
Destination Follow(fs::path path) {
  for (int links = 0;; ++links) {
    if (const int descriptor = OwnDescriptor(path); descriptor >= 0) return {path, descriptor};
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return {path};
    if (links == kMostLinks) return {path, -1, ELOOP};
    std::error_code error;
    const fs::path target = fs::read_symlink(path, error);
    if (error) return {path};
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
}

// Writes to a descriptor of the process where it stands, as `command >&N`
// would: a file opened for appending is appended to, a pipe gets the bytes.
Status WriteToDescriptor(int fd, ByteSource& source) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return SystemError("cannot write", errno);
  if (S_ISDIR(info.st_mode)) return SystemError("cannot write", EISDIR);
  if (const int error = WriteChunks(fd, source)) return SystemError("cannot write", error);
  return Status::Ok();
}

// Devices and FIFOs are not replaced; they take the bytes as they are.
Status WriteDevice(const fs::path& path, ByteSource& source) {
  FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return SystemError("cannot open for writing", errno);
  if (const int error = WriteChunks(fd.get(), source)) return SystemError("cannot write", error);
  if (const int error = fd.Close()) return SystemError("cannot write", error);
  return Status::Ok();
}

// Writes the file open as `fd` in place, for a file whose owner or attributes
// a new file could not keep, or whose folder takes no new file. The bytes are
// gathered first and room for them is reserved before the first old byte is
// overwritten, so that a full disk leaves the old content whole.
Status WriteInPlace(int fd, const struct stat& existing, ByteSource& source) {
  std::string bytes;
  for (std::string_view piece = source.Next(); !piece.empty(); piece = source.Next()) {
    bytes.append(piece);
  }
  const auto size = static_cast<off_t>(bytes.size());
  // Blocks are reserved without changing the file's size or a byte of it. A
  // system that cannot reserve them may still take bytes that fit into the
  // space the file has; an emulation that writes zeros is not used, since it
  // would overwrite the old content.
  if (size > 0 && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0) {
    const int error = errno;
    if ((error != EOPNOTSUPP && error != ENOSYS) || size > existing.st_size) {
      return SystemError("cannot write", error);
    }
  }
  int error = ::lseek(fd, 0, SEEK_SET) < 0 ? errno : WriteAll(fd, bytes);
  if (error == 0 && ::ftruncate(fd, size) != 0) error = errno;
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (error != 0) {
    return Status::Error("cannot write: " + std::string(std::strerror(error)) +
                         "; the file may now be incomplete");
  }
  return Status::Ok();
}

// Holds back every signal while it lives, so that the steps between naming
// the new file and renaming it over the old one are not cut apart: a signal
// that comes meanwhile is handled after them.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &before_);
  }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
  ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

 private:
  sigset_t before_;
};

// The signals that end a process by default and that a handler may catch.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE,   SIGALRM,
                                  SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};

// The aside file a signal must remove, for the handler below.
char g_aside_name[PATH_MAX];
volatile std::sig_atomic_t g_aside_named = 0;

extern "C" void RemoveAsideAndEnd(int signal) {
  if (g_aside_named != 0) ::unlink(g_aside_name);
  // The handler was for one time only (SA_RESETHAND): the signal now ends
  // the process as it would have without the handler.
  ::raise(signal);
}

// Between Watch and Stop (or its end), a signal that would end the process
// first removes the named aside file. Signals the process ignores or handles
// itself are left as they are. One such file at a time: writes that need one
// wait for each other.
class RemoveOnSignal {
 public:
  RemoveOnSignal() : lock_(mutex_, std::defer_lock) {}
  RemoveOnSignal(const RemoveOnSignal&) = delete;
  RemoveOnSignal& operator=(const RemoveOnSignal&) = delete;
  ~RemoveOnSignal() { Stop(); }

  // To be called with signals held, right after `path` was created.
  void Watch(const fs::path& path) {
    const std::string name = fs::absolute(path).string();
    if (name.size() >= sizeof g_aside_name) return;
    lock_.lock();
    std::memcpy(g_aside_name, name.c_str(), name.size() + 1);
    // The name is complete before a handler may read it.
    std::atomic_signal_fence(std::memory_order_release);
    g_aside_named = 1;
    struct sigaction action {};
    action.sa_handler = RemoveAsideAndEnd;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    ::sigfillset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      struct sigaction before {};
      if (::sigaction(kEndingSignals[i], nullptr, &before) != 0 || before.sa_handler != SIG_DFL ||
          (before.sa_flags & SA_SIGINFO) != 0) {
        continue;
      }
      if (::sigaction(kEndingSignals[i], &action, nullptr) == 0) installed_[i] = true;
    }
  }

  // The file is gone or has become the target: a signal no longer touches it.
  void Stop() {
    if (!lock_.owns_lock()) return;
    const SignalsHeld held;
    g_aside_named = 0;
    struct sigaction by_default {};
    by_default.sa_handler = SIG_DFL;
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      if (installed_[i]) ::sigaction(kEndingSignals[i], &by_default, nullptr);
      installed_[i] = false;
    }
    lock_.unlock();
  }

 private:
  static inline std::mutex mutex_;
  std::unique_lock<std::mutex> lock_;
  bool installed_[std::size(kEndingSignals)] = {};
};

// The file the new content is written to before it takes the target's place.
struct Aside {
  int fd = -1;
  int error = 0;         // why there is none
  bool unnamed = false;  // an unnamed file (O_TMPFILE), which ends with its descriptor
  fs::path name;         // a named one's name
};

// A name in `folder` for the aside file of `path`, free when it was made.
fs::path AsideName(const fs::path& folder, const fs::path& path) {
  // The name starts with the file's own name, cut short (at a whole UTF-8
  // character) so that it stays a valid name for any name the target may
  // have: a 255-byte name plus the additions would be too long.
  std::string stem = path.filename().string();
  if (stem.size() > kAsideStemBytes) {
    std::size_t cut = kAsideStemBytes;
    while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
    stem.resize(cut);
  }
  static thread_local std::mt19937_64 random(std::random_device{}());
  return folder / ("." + stem + "." + std::to_string(random() % 1000000000) + ".tmp");
}

// The name by which the system reaches an open descriptor, for linking an
// unnamed file into a folder.
std::string DescriptorName(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

Aside CreateAside(const fs::path& folder, const fs::path& path, mode_t mode) {
#if defined(O_TMPFILE) && !defined(MD2CONV_WITHOUT_UNNAMED_FILES)
  // An unnamed file leaves nothing behind, whatever ends the process, until
  // it is given a name just before the rename. Naming it takes /proc (or
  // root's right to link any descriptor).
  const int unnamed = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (unnamed >= 0) {
    struct stat info {};
    if (::stat(DescriptorName(unnamed).c_str(), &info) == 0 || ::geteuid() == 0) {
      return {unnamed, 0, true, {}};
    }
    ::close(unnamed);
  } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    return {-1, errno, false, {}};
  }
#endif
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path name = AsideName(folder, path);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) return {fd, 0, false, name};
    if (errno != EEXIST) return {-1, errno, false, {}};
  }
  return {-1, EEXIST, false, {}};
}

// Gives the unnamed file `fd` the name `name`.
int LinkUnnamed(int fd, const fs::path& name) {
  if (::linkat(AT_FDCWD, DescriptorName(fd).c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) ==
      0) {
    return 0;
  }
  const int error = errno;
#ifdef AT_EMPTY_PATH
  if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
#endif
  return error;
}

// Puts the written aside file in the place of `path`. Nothing of it is left
// when that fails.
int PutInPlace(const Aside& aside, const fs::path& folder, const fs::path& path, bool exists) {
  const SignalsHeld held;
  if (!aside.unnamed) return ::rename(aside.name.c_str(), path.c_str()) == 0 ? 0 : errno;
  // A new file is linked under its name at once, with no aside name at all.
  if (!exists && LinkUnnamed(aside.fd, path) == 0) return 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path name = AsideName(folder, path);
    const int error = LinkUnnamed(aside.fd, name);
    if (error == EEXIST) continue;
    if (error != 0) return error;
    if (::rename(name.c_str(), path.c_str()) == 0) return 0;
    const int failed = errno;
    ::unlink(name.c_str());
    return failed;
  }
  return EEXIST;
}

// The names of the extended attributes of `fd`, which include its access
// control list; none where the file system has none.
std::vector<std::string> AttributeNames(int fd) {
  std::vector<char> list;
  for (;;) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size <= 0) return {};
    list.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::flistxattr(fd, list.data(), list.size());
    if (got >= 0) {
      list.resize(static_cast<std::size_t>(got));
      break;
    }
    if (errno != ERANGE) return {};
  }
  std::vector<std::string> names;
  for (std::size_t at = 0; at < list.size();) {
    names.emplace_back(list.data() + at);
    at += names.back().size() + 1;
  }
  return names;
}

// The value of the attribute `name` of `fd`, or nothing.
std::optional<std::string> Attribute(int fd, const std::string& name) {
  for (;;) {
    const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
    if (size < 0) return std::nullopt;
    std::string value(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got));
      return value;
    }
    if (errno != ERANGE) return std::nullopt;
  }
}

// Gives the new file `to` what the old file `from` has beyond its bytes:
// owner and group, extended attributes with the access control list, and
// permission bits, in this order, since a change of owner clears set-user-ID
// bits and a new access control list changes the group bits. False when any
// of it cannot be carried over.
bool CarryOver(int from, int to, const struct stat& existing) {
  struct stat created {};
  if (::fstat(to, &created) != 0) return false;
  if ((created.st_uid != existing.st_uid || created.st_gid != existing.st_gid) &&
      ::fchown(to, existing.st_uid, existing.st_gid) != 0) {
    return false;
  }
  const std::vector<std::string> old_names = AttributeNames(from);
  // What the new file got from its folder (such as a default access control
  // list) and the old file does not have goes, or the new file could be open
  // to more users than the old.
  for (const std::string& name : AttributeNames(to)) {
    if (std::find(old_names.begin(), old_names.end(), name) != old_names.end()) continue;
    if (::fremovexattr(to, name.c_str()) != 0 && errno != ENODATA) return false;
  }
  for (const std::string& name : old_names) {
    const std::optional<std::string> value = Attribute(from, name);
    if (!value) return false;
    if (::fsetxattr(to, name.c_str(), value->data(), value->size(), 0) != 0 &&
        Attribute(to, name) != value) {
      return false;
    }
  }
  return ::fchmod(to, existing.st_mode & 07777) == 0;
}

// Why a file cannot be created in `folder`, in words that name what is
// wrong rather than the system's bare "No such file or directory".
Status CreationError(int error, const fs::path& requested, const fs::path& path,
                     const fs::path& folder) {
  std::string what = "cannot create the file";
  if (path != requested) what += " the link leads to, \"" + PathText(path) + "\"";
  // Appended a piece at a time: GCC 12 at -O3 warns falsely (-Wrestrict) of
  // a literal followed by a temporary string.
  std::string folder_name = "\"";
  folder_name += PathText(folder);
  folder_name += '"';
  if (error == ENOENT) {
    return Status::Error(what + ": the folder " + folder_name + " does not exist");
  }
  if (error == ENOTDIR) return Status::Error(what + ": " + folder_name + " is not a folder");
  if (error == ENAMETOOLONG) return Status::Error(what + ": its name is too long for the system");
  return SystemError(what, error);
}

}  // namespace

FileReader::~FileReader() {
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
  if (S_ISREG(info.st_mode)) {
    if (static_cast<std::uintmax_t>(info.st_size) > kMaxFileBytes) return FileTooLarge();
    size = static_cast<std::size_t>(info.st_size);
  }
  buffer_ = std::make_unique<char[]>(kFileChunkBytes);
  file_ = fd;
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
    if (total_ > kMaxFileBytes) return FileTooLarge();
    chunk = std::string_view(buffer_.get(), static_cast<std::size_t>(got));
    return Status::Ok();
  }
}

Status WriteOpenFile(int descriptor, ByteSource& source) {
  return WriteToDescriptor(descriptor, source);
}

bool IsOpenFile(int descriptor, const fs::path& path) {
  struct stat open {
  }, named{};
  return ::fstat(descriptor, &open) == 0 && ::stat(path.c_str(), &named) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

bool WrittenAsItComes(const fs::path& requested) {
  const Destination destination = Follow(requested);
  if (destination.error != 0) return false;
  if (destination.descriptor >= 0) return true;
  struct stat existing {};
  return ::stat(destination.path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) &&
         !S_ISDIR(existing.st_mode);
}

Status ReplaceFileChunks(const fs::path& requested, ByteSource& source) {
  const Destination destination = Follow(requested);
  if (destination.error != 0) return SystemError("cannot open for writing", destination.error);
  if (destination.descriptor >= 0) return WriteToDescriptor(destination.descriptor, source);
  const fs::path& path = destination.path;
  struct stat existing {};
  const bool exists = ::stat(path.c_str(), &existing) == 0;
  const int missing = exists ? 0 : errno;
  // Links that lead round in a circle name no file: there is nothing to
  // replace, and renaming over the last of them would turn it into a file.
  if (missing == ELOOP) return SystemError("cannot open for writing", ELOOP);
  // Said before anything is written, rather than when the rename fails.
  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  if (missing == ENAMETOOLONG) {
    return CreationError(ENAMETOOLONG, requested, path, folder);
  }
  if (exists && S_ISDIR(existing.st_mode)) return SystemError("cannot write", EISDIR);
  if (exists && !S_ISREG(existing.st_mode)) return WriteDevice(path, source);

  // A file the user may not write stays as it is, even in a folder where a
  // new file could be renamed over it: opening it for writing is the test.
  // Where the file must be written in place, this is the descriptor.
  FileDescriptor target(exists ? ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY) : -1);
  if (exists && target.get() < 0) return SystemError("cannot open for writing", errno);
  if (exists && ::fstat(target.get(), &existing) != 0) return SystemError("cannot write", errno);

  // A named aside file goes again on every way out but success, also when
  // `source` throws, and when a signal ends the process: it is watched from
  // the moment it is there.
  RemoveOnSignal remove_on_signal;
  Aside aside;
  {
    const SignalsHeld held;
    // No wider than the file it replaces, even before its mode is copied.
    aside = CreateAside(folder, path, exists ? existing.st_mode & 0666 : 0666);
    if (aside.fd >= 0 && !aside.unnamed) remove_on_signal.Watch(aside.name);
  }
  if (aside.fd < 0) {
    // A folder that takes no new file, while the file itself may be written.
    if (exists && (aside.error == EACCES || aside.error == EPERM)) {
      return WriteInPlace(target.get(), existing, source);
    }
    return CreationError(aside.error, requested, path, folder);
  }
  FileDescriptor fd(aside.fd);
  struct RemoveAside {
    const fs::path& path;
    bool keep = false;
    ~RemoveAside() {
      if (!keep && !path.empty()) ::unlink(path.c_str());
    }
  } remove_aside{aside.name};

  if (exists && !CarryOver(target.get(), fd.get(), existing)) {
    return WriteInPlace(target.get(), existing, source);
  }
  if (const int error = WriteChunks(fd.get(), source)) return SystemError("cannot write", error);
  if (::fsync(fd.get()) != 0) return SystemError("cannot write", errno);
  {
    const SignalsHeld held;
    if (const int error = PutInPlace(aside, folder, path, exists)) {
      return SystemError("cannot replace the file", error);
    }
    remove_aside.keep = true;
    remove_on_signal.Stop();
  }
  if (const int error = fd.Close()) return SystemError("cannot write", error);

  // Make the rename itself durable; a failure here no longer loses data.
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  return Status::Ok();
}

fs::path PathOf(std::string_view text) { return fs::path(text); }

}  // namespace md2conv
