// SPDX-License-Identifier: GPL-3.0-or-later
// md2conv_bench_copy_file FROM TO: copies a file with the core's file API as
// md2conv-cli reads and writes, as a process: FROM read a chunk at a time by
// a FileReader, each chunk handed as it is to ReplaceFileChunks. It shows the
// floor of any md2conv-cli run on the same file: the same start, read and
// safe write, without the conversion.

#include <cstdio>
#include <string>
#include <string_view>

#include "documents/file_io.h"

namespace {

// Thrown from the source when a read fails, which gives the replacement up.
struct ReadFailed {
  md2conv::Status status;
};

class Chunks final : public md2conv::ByteSource {
 public:
  explicit Chunks(md2conv::FileReader& reader) : reader_(reader) {}
  std::string_view Next() override {
    std::string_view chunk;
    if (md2conv::Status read = reader_.Read(chunk); !read.ok()) throw ReadFailed{read};
    return chunk;
  }

 private:
  md2conv::FileReader& reader_;
};

int Fail(const md2conv::Status& status) {
  std::fprintf(stderr, "%s\n", status.ToString().c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FROM TO\n", argv[0]);
    return 2;
  }
  md2conv::FileReader reader;
  std::size_t size = 0;
  if (md2conv::Status opened = reader.Open(std::filesystem::path(argv[1]), size); !opened.ok()) {
    return Fail(opened);
  }
  Chunks chunks(reader);
  try {
    if (md2conv::Status written = md2conv::ReplaceFileChunks(argv[2], chunks); !written.ok()) {
      return Fail(written);
    }
  } catch (const ReadFailed& failed) {
    return Fail(failed.status);
  }
  return 0;
}
