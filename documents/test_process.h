#ifndef MD2CONV_DOCUMENTS_TEST_PROCESS_H_
#define MD2CONV_DOCUMENTS_TEST_PROCESS_H_

// Test helpers for faults that only a whole process can bring about: another
// user's rights, a mount of its own, a limit on file sizes. The fault is made
// in a child process, which reports back in a line of text, so the test
// process itself keeps its rights, mounts and limits. POSIX only.

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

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

}  // namespace md2conv::testing

#endif  // MD2CONV_DOCUMENTS_TEST_PROCESS_H_
