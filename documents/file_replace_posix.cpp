// The safe replace of file_io.h on POSIX systems (ReplaceFileChunks): the
// bytes go to a temporary file beside the target (temporary_file_posix.cpp),
// which gets the target's owner and attributes (file_attributes_posix.cpp)
// and is renamed over it, with signals guarded (signal_guard_posix.cpp). A
// target that cannot be replaced so is overwritten in place; devices, FIFOs
// and the process's own descriptors take the bytes as they come.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "documents/file_attributes_posix.h"
#include "documents/file_io.h"
#include "documents/file_io_posix.h"
#include "documents/signal_guard_posix.h"
#include "documents/temporary_file_posix.h"

namespace md2conv {
namespace {

namespace fs = std::filesystem;
using posix::CopyOwnerAndAttributes;
using posix::CreateTemporaryFile;
using posix::FileDescriptor;
using posix::PutInPlace;
using posix::RemoveOnSignal;
using posix::SignalsHeld;
using posix::SystemError;
using posix::TemporaryFile;
using posix::WriteAll;
using posix::WriteChunks;

// The most symbolic links the system follows in one name (Linux's limit).
constexpr int kMostLinks = 40;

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

// Devices and FIFOs are not replaced; they take the bytes as they are.
Status WriteToDevice(const fs::path& path, ByteSource& source) {
  FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return SystemError("cannot open for writing", errno);
  if (const int error = WriteChunks(fd.get(), source)) return SystemError("cannot write", error);
  if (const int error = fd.Close()) return SystemError("cannot write", error);
  return Status::Ok();
}

// Overwrites the file open as `fd` in place, for a file whose owner or
// attributes a temporary file could not keep, or whose folder takes no new
// file. The bytes are gathered first and room for them is reserved before
// the first old byte is overwritten, so that a full disk leaves the old
// content whole.
Status OverwriteInPlace(int fd, const struct stat& existing, ByteSource& source) {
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
  if (destination.descriptor >= 0) return WriteOpenFile(destination.descriptor, source);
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
  if (exists && !S_ISREG(existing.st_mode)) return WriteToDevice(path, source);

  // A file the user may not write stays as it is, even in a folder where a
  // new file could be renamed over it: opening it for writing is the test.
  // Where the file must be written in place, this is the descriptor.
  FileDescriptor target(exists ? ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY) : -1);
  if (exists && target.get() < 0) return SystemError("cannot open for writing", errno);
  if (exists && ::fstat(target.get(), &existing) != 0) return SystemError("cannot write", errno);

  // A named temporary file goes again on every way out but success, also
  // when `source` throws, and when a signal ends the process: it is watched
  // from the moment it is there.
  RemoveOnSignal remove_on_signal;
  TemporaryFile temporary;
  {
    const SignalsHeld held;
    // No wider than the file it replaces, even before its mode is copied.
    temporary = CreateTemporaryFile(folder, path, exists ? existing.st_mode & 0666 : 0666);
    if (temporary.fd >= 0 && !temporary.unnamed) remove_on_signal.Watch(temporary.name);
  }
  if (temporary.fd < 0) {
    // A folder that takes no new file, while the file itself may be written.
    if (exists && (temporary.error == EACCES || temporary.error == EPERM)) {
      return OverwriteInPlace(target.get(), existing, source);
    }
    return CreationError(temporary.error, requested, path, folder);
  }
  FileDescriptor fd(temporary.fd);
  struct RemoveTemporaryFile {
    const fs::path& path;
    bool keep = false;
    ~RemoveTemporaryFile() {
      if (!keep && !path.empty()) ::unlink(path.c_str());
    }
  } remove_temporary{temporary.name};

  if (exists && !CopyOwnerAndAttributes(target.get(), fd.get(), existing)) {
    return OverwriteInPlace(target.get(), existing, source);
  }
  if (const int error = WriteChunks(fd.get(), source)) return SystemError("cannot write", error);
  if (::fsync(fd.get()) != 0) return SystemError("cannot write", errno);
  {
    const SignalsHeld held;
    if (const int error = PutInPlace(temporary, folder, path, exists)) {
      return SystemError("cannot replace the file", error);
    }
    remove_temporary.keep = true;
    remove_on_signal.Stop();
  }
  if (const int error = fd.Close()) return SystemError("cannot write", error);

  // Make the rename itself durable; a failure here no longer loses data.
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  return Status::Ok();
}

}  // namespace md2conv
