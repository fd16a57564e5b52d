#include "documents/text_file.h"

#include <algorithm>

#include "documents/code_page.h"
#include "documents/file_io.h"

namespace md2conv {
namespace {

// Writes the bytes of `row` at `out` and gives the end. A row of ASCII alone,
// the usual case, is narrowed by a loop the compiler turns into vector code.
char* EncodeRow(std::u16string_view row, char* out) {
  char16_t all = 0;
  for (char16_t c : row) all |= c;
  if (all < 0x80) {
    for (char16_t c : row) *out++ = static_cast<char>(c);
  } else {
    for (char16_t c : row) *out++ = EncodeWindows1252(c);
  }
  return out;
}

// Room made up front for at most this many characters: far more than any
// magic data file holds, so a real file is read without moving its rows, while
// a huge file that is not one fails at its 32,768th line without first taking
// twice its size in memory.
constexpr std::size_t kMostCharactersReserved = std::size_t{1} << 23;

}  // namespace

Status ParseTextRows(std::string_view bytes, RowList& rows) {
  // Every line has at least one byte, and no character more than its bytes.
  rows.Reserve(std::min(bytes.size(), kMostCharactersReserved),
               static_cast<int>(std::min<std::size_t>(bytes.size(), RowList::kMaxRows - rows.Count())));
  std::u16string text;
  std::size_t start = 0;
  int line = 0;
  while (start < bytes.size()) {
    ++line;
    // A plain loop: find_first_of searches the set of line-end characters
    // once for every byte, which made reading several times slower.
    std::size_t end = start;
    while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') ++end;
    DecodeWindows1252(bytes.substr(start, end - start), text);
    if (!rows.Append(text)) {
      return Status::Error("more than 32,767 lines", line);
    }
    start = end;
    if (start < bytes.size()) {
      const bool cr = bytes[start] == '\r';
      ++start;
      if (cr && start < bytes.size() && bytes[start] == '\n') ++start;
    }
  }
  return Status::Ok();
}

std::string FormatTextRows(const RowList& rows) {
  std::size_t size = 0;
  for (int p = 0; p < rows.Count(); ++p) size += rows.RowAt(p)->size() + 2;
  // Written through a pointer into the sized string: appending byte by byte
  // cost more than the whole rest of a write.
  std::string bytes(size, '\0');
  char* out = bytes.data();
  for (int p = 0; p < rows.Count(); ++p) {
    out = EncodeRow(*rows.RowAt(p), out);
    *out++ = '\r';
    *out++ = '\n';
  }
  return bytes;
}

Status ReadTextRows(const std::filesystem::path& path, RowList& rows) {
  std::string bytes;
  Status read = ReadFileBytes(path, bytes);
  if (!read.ok()) return read.WithFile(PathText(path));
  return ParseTextRows(bytes, rows).WithFile(PathText(path));
}

Status WriteTextRows(const std::filesystem::path& path, const RowList& rows) {
  return ReplaceFileBytes(path, FormatTextRows(rows)).WithFile(PathText(path));
}

std::string PathText(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace md2conv
