// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/file_attributes_posix.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

namespace md2conv::posix {
namespace {

// The names of the extended attributes of `fd`, which include its access
// control list; none where the file system has none.
std::vector<std::string> AttributeNames(int fd) {
  std::vector<char> list;
  for (;;) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size <= 0) return {};
    list.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::flistxattr(fd, list.data(), list.size());
    if (got >= 0) {
      list.resize(static_cast<std::size_t>(got));
      break;
    }
    if (errno != ERANGE) return {};
  }
  std::vector<std::string> names;
  for (std::size_t at = 0; at < list.size();) {
    names.emplace_back(list.data() + at);
    at += names.back().size() + 1;
  }
  return names;
}

// The value of the attribute `name` of `fd`, or nothing.
std::optional<std::string> Attribute(int fd, const std::string& name) {
  for (;;) {
    const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
    if (size < 0) return std::nullopt;
    std::string value(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got));
      return value;
    }
    if (errno != ERANGE) return std::nullopt;
  }
}

}  // namespace

bool CopyOwnerAndAttributes(int from, int to, const struct stat& existing) {
  struct stat created {};
  if (::fstat(to, &created) != 0) return false;
  if ((created.st_uid != existing.st_uid || created.st_gid != existing.st_gid) &&
      ::fchown(to, existing.st_uid, existing.st_gid) != 0) {
    return false;
  }
  const std::vector<std::string> old_names = AttributeNames(from);
  // What the new file got from its folder (such as a default access control
  // list) and the old file does not have goes, or the new file could be open
  // to more users than the old.
  for (const std::string& name : AttributeNames(to)) {
    if (std::find(old_names.begin(), old_names.end(), name) != old_names.end()) continue;
    if (::fremovexattr(to, name.c_str()) != 0 && errno != ENODATA) return false;
  }
  for (const std::string& name : old_names) {
    const std::optional<std::string> value = Attribute(from, name);
    if (!value) return false;
    if (::fsetxattr(to, name.c_str(), value->data(), value->size(), 0) != 0 &&
        Attribute(to, name) != value) {
      return false;
    }
  }
  return ::fchmod(to, existing.st_mode & 07777) == 0;
}

}  // namespace md2conv::posix
