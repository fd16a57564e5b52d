// SPDX-License-Identifier: GPL-3.0-or-later
// ReplaceBatch of file_io.h where the system offers no file that waits
// without a name (Windows, the web page): every file is replaced at once.

#include "documents/file_io.h"

namespace md2conv {

struct ReplaceBatch::Waiting {};

ReplaceBatch::ReplaceBatch(FailureReport failed) : failed_(std::move(failed)) {}

ReplaceBatch::~ReplaceBatch() = default;

Status ReplaceBatch::Add(const std::filesystem::path& path, ByteSource& source) {
  return ReplaceFileChunks(path, source);
}

void ReplaceBatch::CommitWaiting() {}

void ReplaceBatch::Commit() {}

}  // namespace md2conv
