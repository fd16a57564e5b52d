/* SPDX-License-Identifier: GPL-3.0-or-later */
/* md2conv_bench_c_batch_copy FOLDER FROM...: the least a program can do to
 * put durable copies of many files into FOLDER, each replaced atomically,
 * written in plain C: each FROM is read and written to a temporary file in
 * FOLDER, then the file system is flushed once (syncfs), then every
 * temporary file is renamed to its FROM's name, then FOLDER is flushed once.
 * No C++ runtime, no conversion, no checks beyond the system calls' own. It
 * is the floor md2conv-cli's batch is measured against. */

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
  if (argc < 3) {
    fprintf(stderr, "usage: %s FOLDER FROM...\n", argv[0]);
    return 2;
  }
  const char* folder_name = argv[1];
  const int count = argc - 2;
  char** aside = calloc((size_t)count, sizeof *aside);
  char** final = calloc((size_t)count, sizeof *final);
  if (aside == NULL || final == NULL) return Fail("memory");
  static char buffer[1 << 16];
  for (int i = 0; i < count; ++i) {
    const char* from_name = argv[i + 2];
    char base[4096];
    snprintf(base, sizeof base, "%s", from_name);
    const size_t size = strlen(folder_name) + strlen(base) + 16;
    final[i] = malloc(size);
    aside[i] = malloc(size);
    if (final[i] == NULL || aside[i] == NULL) return Fail("memory");
    snprintf(final[i], size, "%s/%s", folder_name, basename(base));
    snprintf(aside[i], size, "%s.XXXXXX", final[i]);

    const int from = open(from_name, O_RDONLY | O_CLOEXEC);
    if (from < 0) return Fail(from_name);
    const int to = mkostemp(aside[i], O_CLOEXEC);
    if (to < 0) return Fail(aside[i]);
    ssize_t got;
    while ((got = read(from, buffer, sizeof buffer)) > 0) {
      for (ssize_t done = 0; done < got;) {
        const ssize_t put = write(to, buffer + done, (size_t)(got - done));
        if (put < 0) return Fail(aside[i]);
        done += put;
      }
    }
    if (got < 0) return Fail(from_name);
    close(from);
    if (close(to) != 0) return Fail(aside[i]);
  }

  const int folder = open(folder_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return Fail(folder_name);
  if (syncfs(folder) != 0) return Fail("syncfs");
  for (int i = 0; i < count; ++i) {
    if (rename(aside[i], final[i]) != 0) return Fail(final[i]);
  }
  if (fsync(folder) != 0) return Fail(folder_name);
  return 0;
}
