// SPDX-License-Identifier: GPL-3.0-or-later
#include <QByteArray>
#include <QFile>

#include "window/file_names.h"

namespace md2conv {

std::filesystem::path PathOf(const QString& file_name) {
  // A POSIX path stores narrow bytes unconverted, so encodeName alone settles the encoding;
  // decodeName below must stay its counterpart.
  return std::filesystem::path(QFile::encodeName(file_name).toStdString());
}

QString QStringOf(const std::filesystem::path& path) {
  return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

}  // namespace md2conv
