// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MD2CONV_TESTING_TEST_SUPPORT_H_
#define MD2CONV_TESTING_TEST_SUPPORT_H_

// Helpers that the tests of every folder share: row lists, files and
// folders, and inputs that break things. Nothing of it is part of a program.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "documents/code_page.h"
#include "documents/row_list.h"

namespace md2conv::testing {

inline RowList Rows(std::initializer_list<std::u16string_view> rows) {
  RowList list;
  for (std::u16string_view row : rows) list.Append(row);
  return list;
}

inline std::vector<std::string> Texts(const RowList& rows) {
  std::vector<std::string> texts;
  for (int p = 0; p < rows.Count(); ++p) texts.push_back(ToUtf8(*rows.RowAt(p)));
  return texts;
}

inline std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void PutFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// `count` lines of "1", each ended by CR LF.
inline std::string Lines(int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += "1\r\n";
  return bytes;
}

// Every byte value, an escape sequence that would clear a terminal, then
// random bytes (the same each time); line 3 starts with two control
// characters, where a conversion wants its first number.
inline std::string Garbage() {
  std::string bytes;
  for (int byte = 0; byte < 256; ++byte) {
    if (byte != '\r' && byte != '\n') bytes.push_back(static_cast<char>(byte));
  }
  bytes += "\r\n\x1B[2J\x07\r\n\x01\x02\x1B\xFF\xFE\r\n";
  std::mt19937 random(7);
  for (int i = 0; i < 4096; ++i) bytes.push_back(static_cast<char>(random() & 0xFF));
  return bytes;
}

// Every entry below `folder` by its name relative to it (UTF-8, with "/"):
// a file's bytes, "<folder>", or "-> target" for a symbolic link. Two
// snapshots are equal when nothing in the folder changed.
inline std::map<std::string, std::string> FolderSnapshot(const std::filesystem::path& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::u8string relative =
        std::filesystem::relative(entry.path(), folder).generic_u8string();
    const std::string name(relative.begin(), relative.end());
    if (entry.is_symlink()) {
      entries[name] = "-> " + std::filesystem::read_symlink(entry.path()).generic_string();
    } else if (entry.is_directory()) {
      entries[name] = "<folder>";
    } else {
      entries[name] = FileBytes(entry.path());
    }
  }
  return entries;
}

inline std::filesystem::path Fixture(std::string_view name) {
  return std::filesystem::path(MD2CONV_FIXTURES) / name;
}

// A fresh, empty folder for one test, removed again when it goes out of scope.
class TempFolder {
 public:
  // Creating the folder is the test for a free name, so two tests running at
  // once never share one.
  TempFolder() {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (;;) {
      path_ = base / ("md2conv-test-" + std::to_string(random() % 1000000000));
      if (std::filesystem::create_directory(path_)) break;
    }
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }
  // Names of the entries in the folder (UTF-8), for checking that nothing was left.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      const std::u8string name = entry.path().filename().u8string();
      names.emplace_back(name.begin(), name.end());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace md2conv::testing

#endif  // MD2CONV_TESTING_TEST_SUPPORT_H_
