// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/file_names.h"

namespace md2conv {

std::filesystem::path PathOf(const QString& file_name) {
  // Wide, because a narrow string would be converted through a code page that may lack some
  // characters.
  return std::filesystem::path(file_name.toStdWString());
}

QString QStringOf(const std::filesystem::path& path) {
  // generic_wstring turns C:\a\b.md into C:/a/b.md.
  return QString::fromStdWString(path.generic_wstring());
}

}  // namespace md2conv
