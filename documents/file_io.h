// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MD2CONV_DOCUMENTS_FILE_IO_H_
#define MD2CONV_DOCUMENTS_FILE_IO_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "documents/status.h"

namespace md2conv {

// The only place that talks to the operating system's files. Each function
// opens, uses and closes its file before it returns, on every way out.
// Failures carry the system's reason; the caller adds the file name.
// What is the same on every system is in file_io.cpp; each system's own
// part is in the files CMake chooses for it: *_posix.cpp (reading in
// file_read_posix.cpp, the safe replace in file_replace_posix.cpp, the
// in-place write in in_place_posix.cpp) or *_windows.cpp.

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
  // How many bytes all the pieces hold, where that is known before the
  // first: a write can then refuse what will not fit before it starts.
  virtual std::optional<std::size_t> KnownSize() const { return std::nullopt; }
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

// A file open for reading, read from start to end a chunk at a time by its
// caller: for a reader that goes at the pace of something else, such as a
// file write that takes what is read. A file it opened is closed when the
// reader goes; an open file it was given stays open.
class FileReader {
 public:
  FileReader() = default;
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;
  ~FileReader();

  // Opens `input`, once, with the preconditions ReadFileChunks states. Fails
  // when it cannot be opened, is a folder, is a regular file of more than
  // kMaxFileBytes, or on Windows is a path with a device's name (such as
  // "aux.md2"; the device namespace, \\.\AUX, opens the device). `size` is
  // its size when the system knows it (a regular file), else 0.
  Status Open(const InputFile& input, std::size_t& size);

  // Reads the next bytes of the opened file, at most kFileChunkBytes, into
  // `chunk`, which is empty at the end of the file and stays valid until the
  // next call. Fails when the system cannot read, or once more than
  // kMaxFileBytes have come, without giving any byte past that.
  Status Read(std::string_view& chunk);

 private:
  std::intptr_t file_ = -1;  // the system's descriptor or handle, or -1
  bool owned_ = false;       // opened here, so closed here
  std::size_t total_ = 0;    // the bytes read so far
  std::unique_ptr<char[]> buffer_;
};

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

// Makes the file at `path` hold exactly the bytes `source` gives, replacing
// an existing regular file safely: the bytes go to a temporary file in the
// same folder, which is flushed and renamed over it, so that on failure an
// existing file is unchanged and no temporary file is left behind. A file
// that cannot be opened for writing is not replaced. Symbolic links are
// followed and the file they lead to is replaced. A device takes the bytes
// as they come. A source that throws gives the write up: the exception goes
// on, and the file is left as on failure.
//
// On POSIX systems (file_replace_posix.cpp):
// - The temporary file has no name until the last moment where the system
//   allows (O_TMPFILE), else a name that starts with a dot and the target's
//   name and ends in ".tmp". A signal that ends the process part-way leaves
//   an existing file unchanged and removes the named temporary file.
// - It keeps the old file's owner and group, extended attributes (its access
//   control list among them) and permission bits, and nothing its folder
//   would add.
// - Where it could not keep what is set on the old file, where the folder
//   takes no new file, or where the rename is refused with EBUSY (the file
//   is a bind mount) or EXDEV, the file is overwritten in place instead, as
//   OverwriteFileInPlace does: all or nothing but for a power cut or SIGKILL.
// - In a folder where every user may add names (sticky and writable by
//   all, as /tmp), a symbolic link on the way to the file, in its folder
//   part or its last part, is followed only when it is the caller's own or
//   the folder owner's, and a file with more than one name there is not
//   written through: either is refused, and nothing is written, whatever
//   the system's own setting for such links.
// - A write past the process's file size limit (ulimit -f) fails, with the
//   limit in its reason, rather than ending the process (SIGXFSZ is
//   ignored while a file is written).
// - Links are followed at most 40 times, as by the system. A path to one of
//   the process's open descriptors (/dev/stdout, /dev/fd/N, /proc/self/fd/N)
//   is written as WriteOpenFile writes, and any other target that is not a
//   regular file (a device, a FIFO) as the bytes come.
// On Windows (file_io_windows.cpp):
// - The temporary file has a name (a dot, the target's name, a number,
//   ".tmp") from the start. Ctrl+C, Ctrl+Break and the closing of the
//   console remove it and end the process with STATUS_CONTROL_C_EXIT; a
//   process ended otherwise from outside may leave it behind.
// - An existing file's attributes (hidden, system, not indexed) go to the
//   new file, and ReplaceFileW puts it in the old one's place, which keeps
//   the access control list and alternate data streams where the system
//   has them; where ReplaceFileW fails, MoveFileEx renames it over instead.
//   The owner is not kept.
// - There is no writing in place: a read-only file, or one in a folder that
//   takes no new file, is refused before anything is written.
// - The names Windows keeps for its devices (CON, PRN, AUX, NUL, COM1 to
//   COM9, LPT1 to LPT9, COM and LPT with a superscript 1, 2 or 3, in any
//   case and with any extension) are refused;
//   the devices themselves, named in the device namespace (\\.\NUL), take
//   the bytes as they come. Symbolic links and junctions are followed.
Status ReplaceFileChunks(const std::filesystem::path& path, ByteSource& source);

// Says whether a file could be written at `path`, as far as that is known
// before any byte is made, without changing anything: fails, with the reason
// ReplaceFileChunks would give, when `path` is a folder, when its folder is
// missing or is a file, when its name is too long, when its links lead round
// in a circle, and on Windows when it is a device name. For a caller that
// would otherwise read a long or endless input before the write fails.
Status CheckWritable(const std::filesystem::path& path);

// Overwrites the existing file at `path` with the bytes `source` gives,
// where it is: the file keeps its place on disk, so every hard link to it,
// its owner and all that is set on it stay. All or nothing but for a power
// cut or SIGKILL: the bytes are gathered first; the file is locked against
// other writers of this program from before its length is read to the end;
// a length past the process's file size limit is refused and room for the
// bytes reserved before the first byte is written; the signals that would end
// the process wait (in the calling thread) until the file is whole again;
// and a write that fails part-way puts the old bytes, kept in memory, back:
// its reason then ends in "the file was left as it was", or, only where that
// fails too or the file cannot be read to keep them, in "the file may now be
// incomplete". A device takes the bytes as they come. ReplaceFileChunks uses
// this where a temporary file cannot take the file's place.
Status OverwriteFileInPlace(const std::filesystem::path& path, ByteSource& source);

// The same for bytes that are all at hand.
Status OverwriteFileBytesInPlace(const std::filesystem::path& path, std::string_view bytes);

// True when ReplaceFileChunks puts the bytes into the target at `path` as
// they come, rather than into a temporary file that takes its place once
// complete or gathered in memory first: a device; on POSIX systems also a
// FIFO or one of the process's open descriptors. A caller whose bytes may
// still fail part-way gathers them itself for such a target.
bool WrittenAsItComes(const std::filesystem::path& path);

// The same for bytes that are all at hand.
Status ReplaceFileBytes(const std::filesystem::path& path, std::string_view bytes);

// Safe replaces of many files, as ReplaceFileChunks makes them, that share
// their flushes: for a batch of files, where a flush of each costs far more
// than writing it. Each file is written aside as ReplaceFileChunks writes
// it; the files written aside are then made durable together, put in place
// one by one, and their folders flushed once each, at Commit, or earlier
// when as many wait as the process may keep open. Each file is still either
// the old one or the new one at every moment; a failure of one changes
// nothing of the others.
//
// On POSIX systems only an unnamed temporary file (O_TMPFILE), which leaves
// nothing behind whatever ends the process, waits for the shared flush;
// every other way of ReplaceFileChunks (a named temporary file, a write in
// place, a device) is taken to its end at once, flush included. The files
// waiting are flushed with one syncfs for each file system they are on (one
// by one where that fails, so that each gets its own result). On other
// systems every file is replaced at once, as ReplaceFileChunks does.
class ReplaceBatch {
 public:
  // Is told of each file that failed after its Add had succeeded (its path
  // as given to Add, and why), and of a folder whose new names could not be
  // made durable. Such a file is as it was before; every other one is new.
  using FailureReport = std::function<void(const std::filesystem::path& path, const Status&)>;

  explicit ReplaceBatch(FailureReport failed);
  ReplaceBatch(const ReplaceBatch&) = delete;
  ReplaceBatch& operator=(const ReplaceBatch&) = delete;
  // Drops the files still waiting: their targets stay as they were. Commit
  // first to keep them.
  ~ReplaceBatch();

  // Writes the bytes `source` gives for the file at `path`, as
  // ReplaceFileChunks does, and fails as it fails (the file is then as it
  // was), but may leave it waiting for Commit.
  Status Add(const std::filesystem::path& path, ByteSource& source);

  // Makes every file waiting durable and puts it in place, then flushes the
  // folders of all files put in place since the last Commit. Once it has
  // returned, every file added is durable but for those reported failed.
  void Commit();

 private:
  struct Waiting;
  void CommitWaiting();
  FailureReport failed_;
  std::unique_ptr<Waiting> waiting_;
};

// Writes all the bytes `source` gives to the file the process has open as
// `descriptor` (numbered as the C runtime numbers them: 1 is standard output,
// on Windows too), where it stands: a file opened for appending is appended
// to. A pipe that is full is waited on, also one set not to block. Fails with
// the system's reason; the descriptor stays open.
Status WriteOpenFile(int descriptor, ByteSource& source);

// The same for bytes that are all at hand.
Status WriteOpenFileBytes(int descriptor, std::string_view bytes);

// True when the file the process has open as `descriptor` is the file at
// `path` (through any link or spelling); false also when either is not there.
bool IsOpenFile(int descriptor, const std::filesystem::path& path);

// True when the descriptors `a` and `b` (numbered as for WriteOpenFile) are
// open on one regular file, however each was opened: for a caller that
// would otherwise write over what it reads. False for devices and pipes,
// which are not overwritten, and when either is not open.
bool AreOneFile(int a, int b);

// `path` as UTF-8 text, for messages.
std::string PathText(const std::filesystem::path& path);

// The path that `text` names, text as a person gives it (a command line
// argument, a name typed or chosen in a dialog). On POSIX systems its bytes
// are the name as they are, so that any name, UTF-8 or not, passes
// unchanged; on Windows it is UTF-8 and becomes the UTF-16 name of the same
// characters.
std::filesystem::path PathOf(std::string_view text);

// A key for the file name `name` that is the same for two names exactly
// where the system takes them as one name in a folder: on Windows, whose
// file systems ignore letter case, the name in capitals; elsewhere the
// name as it is.
std::filesystem::path::string_type FileNameKey(const std::filesystem::path& name);

// `path` with its last part named as the system names the file it opens:
// on Windows without the dots and blanks it ends in, which Windows drops
// ("track.md2." opens "track.md2"), unless the part is all dots and blanks
// or `path` is a literal \\?\ path; on POSIX systems `path` as it is. For
// a name made from another, such as an output's from its input's.
std::filesystem::path SystemFileName(const std::filesystem::path& path);

}  // namespace md2conv

#endif  // MD2CONV_DOCUMENTS_FILE_IO_H_
