#ifndef MD2CONV_DOCUMENTS_FILE_IO_H_
#define MD2CONV_DOCUMENTS_FILE_IO_H_

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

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

// Gives the bytes of a file being written, a piece at a time.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The next piece, or an empty piece once there are no more. A piece stays
  // valid until the next call.
  virtual std::string_view Next() = 0;
};

// A file the process already has open for reading, such as its standard
// input, which has no path: its descriptor as the C runtime numbers them
// (0 is standard input, on Windows too) and the name messages give it.
struct OpenFile {
  int descriptor;
  std::string name;
};

// What a read takes its bytes from: the file at a path, which the read opens
// and closes, or a file that is already open, which stays open.
using InputFile = std::variant<std::filesystem::path, OpenFile>;

// The name messages give `input`: its path as UTF-8 text, or its own name.
std::string InputName(const InputFile& input);

// Reads `input` from start to end (an open file from where it stands) and
// hands its bytes to `sink` in order. Fails for more than kMaxFileBytes, then
// without handing over any byte past that, and for a folder. After a failure
// the bytes already handed over are the caller's to drop.
// An open file must be open for reading. Its bytes are taken with the
// system's own calls, past the buffers of the C and C++ libraries: nothing
// may have been read from it through those (std::cin, stdin) before, and
// their text or binary mode does not matter.
Status ReadFileChunks(const InputFile& input, ByteSink& sink);

// Reads the whole of `input` into `bytes`, which is unchanged on failure.
Status ReadFileBytes(const InputFile& input, std::string& bytes);

// Makes the file at `path` hold exactly the bytes `source` gives, replacing an
// existing regular file atomically (write aside in the same folder, flush,
// then rename over). On failure an existing file is unchanged and no new file
// is left behind. A file that cannot be opened for writing is not replaced.
// A symbolic link is followed and the file it points to is replaced; a target
// that is not a regular file is written in place.
Status ReplaceFileChunks(const std::filesystem::path& path, ByteSource& source);

// The same for bytes that are all at hand.
Status ReplaceFileBytes(const std::filesystem::path& path, std::string_view bytes);

// `path` as UTF-8 text, for messages.
std::string PathText(const std::filesystem::path& path);

}  // namespace md2conv

#endif  // MD2CONV_DOCUMENTS_FILE_IO_H_
