// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MD2CONV_DOCUMENTS_FILE_ATTRIBUTES_POSIX_H_
#define MD2CONV_DOCUMENTS_FILE_ATTRIBUTES_POSIX_H_

// What a file has beyond its bytes on POSIX systems, carried over from an
// old file to the temporary file that replaces it (file_replace_posix.cpp).
// Not part of the core's interface.

#include <sys/stat.h>

namespace md2conv::posix {

// Gives the new file `to` what the old file `from` has beyond its bytes:
// owner and group, extended attributes with the access control list, and
// permission bits, in this order, since a change of owner clears set-user-ID
// bits and a new access control list changes the group bits. False when any
// of it cannot be carried over.
bool CopyOwnerAndAttributes(int from, int to, const struct stat& existing);

}  // namespace md2conv::posix

#endif  // MD2CONV_DOCUMENTS_FILE_ATTRIBUTES_POSIX_H_
