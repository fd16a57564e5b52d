// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MD2CONV_DOCUMENTS_IN_PLACE_POSIX_H_
#define MD2CONV_DOCUMENTS_IN_PLACE_POSIX_H_

// The in-place write on POSIX systems: the file keeps its place on disk (its
// inode, with everything set on it, and every hard link to it) and gets the
// new bytes over the old. Used by the safe replace (file_replace_posix.cpp)
// where a temporary file cannot take the file's place, and by
// OverwriteFileInPlace (file_io.h). Not part of the core's interface.

#include <string_view>

#include "documents/status.h"

namespace md2conv::posix {

// Makes the regular file open as `fd` (for writing, and for reading too when
// `readable`) hold exactly `bytes`, all or nothing but for a power cut or
// SIGKILL:
// - the file is locked against other writers (flock, exclusive) from before
//   its length is read to the end;
// - a length over the process's file size limit (RLIMIT_FSIZE) is refused,
//   and room for all the bytes is reserved, before the first byte is written;
// - while it is written, the signals that end a process are held back in the
//   calling thread and act once the file is whole again, and SIGXFSZ is
//   ignored, so that an oversized write fails rather than ends the process;
// - a write that fails part-way puts the old bytes, kept in memory, back,
//   and the reason says "the file was left as it was"; only when that fails
//   too (or the file could not be read to keep them) it says "the file may
//   now be incomplete".
Status OverwriteInPlace(int fd, bool readable, std::string_view bytes);

}  // namespace md2conv::posix

#endif  // MD2CONV_DOCUMENTS_IN_PLACE_POSIX_H_
