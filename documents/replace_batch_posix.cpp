// SPDX-License-Identifier: GPL-3.0-or-later
// ReplaceBatch of file_io.h on POSIX systems: the safe replace of
// file_replace_posix.cpp taken apart where a file is complete, so that the
// files of a batch wait, written aside in unnamed temporary files, and are
// flushed, put in place and their folders flushed together.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>
#include <vector>

#include "documents/file_io.h"
#include "documents/file_io_posix.h"
#include "documents/replace_batch_posix.h"

namespace md2conv {
namespace {

namespace fs = std::filesystem;
using posix::FileDescriptor;
using posix::PutWrittenInPlace;
using posix::ReplaceOrWriteAside;
using posix::SystemError;
using posix::WrittenAside;

// The most files that wait at once, whatever the limit of open files: they
// hold their bytes in the system's memory until they are flushed.
constexpr std::size_t kMostWaiting = 1024;
// The descriptors kept free beside the waiting files: for the input being
// read, the old file opened to be checked, a folder being flushed and the
// like.
constexpr std::size_t kSpareDescriptors = 12;

// How many files may wait, each with its descriptor open, under the
// process's limit of open files beside the descriptors open now.
std::size_t WaitingRoom() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1;
  // The lowest free descriptor: about as many as are open (they are
  // numbered from 0 up, and mostly without gaps).
  const int lowest_free = ::fcntl(0, F_DUPFD_CLOEXEC, 0);
  if (lowest_free >= 0) ::close(lowest_free);
  const std::size_t in_use = static_cast<std::size_t>(std::max(lowest_free, 3)) + kSpareDescriptors;
  const rlim_t soft = limit.rlim_cur;
  if (soft == RLIM_INFINITY || soft >= in_use + kMostWaiting) return kMostWaiting;
  return soft > in_use ? static_cast<std::size_t>(soft - in_use) : 1;
}

// Flushes the files open as `fds` to the disk, each with its own result.
// Measured on Linux's ext4, one syncfs for all files of a file system takes
// about a quarter of the time of an fsync of each, which asks the disk to
// empty its cache once for every file (also when the system was first asked
// to start writing each file out as soon as it was complete). The system
// reports a write-out that failed anywhere on the file system to syncfs
// (since Linux 5.8), though not for which file: the files of a file system
// whose syncfs failed are flushed one by one, so that each still gets its own
// result.
std::vector<Status> FlushAll(const std::vector<int>& fds) {
  std::vector<Status> flushed(fds.size());
  std::vector<bool> one_by_one(fds.size(), true);
#ifdef __linux__
  std::map<dev_t, std::vector<std::size_t>> by_file_system;
  for (std::size_t i = 0; i < fds.size(); ++i) {
    struct stat info {};
    if (::fstat(fds[i], &info) == 0) by_file_system[info.st_dev].push_back(i);
  }
  for (const auto& [device, files] : by_file_system) {
    if (::syncfs(fds[files.front()]) != 0) continue;
    for (const std::size_t i : files) one_by_one[i] = false;
  }
#endif
  for (std::size_t i = 0; i < fds.size(); ++i) {
    if (one_by_one[i] && ::fsync(fds[i]) != 0) flushed[i] = SystemError("cannot write", errno);
  }
  return flushed;
}

}  // namespace

struct ReplaceBatch::Waiting {
  struct File {
    fs::path requested;  // as given to Add, for the report
    WrittenAside aside;
  };
  std::vector<File> files;
  std::size_t room = WaitingRoom();
  std::set<fs::path> folders;  // of the files put in place, still to be flushed

  ~Waiting() {
    for (File& file : files) ::close(file.aside.temporary.fd);
  }
};

ReplaceBatch::ReplaceBatch(FailureReport failed)
    : failed_(std::move(failed)), waiting_(std::make_unique<Waiting>()) {}

ReplaceBatch::~ReplaceBatch() = default;

Status ReplaceBatch::Add(const fs::path& path, ByteSource& source) {
  if (waiting_->files.size() >= waiting_->room) CommitWaiting();
  WrittenAside aside;
  if (Status written = ReplaceOrWriteAside(path, source, &aside); !written.ok()) return written;
  if (aside.temporary.fd < 0) return Status::Ok();  // replaced at once
  waiting_->files.push_back({path, std::move(aside)});
  return Status::Ok();
}

void ReplaceBatch::CommitWaiting() {
  std::vector<Waiting::File> files = std::move(waiting_->files);
  waiting_->files.clear();
  std::vector<int> fds;
  for (const Waiting::File& file : files) fds.push_back(file.aside.temporary.fd);
  const std::vector<Status> flushed = FlushAll(fds);
  for (std::size_t i = 0; i < files.size(); ++i) {
    FileDescriptor fd(files[i].aside.temporary.fd);
    const WrittenAside& aside = files[i].aside;
    Status done = flushed[i];
    if (done.ok()) {
      done = PutWrittenInPlace(aside.temporary, aside.folder, aside.path, aside.exists, -1, true,
                               [] {});
    }
    if (done.ok()) {
      waiting_->folders.insert(aside.folder);
      if (const int error = fd.Close()) done = SystemError("cannot write", error);
    }
    if (!done.ok()) failed_(files[i].requested, done);
  }
}

void ReplaceBatch::Commit() {
  CommitWaiting();
  // The new names become durable with their folders.
  for (const fs::path& folder : std::exchange(waiting_->folders, {})) {
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0 && ::fsync(dir.get()) != 0) {
      failed_(folder, SystemError("cannot make the new names in the folder durable", errno));
    }
  }
}

}  // namespace md2conv
