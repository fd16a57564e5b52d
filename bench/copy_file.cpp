// md2conv_bench_copy_file FROM TO: copies a file with the core's file API
// (ReadFileBytes, then ReplaceFileBytes), as a process. It shows the floor of
// any md2conv-cli run on the same file: the same start, read and safe write,
// without the conversion.

#include <cstdio>
#include <string>

#include "documents/file_io.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FROM TO\n", argv[0]);
    return 2;
  }
  std::string bytes;
  md2conv::Status status = md2conv::ReadFileBytes(argv[1], bytes);
  if (status.ok()) status = md2conv::ReplaceFileBytes(argv[2], bytes);
  if (!status.ok()) {
    std::fprintf(stderr, "%s\n", status.ToString().c_str());
    return 1;
  }
  return 0;
}
