// SPDX-License-Identifier: GPL-3.0-or-later
// What file_io.h offers on top of the two calls each system implements
// (file_io_posix.cpp, file_io_windows.cpp).

#include "documents/file_io.h"

#include <utility>

namespace md2conv {

// The variant has just two alternatives, so once get_if finds no OpenFile, the std::get below it
// finds a path.
std::string InputName(const InputFile& input) {
  if (const auto* open = std::get_if<OpenFile>(&input)) return open->name;
  return PathText(std::get<std::filesystem::path>(input));
}

Status ReadFileChunks(const InputFile& input, ByteSink& sink) {
  FileReader reader;
  std::size_t size = 0;
  if (Status opened = reader.Open(input, size); !opened.ok()) return opened;
  // Zero stands for an empty file as well as an unknown size, so the sink is told nothing in
  // either case.
  if (size > 0) sink.Expect(size);
  for (;;) {
    std::string_view chunk;
    if (Status read = reader.Read(chunk); !read.ok()) return read;
    if (chunk.empty()) return Status::Ok();
    sink.Take(chunk);
  }
}

// The bytes gather in a separate string and move to the caller's only on success, so a read
// failing after several chunks leaves `bytes` untouched.
Status ReadFileBytes(const InputFile& input, std::string& bytes) {
  class Collect final : public ByteSink {
   public:
    // Only saves reallocations: append still grows the string if more bytes come than announced.
    void Expect(std::size_t size) override { content.reserve(size); }
    void Take(std::string_view piece) override { content.append(piece); }
    std::string content;
  } collect;
  const Status read = ReadFileChunks(input, collect);
  if (read.ok()) bytes = std::move(collect.content);
  return read;
}

namespace {

// The source of bytes that are all at hand: all of them in one piece.
class Whole final : public ByteSource {
 public:
  explicit Whole(std::string_view bytes) : bytes_(bytes) {}
  // Hands over the view and leaves an empty one, so the second call reports the end. Empty input
  // ends at the first.
  std::string_view Next() override { return std::exchange(bytes_, std::string_view()); }
  // Counts what is left, so it must be asked before Next: for 10 bytes it gives 10, afterwards 0.
  std::optional<std::size_t> KnownSize() const override { return bytes_.size(); }

 private:
  std::string_view bytes_;
};

}  // namespace

Status ReplaceFileBytes(const std::filesystem::path& path, std::string_view bytes) {
  Whole whole(bytes);
  return ReplaceFileChunks(path, whole);
}

Status OverwriteFileBytesInPlace(const std::filesystem::path& path, std::string_view bytes) {
  Whole whole(bytes);
  return OverwriteFileInPlace(path, whole);
}

Status WriteOpenFileBytes(int descriptor, std::string_view bytes) {
  Whole whole(bytes);
  return WriteOpenFile(descriptor, whole);
}

std::string PathText(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  // Copies unit by unit, since u8string holds char8_t; the UTF-8 bytes stay the same.
  return std::string(text.begin(), text.end());
}

}  // namespace md2conv
