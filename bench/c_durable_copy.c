// SPDX-License-Identifier: GPL-3.0-or-later
/* md2conv_bench_c_durable_copy FROM TO: the least a program can do to
 * replace TO safely with the bytes of FROM, written in plain C and linked
 * as C programs are: read, write a temporary file beside TO, flush it to the
 * disk, rename it over TO, flush the folder. No C++ runtime, no conversion,
 * no checks beyond the system calls' own. It is the floor md2conv-cli is
 * measured against. */

#define _GNU_SOURCE
#include <fcntl.h>
#include <libgen.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int Fail(const char* what) {
  perror(what);
  return 1;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s FROM TO\n", argv[0]);
    return 2;
  }
  const int from = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (from < 0) return Fail(argv[1]);

  char aside[4096];
  if (snprintf(aside, sizeof aside, "%s.XXXXXX", argv[2]) >= (int)sizeof aside) return 2;
  const int to = mkostemp(aside, O_CLOEXEC);
  if (to < 0) return Fail(aside);

  static char buffer[1 << 16];
  ssize_t got;
  while ((got = read(from, buffer, sizeof buffer)) > 0) {
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = write(to, buffer + done, (size_t)(got - done));
      if (put < 0) return Fail(aside);
      done += put;
    }
  }
  if (got < 0) return Fail(argv[1]);
  if (fsync(to) != 0 || close(to) != 0) return Fail(aside);
  if (rename(aside, argv[2]) != 0) return Fail(argv[2]);

  char folder_name[4096];
  snprintf(folder_name, sizeof folder_name, "%s", argv[2]);
  const int folder = open(dirname(folder_name), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0 || fsync(folder) != 0) return Fail("folder");
  return 0;
}
