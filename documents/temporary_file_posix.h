// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MD2CONV_DOCUMENTS_TEMPORARY_FILE_POSIX_H_
#define MD2CONV_DOCUMENTS_TEMPORARY_FILE_POSIX_H_

// The temporary file of the safe replace on POSIX systems
// (file_replace_posix.cpp): the new content is written to it, beside the
// target, and it is then renamed over the target. Not part of the core's
// interface.

#include <sys/types.h>

#include <filesystem>

namespace md2conv::posix {

// A temporary file open for writing and reading (its bytes are read back
// where it cannot be renamed over the target), or why there is none.
struct TemporaryFile {
  int fd = -1;
  int error = 0;               // why there is none
  bool unnamed = false;        // an unnamed file (O_TMPFILE), which ends with its descriptor
  std::filesystem::path name;  // a named one's name
};

// Creates the temporary file for `path` in `folder` with the permission bits
// `mode`: a file without a name where the system and file system allow
// (nothing is left behind, whatever ends the process), else one with a name
// that starts with a dot and the target's name and ends in ".tmp".
TemporaryFile CreateTemporaryFile(const std::filesystem::path& folder,
                                  const std::filesystem::path& path, mode_t mode);

// Renames the written temporary file over `path` (or, for a target that
// does not `exist`, links it there), with every signal held. Nothing of it
// is left when that fails. Gives the system's error, if any.
int PutInPlace(const TemporaryFile& temporary, const std::filesystem::path& folder,
               const std::filesystem::path& path, bool exists);

}  // namespace md2conv::posix

#endif  // MD2CONV_DOCUMENTS_TEMPORARY_FILE_POSIX_H_
