// SPDX-License-Identifier: GPL-3.0-or-later
// cmd and PowerShell hand "*.md2" to the program as it stands; Windows
// programs expand it themselves.

#include <windows.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "cli/wildcards.h"
#include "documents/file_io.h"

namespace md2conv::cli {
namespace {

// Where the file name part of `input` starts: after its last "\", "/" or
// the ":" of a drive.
std::size_t NameStart(std::string_view input) {
  const std::size_t separator = input.find_last_of("\\/:");
  return separator == std::string_view::npos ? 0 : separator + 1;
}

bool SameLetter(wchar_t a, wchar_t b) {
  return ::CompareStringOrdinal(&a, 1, &b, 1, TRUE) == CSTR_EQUAL;
}

// True when `name` matches `pattern`, "*" standing for any characters and
// "?" for one, letter case aside. FindFirstFile also matches the old short
// names ("*.md2" finds "track.md2x" by its short name TRACK~1.MD2), so every
// name it finds is checked again here.
bool Matches(std::wstring_view pattern, std::wstring_view name) {
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = std::wstring_view::npos;  // the last "*" seen, and where
  std::size_t star_at = 0;                     // in `name` it now stands
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == L'*') {
      star = p++;
      star_at = n;
    } else if (p < pattern.size() && (pattern[p] == L'?' || SameLetter(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (star != std::wstring_view::npos) {
      p = star + 1;
      n = ++star_at;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}

// Name order as Windows lists a folder: letter case aside, then by the
// characters' values.
bool InNameOrder(const std::wstring& a, const std::wstring& b) {
  const int order = ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                           static_cast<int>(b.size()), TRUE);
  return order != CSTR_EQUAL ? order == CSTR_LESS_THAN : a < b;
}

// The names of the files in the folder of `pattern` that match it.
std::vector<std::wstring> MatchingFiles(const std::wstring& pattern,
                                        std::wstring_view name_pattern) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    if (Matches(name_pattern, found.cFileName)) names.emplace_back(found.cFileName);
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  std::sort(names.begin(), names.end(), InNameOrder);
  return names;
}

}  // namespace

std::vector<std::string> ExpandWildcards(const std::vector<std::string>& inputs) {
  std::vector<std::string> expanded;
  for (const std::string& input : inputs) {
    const std::size_t name_start = NameStart(input);
    if (input.find_first_of("*?", name_start) == std::string::npos) {
      expanded.push_back(input);
      continue;
    }
    const std::wstring pattern = PathOf(input).wstring();
    const std::wstring name_pattern = PathOf(std::string_view(input).substr(name_start)).wstring();
    const std::vector<std::wstring> names = MatchingFiles(pattern, name_pattern);
    if (names.empty()) {
      expanded.push_back(input);
      continue;
    }
    for (const std::wstring& name : names) {
      expanded.push_back(input.substr(0, name_start) + PathText(name));
    }
  }
  return expanded;
}

}  // namespace md2conv::cli
