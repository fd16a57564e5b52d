// SPDX-License-Identifier: GPL-3.0-or-later
#include "testing/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

namespace md2conv::testing {
namespace {

// The two ends of a pipe, closed when they go out of scope.
struct Pipe {
  // -1 stands for an end that is closed. RunProgram's loop relies on it too, as poll skips
  // negative descriptors.
  int read = -1;
  int write = -1;
  Pipe() {
    int ends[2];
    // Close-on-exec leaves the program only the copies dup2 makes, which do not carry the flag. If
    // it kept the write end of its own input, it would never see that input end.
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
  // Made before the fork, like argv, so that the child needs no memory allocation before exec;
  // another thread could have held the allocator's lock at the fork.
  const std::string folder = working_folder.string();

  Pipe to_child, from_out, from_err;
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error(std::strerror(errno));
  if (pid == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    // A failure from here on reaches the caller as exit status 127, not as an exception.
    if (::chdir(folder.c_str()) != 0 || ::dup2(to_child.read, 0) < 0 ||
        ::dup2(from_out.write, 1) < 0 || ::dup2(from_err.write, 2) < 0) {
      ::_exit(127);
    }
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  // While the parent held a write end of the outputs, its reads would never come to an end of
  // file.
  Pipe::Close(to_child.read);
  Pipe::Close(from_out.write);
  Pipe::Close(from_err.write);

  // Not blocking, so that a large input never stops us reading its output.
  ::fcntl(to_child.write, F_SETFL, O_NONBLOCK);

  ProgramResult result;
  // The loop closes this end only after a write that uses up the input, so an empty input has to
  // be closed here.
  if (input.empty()) Pipe::Close(to_child.write);
  while (to_child.write >= 0 || from_out.read >= 0 || from_err.read >= 0) {
    pollfd fds[3] = {
        {to_child.write, POLLOUT, 0}, {from_out.read, POLLIN, 0}, {from_err.read, POLLIN, 0}};
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::strerror(errno));
    }
    if (fds[0].revents != 0) {
      // A write may take only a part: if 65536 of 100000 bytes fit, 34464 are left for a later
      // round.
      const ssize_t written = ::write(to_child.write, input.data(), input.size());
      if (written < 0 && errno != EINTR && errno != EAGAIN) {
        Pipe::Close(to_child.write);  // the program closed its input early
      } else if (written > 0) {
        input.remove_prefix(static_cast<std::size_t>(written));
        if (input.empty()) Pipe::Close(to_child.write);
      }
    }
    const auto drain = [](pollfd& polled, int& fd, std::string& into) {
      // Any event counts, not just POLLIN: once the writer is gone and the pipe is empty, poll may
      // report only POLLHUP, and the read of 0 bytes then closes our end.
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
  // A program ended by a signal keeps the -1 that the result began with.
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  return result;
}

}  // namespace md2conv::testing

namespace md2conv::testing {

// On the heap, at a fixed address, because both reader threads hold a reference to it until Wait
// joins them.
struct ProgramWithOpenInput::State {
  pid_t pid = -1;
  Pipe to_child, from_out, from_err;
  std::thread out_reader, err_reader;
  ProgramResult result;
  // Set when the program is reaped and the readers are joined, neither of which can be done twice.
  bool waited = false;
};

namespace {

void ReadAll(int fd, std::string& into) {
  char buffer[1 << 14];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    into.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace

ProgramWithOpenInput::ProgramWithOpenInput(const std::vector<std::string>& command,
                                           const std::filesystem::path& working_folder,
                                           std::string_view first_input)
    : state_(new State) {
  ::signal(SIGPIPE, SIG_IGN);
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  const std::string folder = working_folder.string();
  State& s = *state_;
  s.pid = ::fork();
  if (s.pid < 0) throw std::runtime_error(std::strerror(errno));
  if (s.pid == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    if (::chdir(folder.c_str()) != 0 || ::dup2(s.to_child.read, 0) < 0 ||
        ::dup2(s.from_out.write, 1) < 0 || ::dup2(s.from_err.write, 2) < 0) {
      ::_exit(127);
    }
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  Pipe::Close(s.to_child.read);
  Pipe::Close(s.from_out.write);
  Pipe::Close(s.from_err.write);
  // The readers start before the first input is written, so a program that answers while it reads
  // cannot block on a full output pipe.
  s.out_reader = std::thread([&s] { ReadAll(s.from_out.read, s.result.out); });
  s.err_reader = std::thread([&s] { ReadAll(s.from_err.read, s.result.err); });
  // A pipe takes this much without a reader; the program may read it or not.
  std::size_t written = 0;
  while (written < first_input.size()) {
    const ssize_t n =
        ::write(s.to_child.write, first_input.data() + written, first_input.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
}

ProgramWithOpenInput::~ProgramWithOpenInput() {
  // Joins the readers before the state they write into is deleted.
  if (!state_->waited) static_cast<void>(Wait(0));
  delete state_;
}

ProgramResult ProgramWithOpenInput::Wait(int seconds) {
  State& s = *state_;
  if (s.waited) return s.result;
  int status = 0;
  pid_t ended = 0;
  // One check about every 10 ms: 2 seconds give 201 checks, and 0 seconds give one check and one
  // pause.
  for (int tick = 0; tick <= seconds * 100; ++tick) {
    ended = ::waitpid(s.pid, &status, WNOHANG);
    if (ended != 0) break;
    ::usleep(10'000);
  }
  if (ended == 0) {
    ::kill(s.pid, SIGKILL);
    ::waitpid(s.pid, &status, 0);
    s.result.err += "[still running after " + std::to_string(seconds) + " s: ended]";
  }
  // Kept open until now, so that the program sees no end of input while it is being waited for.
  Pipe::Close(s.to_child.write);
  s.out_reader.join();
  s.err_reader.join();
  // `ended` is still 0 after the kill above, which gives -1. A program that catches SIGINT and
  // exits with 3 gives 3; one that dies of it gives -1.
  s.result.exit_status = ended != 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  s.waited = true;
  return s.result;
}

// Only sends the signal; Wait then tells how the program took it.
void ProgramWithOpenInput::Interrupt() { ::kill(state_->pid, SIGINT); }

}  // namespace md2conv::testing
