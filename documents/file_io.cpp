// What file_io.h offers on top of the two calls each system implements
// (file_io_posix.cpp, file_io_windows.cpp).

#include "documents/file_io.h"

namespace md2conv {

Status ReadFileBytes(const std::filesystem::path& path, std::string& bytes) {
  class Collect : public ByteSink {
   public:
    void Expect(std::size_t size) override { content.reserve(size); }
    void Take(std::string_view piece) override { content.append(piece); }
    std::string content;
  } collect;
  const Status read = ReadFileChunks(path, collect);
  if (read.ok()) bytes = std::move(collect.content);
  return read;
}

Status ReplaceFileBytes(const std::filesystem::path& path, std::string_view bytes) {
  return ReplaceFileChunks(path, [bytes, given = false]() mutable {
    if (given) return std::string_view();
    given = true;
    return bytes;
  });
}

}  // namespace md2conv
