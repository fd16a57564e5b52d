// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MD2CONV_DOCUMENTS_REPLACE_BATCH_POSIX_H_
#define MD2CONV_DOCUMENTS_REPLACE_BATCH_POSIX_H_

// The steps of the safe replace on POSIX systems (file_replace_posix.cpp)
// that a batch of replaces (ReplaceBatch, replace_batch_posix.cpp) takes
// apart, so that its files share one flush. Not part of the core's
// interface.

#include <filesystem>
#include <functional>

#include "documents/file_io.h"
#include "documents/status.h"
#include "documents/temporary_file_posix.h"

namespace md2conv::posix {

// A complete unnamed temporary file, not yet flushed, that is to take the
// place of `path` (in `folder`; `exists` says whether a file stands there).
// It is gone, and `path` as it was, once its descriptor is closed.
struct WrittenAside {
  TemporaryFile temporary;
  std::filesystem::path folder;
  std::filesystem::path path;
  bool exists = false;
};

// ReplaceFileChunks, but for `aside` not null: where the new bytes went into
// an unnamed temporary file, it is handed over in `aside` (its descriptor
// is then the caller's) instead of being flushed and put in place. Every
// other way (a named temporary file, a write in place, a device) goes to its
// end as in ReplaceFileChunks, and `aside->temporary.fd` stays -1.
Status ReplaceOrWriteAside(const std::filesystem::path& requested, ByteSource& source,
                           WrittenAside* aside);

// Puts the written and flushed `temporary` in the place of `path`, with
// every signal held, and calls `put` right after that, still with them held.
// Where a rename cannot do it (the file is a bind mount, or on another file
// system), the temporary file's bytes are written over the old file in place:
// the old file as open in `target` (for reading too when `readable`), or, for
// `target` -1, as opened here.
Status PutWrittenInPlace(const TemporaryFile& temporary, const std::filesystem::path& folder,
                         const std::filesystem::path& path, bool exists, int target, bool readable,
                         const std::function<void()>& put);

}  // namespace md2conv::posix

#endif  // MD2CONV_DOCUMENTS_REPLACE_BATCH_POSIX_H_
