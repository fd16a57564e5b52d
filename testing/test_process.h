// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MD2CONV_TESTING_TEST_PROCESS_H_
#define MD2CONV_TESTING_TEST_PROCESS_H_

// Test helpers for faults that only a whole process can bring about: another
// user's rights, a mount of its own, a limit on file sizes. The fault is made
// in a child process, which reports back in a line of text, so the test
// process itself keeps its rights, mounts and limits. Also a pipe that holds
// more than a file may. POSIX only.

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "documents/file_io.h"
#include "testing/test_support.h"

namespace md2conv::testing {

// Runs `body` in a child process and gives back what it returned, or a
// description of how the child ended when it did not return.
inline std::string InChildProcess(const std::function<std::string()>& body) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return std::string("pipe failed: ") + std::strerror(errno);
  const pid_t child = ::fork();
  if (child < 0) return std::string("fork failed: ") + std::strerror(errno);
  if (child == 0) {
    ::close(pipe_fds[0]);
    const std::string report = body();
    std::size_t sent = 0;
    while (sent < report.size()) {
      const ssize_t n = ::write(pipe_fds[1], report.data() + sent, report.size() - sent);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    ::_exit(0);  // no exit handlers: the test process's own are not ours to run
  }
  ::close(pipe_fds[1]);
  std::string report;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    report.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) return "child killed by signal " + std::to_string(WTERMSIG(status));
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
  return report;
}

// The user "nobody": file permissions apply to it as to any user, where root
// passes them all.
inline constexpr uid_t kUnprivilegedId = 65534;

// In a child process: gives up root's rights for good, so that file
// permissions hold. Does nothing for a process that is not root. Gives an
// empty text on success, else the reason.
inline std::string BecomeUnprivileged() {
  if (::geteuid() != 0) return "";
  if (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedId) != 0 ||
      ::setuid(kUnprivilegedId) != 0) {
    return std::string("cannot become an unprivileged user: ") + std::strerror(errno);
  }
  return "";
}

// In a child process: mounts a small file system over `folder`, seen by this
// process alone, puts `files` (names and bytes) into it, then fills it up, so
// that the next write finds the disk full. Gives an empty text on success,
// else the reason (the mount needs root).
inline std::string MountFullDisk(
    const std::filesystem::path& folder,
    std::initializer_list<std::pair<std::string_view, std::string_view>> files) {
  if (::unshare(CLONE_NEWNS) != 0 ||
      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount("md2conv-test", folder.c_str(), "tmpfs", 0, "size=64k") != 0) {
    return std::string("cannot mount a small file system (needs root): ") + std::strerror(errno);
  }
  for (const auto& [name, bytes] : files) PutFile(folder / name, bytes);
  const int filler = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
  const std::string block(4096, 'f');
  while (::write(filler, block.data(), block.size()) > 0) {
  }
  const int full = errno;
  ::close(filler);
  if (full != ENOSPC) return std::string("cannot fill the disk: ") + std::strerror(full);
  return "";
}

// A pipe that holds `first` and then `filler` bytes up to one byte more than
// a file may hold, written by a thread of its own: a read of it fails
// part-way, and a pipe has no size to check first. Closed when it goes.
class OverfullPipe {
 public:
  OverfullPipe(std::string first, char filler) {
    int ends[2];
    if (::pipe(ends) != 0) return;
    read_end_ = ends[0];
    writer_ = std::thread([first = std::move(first), filler, write_end = ends[1]] {
      const std::string more(std::size_t{1} << 16, filler);
      std::size_t written = 0;
      while (written <= kMaxFileBytes) {
        const std::string& block = written == 0 ? first : more;
        const std::size_t size = std::min(block.size(), kMaxFileBytes + 1 - written);
        const ssize_t done = ::write(write_end, block.data(), size);
        if (done <= 0) break;
        written += static_cast<std::size_t>(done);
      }
      ::close(write_end);
    });
  }
  OverfullPipe(const OverfullPipe&) = delete;
  OverfullPipe& operator=(const OverfullPipe&) = delete;
  // Waits for the writer, which ends once all was read or the reading end goes.
  ~OverfullPipe() {
    if (read_end_ >= 0) ::close(read_end_);
    if (writer_.joinable()) writer_.join();
  }

  // The reading end, or -1 when no pipe could be made.
  int read_end() const { return read_end_; }
  // A path that opens the reading end again.
  std::filesystem::path path() const { return "/proc/self/fd/" + std::to_string(read_end_); }

 private:
  int read_end_ = -1;
  std::thread writer_;
};

}  // namespace md2conv::testing

#endif  // MD2CONV_TESTING_TEST_PROCESS_H_
