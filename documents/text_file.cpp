#include "documents/text_file.h"

#include "documents/code_page.h"
#include "documents/file_io.h"

namespace md2conv {

Status ParseTextRows(std::string_view bytes, RowList& rows) {
  std::size_t start = 0;
  int line = 0;
  while (start < bytes.size()) {
    ++line;
    std::size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = bytes.size();
    if (!rows.Append(DecodeWindows1252(bytes.substr(start, end - start)))) {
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
  std::string bytes;
  bytes.reserve(size);
  for (int p = 0; p < rows.Count(); ++p) {
    const std::u16string_view row = *rows.RowAt(p);
    for (char16_t c : row) bytes.push_back(EncodeWindows1252(c));
    bytes += "\r\n";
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
