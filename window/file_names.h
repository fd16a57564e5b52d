// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MD2CONV_WINDOW_FILE_NAMES_H_
#define MD2CONV_WINDOW_FILE_NAMES_H_

#include <filesystem>

#include <QString>

namespace md2conv {

// A file name as the dialogs and Qt give it, as the operating system names
// the file: UTF-16 on Windows, the bytes of the file system's encoding
// elsewhere.
std::filesystem::path PathOf(const QString& file_name);

// The other way round, with "/" between the names on every system, as Qt
// writes them.
QString QStringOf(const std::filesystem::path& path);

}  // namespace md2conv

#endif  // MD2CONV_WINDOW_FILE_NAMES_H_
