// SPDX-License-Identifier: GPL-3.0-or-later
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
#include <functional>
#include <string>
#include <vector>

#include "documents/file_attributes_posix.h"
#include "documents/file_io.h"
#include "documents/file_io_posix.h"
#include "documents/in_place_posix.h"
#include "documents/replace_batch_posix.h"
#include "documents/signal_guard_posix.h"
#include "documents/temporary_file_posix.h"

namespace md2conv {
namespace {

namespace fs = std::filesystem;
using posix::CopyOwnerAndAttributes;
using posix::CreateTemporaryFile;
using posix::FileDescriptor;
using posix::FileSizeLimitAsError;
using posix::OverwriteInPlace;
using posix::PutInPlace;
using posix::ReadFromStart;
using posix::RemoveOnSignal;
using posix::SignalsHeld;
using posix::SystemError;
using posix::TemporaryFile;
using posix::WriteChunks;
using posix::WriteError;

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

// True for a folder every user may add names to but only their own owner
// may remove them from (sticky and world-writable, as /tmp is): a name there
// may have been put by any user.
bool AnyoneMayAddNames(const struct stat& folder) {
  return S_ISDIR(folder.st_mode) && (folder.st_mode & S_ISVTX) != 0 &&
         (folder.st_mode & S_IWOTH) != 0;
}

// In such a folder a symbolic link is followed only when it is the caller's
// own or the folder owner's, whatever the system's own setting for this:
// another user's link could lead the write into a file that user may not
// touch, the caller's own or anyone's. Checks every link on the way from
// `requested` to the file it names, in its folder part as in its last part,
// resolving the name a part at a time as the system does. Gives the reason
// for refusing, or an empty text.
std::string PlantedLink(const fs::path& requested) {
  std::error_code error;
  const fs::path start = requested.is_absolute() ? requested : fs::current_path(error) / requested;
  if (error) return {};
  std::vector<std::string> parts;
  const auto push_front = [&parts](const fs::path& path) {
    std::vector<std::string> more;
    for (const fs::path& part : path.relative_path()) more.push_back(part.string());
    parts.insert(parts.begin(), more.begin(), more.end());
  };
  push_front(start);
  fs::path resolved = "/";
  for (int links = 0; !parts.empty();) {
    const std::string part = parts.front();
    parts.erase(parts.begin());
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      resolved = resolved.parent_path();
      continue;
    }
    const fs::path next = resolved / part;
    struct stat info {};
    // What is missing is no link: nothing further can lead elsewhere.
    if (::lstat(next.c_str(), &info) != 0) return {};
    if (!S_ISLNK(info.st_mode)) {
      resolved = next;
      continue;
    }
    struct stat folder {};
    if (::stat(resolved.c_str(), &folder) == 0 && AnyoneMayAddNames(folder) &&
        info.st_uid != ::geteuid() && info.st_uid != folder.st_uid) {
      return "cannot open for writing: \"" + PathText(next) +
             "\" is a symbolic link that another user made in a folder where every user may "
             "add names (sticky and writable by all); it is not followed";
    }
    if (++links > kMostLinks) return {};  // refused as a circle where it is followed
    const fs::path target = fs::read_symlink(next, error);
    if (error) return {};
    if (target.is_absolute()) resolved = "/";
    push_front(target);
  }
  return {};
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
  const FileSizeLimitAsError file_size_limit;
  FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return SystemError("cannot open for writing", errno);
  if (const int error = WriteChunks(fd.get(), source)) return WriteError(error);
  if (const int error = fd.Close()) return WriteError(error);
  return Status::Ok();
}

// Gathers what `source` gives and writes it over the file open as `fd`, for
// a file that a temporary file cannot take the place of.
Status GatherAndOverwrite(int fd, bool readable, ByteSource& source) {
  std::string bytes;
  for (std::string_view piece = source.Next(); !piece.empty(); piece = source.Next()) {
    bytes.append(piece);
  }
  return OverwriteInPlace(fd, readable, bytes);
}

// Opens the existing file at `path` for writing in place: for reading too
// where the user may, so that the old bytes can be kept. `readable` says
// which it got.
int OpenToOverwrite(const fs::path& path, bool& readable, int follow = 0) {
  readable = true;
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | follow);
  if (fd >= 0 || errno != EACCES) return fd;
  readable = false;
  return ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | follow);
}

// Why a file with other names (hard links), `existing`, is not written in
// place, or an empty text. In a folder where every user may add names, any
// user may have linked a file of the caller's (or one the caller may write,
// as root may any) there under the name the caller writes: written in place,
// the other file would get the bytes. The system's own guard against such
// links may be off, and a link's name tells nothing of who made it, so none
// is written through there.
std::string PlantedHardLink(const fs::path& folder, const struct stat& existing) {
  struct stat folder_info {};
  if (existing.st_nlink <= 1 || ::stat(folder.c_str(), &folder_info) != 0 ||
      !AnyoneMayAddNames(folder_info)) {
    return {};
  }
  return "cannot write: the file has other names (hard links) and lies in a folder where every "
         "user may add names (sticky and writable by all), so any user may have linked it there; "
         "it was left as it was";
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

// What stands at the target of a write, found before anything is written.
struct Target {
  Destination destination;
  bool exists = false;
  struct stat existing {};
  fs::path folder;
  Status refused;  // why nothing can be written there, when that is known
};

// Looks at `requested` and the folder it leads to. Refuses another user's
// link in a folder where every user may add names, and what is sure to
// fail: links that lead round in a circle (there is nothing to replace, and
// renaming over the last of them would turn it into a file), a name too
// long, a folder, a folder that is missing or is a file.
Target Examine(const fs::path& requested) {
  Target target;
  if (std::string planted = PlantedLink(requested); !planted.empty()) {
    target.refused = Status::Error(std::move(planted));
    return target;
  }
  target.destination = Follow(requested);
  const Destination& destination = target.destination;
  if (destination.error != 0) {
    target.refused = SystemError("cannot open for writing", destination.error);
    return target;
  }
  if (destination.descriptor >= 0) return target;
  const fs::path& path = destination.path;
  target.folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  target.exists = ::stat(path.c_str(), &target.existing) == 0;
  const int missing = target.exists ? 0 : errno;
  if (missing == ELOOP) {
    target.refused = SystemError("cannot open for writing", ELOOP);
  } else if (missing == ENAMETOOLONG) {
    target.refused = CreationError(ENAMETOOLONG, requested, path, target.folder);
  } else if (target.exists && S_ISDIR(target.existing.st_mode)) {
    target.refused = SystemError("cannot write", EISDIR);
  } else if (!target.exists) {
    struct stat folder {};
    const int error = ::stat(target.folder.c_str(), &folder) != 0 ? errno
                      : !S_ISDIR(folder.st_mode)                  ? ENOTDIR
                                                                  : 0;
    if (error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG || error == ELOOP) {
      target.refused = CreationError(error, requested, path, target.folder);
    }
  }
  return target;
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

Status CheckWritable(const fs::path& path) { return Examine(path).refused; }

namespace posix {

Status ReplaceOrWriteAside(const fs::path& requested, ByteSource& source, WrittenAside* aside) {
  const Target examined = Examine(requested);
  if (!examined.refused.ok()) return examined.refused;
  if (examined.destination.descriptor >= 0) {
    return WriteOpenFile(examined.destination.descriptor, source);
  }
  const fs::path& path = examined.destination.path;
  const fs::path& folder = examined.folder;
  const bool exists = examined.exists;
  struct stat existing = examined.existing;
  if (exists && !S_ISREG(existing.st_mode)) return WriteToDevice(path, source);

  // A file the user may not write stays as it is, even in a folder where a
  // new file could be renamed over it: opening it for writing is the test.
  // Where the file must be written in place, this is the descriptor.
  // The links to it were checked and followed: a link put in its place since
  // is not followed.
  bool readable = false;
  FileDescriptor target(exists ? OpenToOverwrite(path, readable, O_NOFOLLOW) : -1);
  if (exists && target.get() < 0) return SystemError("cannot open for writing", errno);
  if (exists && ::fstat(target.get(), &existing) != 0) return SystemError("cannot write", errno);
  if (exists) {
    if (std::string planted = PlantedHardLink(folder, existing); !planted.empty()) {
      return Status::Error(std::move(planted));
    }
  }
  // A file with more than one name (hard links) is written where it is, so
  // that every name sees the new bytes: a new file renamed over it would
  // take only this name and leave the old bytes under the others.
  if (exists && existing.st_nlink > 1) return GatherAndOverwrite(target.get(), readable, source);

  // A write past the file size limit fails and is reported, the old file
  // kept, rather than ending the process. Set before the temporary file is
  // watched, which leaves an ignored signal alone.
  const FileSizeLimitAsError file_size_limit;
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
      return GatherAndOverwrite(target.get(), readable, source);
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
    return GatherAndOverwrite(target.get(), readable, source);
  }
  if (const int error = WriteChunks(fd.get(), source)) return WriteError(error);
  // An unnamed file leaves nothing behind whatever ends the process, so it
  // may wait, open, for a flush it shares with others.
  if (aside != nullptr && temporary.unnamed) {
    aside->temporary = temporary;
    aside->temporary.fd = fd.Release();
    aside->folder = folder;
    aside->path = path;
    aside->exists = exists;
    return Status::Ok();
  }
  if (::fsync(fd.get()) != 0) return SystemError("cannot write", errno);
  if (Status put = PutWrittenInPlace(temporary, folder, path, exists, target.get(), readable,
                                     [&] {
                                       remove_temporary.keep = true;
                                       remove_on_signal.Stop();
                                     });
      !put.ok()) {
    return put;
  }
  if (const int error = fd.Close()) return SystemError("cannot write", error);

  // Make the rename itself durable; a failure here no longer loses data.
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  return Status::Ok();
}

Status PutWrittenInPlace(const TemporaryFile& temporary, const fs::path& folder,
                         const fs::path& path, bool exists, int target, bool readable,
                         const std::function<void()>& put) {
  int error = 0;
  {
    const SignalsHeld held;
    error = PutInPlace(temporary, folder, path, exists);
    if (error == 0) put();
  }
  if (error == 0) return Status::Ok();
  // A file that is a mount point of its own (a bind mount) cannot be
  // renamed over (EBUSY), nor can a rename cross file systems (EXDEV): the
  // bytes written go over the old ones instead.
  if (!exists || (error != EBUSY && error != EXDEV)) {
    return SystemError("cannot replace the file", error);
  }
  FileDescriptor opened(target < 0 ? OpenToOverwrite(path, readable) : -1);
  if (target < 0 && opened.get() < 0) return SystemError("cannot open for writing", errno);
  struct stat written {};
  std::string bytes;
  if (::fstat(temporary.fd, &written) != 0) return SystemError("cannot write", errno);
  if (const int read =
          ReadFromStart(temporary.fd, static_cast<std::size_t>(written.st_size), bytes)) {
    return SystemError("cannot write", read);
  }
  return OverwriteInPlace(target < 0 ? opened.get() : target, readable, bytes);
}

}  // namespace posix

Status ReplaceFileChunks(const fs::path& requested, ByteSource& source) {
  return posix::ReplaceOrWriteAside(requested, source, nullptr);
}

Status OverwriteFileInPlace(const fs::path& path, ByteSource& source) {
  if (std::string planted = PlantedLink(path); !planted.empty()) {
    return Status::Error(std::move(planted));
  }
  bool readable = false;
  FileDescriptor fd(OpenToOverwrite(path, readable));
  if (fd.get() < 0) return SystemError("cannot open for writing", errno);
  struct stat existing {};
  if (::fstat(fd.get(), &existing) != 0) return SystemError("cannot write", errno);
  if (S_ISDIR(existing.st_mode)) return SystemError("cannot write", EISDIR);
  if (S_ISREG(existing.st_mode)) {
    const Destination destination = Follow(path);
    const fs::path folder =
        destination.path.parent_path().empty() ? fs::path(".") : destination.path.parent_path();
    if (std::string planted = PlantedHardLink(folder, existing); !planted.empty()) {
      return Status::Error(std::move(planted));
    }
  }
  if (!S_ISREG(existing.st_mode)) {
    const FileSizeLimitAsError file_size_limit;
    if (const int error = WriteChunks(fd.get(), source)) return WriteError(error);
    return Status::Ok();
  }
  return GatherAndOverwrite(fd.get(), readable, source);
}

}  // namespace md2conv
