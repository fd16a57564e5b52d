// SPDX-License-Identifier: GPL-3.0-or-later
// The file layer of the WebAssembly build. A web page has no file system of
// the user's: its files come in as bytes from a file chooser or a drop, and go
// out as a download, so every call that names a file or a descriptor fails
// with a reason and touches nothing.

#include "documents/file_io.h"

namespace md2conv {
namespace {

Status NoFiles() {
  return Status::Error(
      "a web page reads and writes no files by name; files are handed over as bytes");
}

}  // namespace

FileReader::~FileReader() = default;

Status FileReader::Open(const InputFile&, std::size_t& size) {
  // Nothing is ever open here.
  file_ = -1;
  owned_ = false;
  total_ = 0;
  size = 0;
  return NoFiles();
}

Status FileReader::Read(std::string_view& chunk) {
  chunk = std::string_view();
  return NoFiles();
}

Status ReplaceFileChunks(const std::filesystem::path&, ByteSource&) { return NoFiles(); }

Status CheckWritable(const std::filesystem::path&) { return NoFiles(); }

Status OverwriteFileInPlace(const std::filesystem::path&, ByteSource&) { return NoFiles(); }

bool WrittenAsItComes(const std::filesystem::path&) { return false; }

Status WriteOpenFile(int, ByteSource&) { return NoFiles(); }

bool IsOpenFile(int, const std::filesystem::path&) { return false; }

bool AreOneFile(int, int) { return false; }

// Names still name things in the page (the file a download is called
// after), as they are.
std::filesystem::path PathOf(std::string_view text) { return std::filesystem::path(text); }

std::filesystem::path SystemFileName(const std::filesystem::path& path) { return path; }

std::filesystem::path::string_type FileNameKey(const std::filesystem::path& name) {
  return name.native();
}

}  // namespace md2conv
