#ifndef MD2CONV_DOCUMENTS_FILE_IO_H_
#define MD2CONV_DOCUMENTS_FILE_IO_H_

#include <cstddef>
#include <filesystem>
#include <functional>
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

// The most bytes a read hands over at once: few enough to stay in the
// processor's cache, enough that the system calls cost little.
inline constexpr std::size_t kFileChunkBytes = std::size_t{1} << 16;

// Takes the bytes of a file as they are read, piece by piece.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // The size of the file, told once before any of its bytes when the system
  // knows it (a regular file that is not empty).
  virtual void Expect(std::size_t size) = 0;
  // The next bytes of the file, at most kFileChunkBytes of them.
  virtual void Take(std::string_view bytes) = 0;
};

// Reads the file at `path` from start to end and hands its bytes to `sink` in
// order. Fails for a file of more than kMaxFileBytes, then without handing
// over any byte past that. After a failure the bytes already handed over are
// the caller's to drop.
Status ReadFileChunks(const std::filesystem::path& path, ByteSink& sink);

// Reads the whole file at `path` into `bytes`, which is unchanged on failure.
Status ReadFileBytes(const std::filesystem::path& path, std::string& bytes);

// Gives the bytes of a file being written, a piece at a time: each call the
// next piece, and an empty piece once there are no more. A piece stays valid
// until the next call.
using ByteSource = std::function<std::string_view()>;

// Makes the file at `path` hold exactly the bytes `next` gives, replacing an
// existing regular file atomically (write aside in the same folder, flush,
// then rename over). On failure an existing file is unchanged and no new file
// is left behind. A file that cannot be opened for writing is not replaced.
// A symbolic link is followed and the file it points to is replaced; a target
// that is not a regular file is written in place.
Status ReplaceFileChunks(const std::filesystem::path& path, const ByteSource& next);

// The same for bytes that are all at hand.
Status ReplaceFileBytes(const std::filesystem::path& path, std::string_view bytes);

}  // namespace md2conv

#endif  // MD2CONV_DOCUMENTS_FILE_IO_H_
