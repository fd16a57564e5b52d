// SPDX-License-Identifier: GPL-3.0-or-later
// md2conv_bench_peak_memory COMMAND [ARG...]: runs COMMAND with its standard
// output on /dev/null and prints its peak resident memory in KiB. Exits with
// COMMAND's exit status (125 when it could not be started or was killed).
//
// It exists because a child's ru_maxrss never falls below the size of the
// process it was forked from: forked from this small program, the figure is
// the command's own. So it uses the C library alone.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s COMMAND [ARG...]\n", argv[0]);
    return 125;
  }
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid < 0) return 125;
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, STDOUT_FILENO);
    ::execvp(argv[1], argv + 1);
    ::_exit(125);
  }
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) return 125;
  }
  std::printf("%ld\n", usage.ru_maxrss);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 125;
}
