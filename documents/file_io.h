#ifndef MD2CONV_DOCUMENTS_FILE_IO_H_
#define MD2CONV_DOCUMENTS_FILE_IO_H_

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "documents/status.h"

namespace md2conv {

// The only place that talks to the operating system's files. Each function
// opens, uses and closes its file before it returns, on every way out.
// Failures carry the system's reason; the caller adds the file name.

// The most a file read may hold. A magic data file is far smaller; the limit
// keeps a wrongly chosen huge file or an endless device such as /dev/zero
// from taking all memory.
inline constexpr std::size_t kMaxFileBytes = std::size_t{256} << 20;

inline Status FileTooLarge() {
  return Status::Error("cannot read: the file is larger than 256 MiB, too large for magic data");
}

// Reads the whole file at `path` into `bytes`. Fails for a file of more than
// kMaxFileBytes.
Status ReadFileBytes(const std::filesystem::path& path, std::string& bytes);

// Makes the file at `path` hold exactly `bytes`, replacing an existing regular
// file atomically (write aside in the same folder, flush, then rename over).
// On failure an existing file is unchanged and no new file is left behind.
// A file that cannot be opened for writing is not replaced.
// A symbolic link is followed and the file it points to is replaced; a target
// that is not a regular file is written in place.
Status ReplaceFileBytes(const std::filesystem::path& path, std::string_view bytes);

}  // namespace md2conv

#endif  // MD2CONV_DOCUMENTS_FILE_IO_H_
