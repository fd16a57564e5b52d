#include "testing/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace md2conv::testing {
namespace {

// The two ends of a pipe, closed when they go out of scope.
struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error(std::strerror(errno));
    read = ends[0];
    write = ends[1];
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe() {
    Close(read);
    Close(write);
  }
  static void Close(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

}  // namespace

ProgramResult RunProgram(const std::vector<std::string>& command,
                         const std::filesystem::path& working_folder, std::string_view input) {
  // The program may end without reading all of its input; that must not kill us.
  ::signal(SIGPIPE, SIG_IGN);

  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  const std::string folder = working_folder.string();

  Pipe to_child, from_out, from_err;
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error(std::strerror(errno));
  if (pid == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    if (::chdir(folder.c_str()) != 0 || ::dup2(to_child.read, 0) < 0 ||
        ::dup2(from_out.write, 1) < 0 || ::dup2(from_err.write, 2) < 0) {
      ::_exit(127);
    }
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  Pipe::Close(to_child.read);
  Pipe::Close(from_out.write);
  Pipe::Close(from_err.write);

  // Not blocking, so that a large input never stops us reading its output.
  ::fcntl(to_child.write, F_SETFL, O_NONBLOCK);

  ProgramResult result;
  if (input.empty()) Pipe::Close(to_child.write);
  while (to_child.write >= 0 || from_out.read >= 0 || from_err.read >= 0) {
    pollfd fds[3] = {
        {to_child.write, POLLOUT, 0}, {from_out.read, POLLIN, 0}, {from_err.read, POLLIN, 0}};
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::strerror(errno));
    }
    if (fds[0].revents != 0) {
      const ssize_t written = ::write(to_child.write, input.data(), input.size());
      if (written < 0 && errno != EINTR && errno != EAGAIN) {
        Pipe::Close(to_child.write);  // the program closed its input early
      } else if (written > 0) {
        input.remove_prefix(static_cast<std::size_t>(written));
        if (input.empty()) Pipe::Close(to_child.write);
      }
    }
    const auto drain = [](pollfd& polled, int& fd, std::string& into) {
      if (polled.revents == 0) return;
      char buffer[1 << 14];
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got > 0) {
        into.append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        Pipe::Close(fd);
      }
    };
    drain(fds[1], from_out.read, result.out);
    drain(fds[2], from_err.read, result.err);
  }

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error(std::strerror(errno));
  }
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  return result;
}

}  // namespace md2conv::testing
