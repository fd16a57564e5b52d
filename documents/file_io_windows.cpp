// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows counterpart of file_io_posix.cpp, with the same contract
// (file_io.h). File names go to the system as wide strings: on Windows
// std::filesystem::path holds wchar_t, so path.c_str() is what *W functions take.

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <random>
#include <string>

#include "documents/code_page.h"
#include "documents/console_guard_windows.h"
#include "documents/file_io.h"

namespace md2conv {
namespace {

namespace fs = std::filesystem;
using windows::ConsoleEventsHeld;
using windows::RemoveOnConsoleEvent;

// The most UTF-16 units of the target's name that go into the temporary
// file's name.
constexpr std::size_t kStemUnits = 32;

// The system's text for `error` in UTF-8, without the trailing period and
// line end Windows puts after it.
std::string SystemMessage(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring wide(buffer != nullptr ? buffer : L"", length);
  if (buffer != nullptr) ::LocalFree(buffer);
  while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' ' ||
                           wide.back() == L'.')) {
    wide.pop_back();
  }
  if (wide.empty()) return "system error " + std::to_string(error);
  return ToUtf8(wide);
}

Status SystemError(const std::string& what, DWORD error) {
  return Status::Error(what + ": " + SystemMessage(error));
}

// Windows has no error of its own for a folder given where a file belongs.
Status FolderError(const std::string& what) { return Status::Error(what + ": Is a directory"); }

// Closes a handle when it goes out of scope.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() {
    if (valid()) ::CloseHandle(handle_);
  }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }
  // Gives the handle up, to be closed by the caller.
  HANDLE Release() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }
  // Closes now and reports the system's error, if any.
  DWORD Close() {
    const BOOL closed = ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    return closed ? 0 : ::GetLastError();
  }

 private:
  HANDLE handle_;
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool IsFolder(const fs::path& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

DWORD WriteAll(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(handle, bytes.data(), chunk, &written, nullptr)) return ::GetLastError();
    bytes.remove_prefix(written);
  }
  return 0;
}

// Writes every piece `source` gives. Gives the system's error, if any.
DWORD WriteChunks(HANDLE handle, ByteSource& source) {
  for (std::string_view piece = source.Next(); !piece.empty(); piece = source.Next()) {
    if (const DWORD error = WriteAll(handle, piece)) return error;
  }
  return 0;
}

// What stands at a path that is about to be replaced.
enum class Target { kMissing, kRegularFile, kReadOnlyFile, kFolder, kDevice };

// Looks at `path`, following a symbolic link or junction: `final_path` is
// then the name of the file it leads to, so that replacing it keeps the link.
Target Inspect(const fs::path& path, fs::path& final_path) {
  final_path = path;
  FileHandle handle(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle.valid()) return IsFolder(path) ? Target::kFolder : Target::kMissing;
  if (::GetFileType(handle.get()) != FILE_TYPE_DISK) return Target::kDevice;
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(handle.get(), &info)) {
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Target::kFolder;
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) return Target::kReadOnlyFile;
  }
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    std::wstring name(MAX_PATH, L'\0');
    DWORD length = ::GetFinalPathNameByHandleW(
        handle.get(), name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
    if (length >= name.size()) {
      name.resize(length);
      length = ::GetFinalPathNameByHandleW(handle.get(), name.data(),
                                           static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
    }
    if (length > 0 && length < name.size()) {
      name.resize(length);
      final_path = name;
    }
  }
  return Target::kRegularFile;
}

// Why a file cannot be created in `folder`, in words that name what is
// wrong rather than the system's bare "The system cannot find the path".
Status CreationError(DWORD error, const fs::path& requested, const fs::path& path,
                     const fs::path& folder) {
  std::string what = "cannot create the file";
  if (path != requested) what += " the link leads to, \"" + PathText(path) + "\"";
  if (error == ERROR_PATH_NOT_FOUND) {
    return Status::Error(what + ": the folder \"" + PathText(folder) + "\" does not exist");
  }
  if (error == ERROR_FILENAME_EXCED_RANGE) {
    return Status::Error(what + ": its name is too long for the system");
  }
  return SystemError(what, error);
}

// The device `path` names by one of the names Windows keeps for its devices
// (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, and COM and LPT with a
// superscript 1, 2 or 3) in its last part, in any
// letter case and with any extension, as Windows reads them in any folder;
// empty for any other path, and for one in the device namespace (\\.\NAME)
// or given literally (\\?\), which mean what they say.
std::wstring ReservedDevice(const fs::path& path) {
  const std::wstring& text = path.native();
  if (text.starts_with(L"\\\\.\\") || text.starts_with(L"\\\\?\\")) return {};
  std::wstring base = path.filename().wstring();
  base = base.substr(0, base.find_first_of(L".:"));
  while (!base.empty() && base.back() == L' ') base.pop_back();
  for (wchar_t& c : base) {
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  }
  for (const wchar_t* name : {L"CON", L"PRN", L"AUX", L"NUL"}) {
    if (base == name) return base;
  }
  // The digit may also be a superscript one, 1 to 3 (U+00B9, U+00B2,
  // U+00B3), which Windows keeps as device names as well.
  if (base.size() == 4 && (base.starts_with(L"COM") || base.starts_with(L"LPT")) &&
      ((base[3] >= L'1' && base[3] <= L'9') || base[3] == L'\u00B9' || base[3] == L'\u00B2' ||
       base[3] == L'\u00B3')) {
    return base;
  }
  return {};
}

// Refuses a device name given as a file name: such a name opens the device,
// which would wait for input that never comes or swallow the output.
Status DeviceNameError(const std::string& what, const std::wstring& device) {
  const std::string name = PathText(fs::path(device));
  return Status::Error(what + ": \"" + name +
                       "\" is the name of a Windows device, whatever the extension; give \\\\.\\" +
                       name + " for the device itself");
}

// What stands where a file is to be written, found before anything is
// written, and why nothing can be written there when that is known.
struct Examined {
  Target target = Target::kMissing;
  fs::path path;  // the file the name leads to, through a link or junction
  fs::path folder;
  Status refused;
};

// Looks at `requested` and its folder. Refuses a device name, a folder, a
// folder that is missing or is a file, and a name too long.
Examined Examine(const fs::path& requested) {
  Examined examined;
  if (const std::wstring device = ReservedDevice(requested); !device.empty()) {
    examined.refused = DeviceNameError("cannot write", device);
    return examined;
  }
  examined.target = Inspect(requested, examined.path);
  const fs::path& path = examined.path;
  examined.folder = path.parent_path().empty() ? fs::path(L".") : path.parent_path();
  if (examined.target == Target::kFolder) {
    examined.refused = FolderError("cannot write");
  } else if (examined.target == Target::kMissing) {
    const DWORD folder = ::GetFileAttributesW(examined.folder.c_str());
    if (path.filename().native().size() > 255) {
      examined.refused =
          CreationError(ERROR_FILENAME_EXCED_RANGE, requested, path, examined.folder);
    } else if (folder == INVALID_FILE_ATTRIBUTES) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
        examined.refused = CreationError(ERROR_PATH_NOT_FOUND, requested, path, examined.folder);
      }
    } else if ((folder & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      std::string what = "cannot create the file";
      if (path != requested) what += " the link leads to, \"" + PathText(path) + "\"";
      examined.refused =
          Status::Error(what + ": \"" + PathText(examined.folder) + "\" is not a folder");
    }
  }
  return examined;
}

// Devices such as "NUL" or "CON" cannot be replaced; they take the bytes as
// they are.
Status WriteToDevice(const fs::path& path, ByteSource& source) {
  FileHandle handle(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.valid()) return SystemError("cannot open for writing", ::GetLastError());
  if (const DWORD error = WriteChunks(handle.get(), source)) {
    return SystemError("cannot write", error);
  }
  if (const DWORD error = handle.Close()) return SystemError("cannot write", error);
  return Status::Ok();
}

// The attributes a replaced file keeps. Read-only is not among them: such a
// file is not replaced. Archive is set on the new file in any case, as on
// every file whose content changed.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Puts the written and closed temporary file in the place of `path`. An
// existing file's attributes go to the new one first; ReplaceFileW then
// keeps what else Windows can carry over (the access control list, the
// alternate data streams, the creation time). Where it cannot, the file is
// moved over the old one as a rename would. Gives the system's error, if any.
DWORD PutInPlace(const fs::path& temporary, const fs::path& path, bool exists) {
  if (!exists) {
    return ::MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH)
               ? 0
               : ::GetLastError();
  }
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kKeptAttributes) != 0) {
    ::SetFileAttributesW(temporary.c_str(), attributes & kKeptAttributes);
  }
  if (::ReplaceFileW(path.c_str(), temporary.c_str(), nullptr,
                     REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr,
                     nullptr)) {
    return 0;
  }
  return ::MoveFileExW(temporary.c_str(), path.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? 0
             : ::GetLastError();
}

// Reads all of the file's bytes, from its start. Gives the system's error,
// if any.
DWORD ReadWhole(HANDLE handle, std::string& bytes) {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(handle, &size)) return ::GetLastError();
  bytes.assign(static_cast<std::size_t>(size.QuadPart), '\0');
  LARGE_INTEGER start{};
  if (!::SetFilePointerEx(handle, start, nullptr, FILE_BEGIN)) return ::GetLastError();
  std::size_t got = 0;
  while (got < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - got, 1u << 30));
    DWORD read = 0;
    if (!::ReadFile(handle, bytes.data() + got, chunk, &read, nullptr)) return ::GetLastError();
    if (read == 0) return ERROR_HANDLE_EOF;
    got += read;
  }
  return 0;
}

// Makes the file hold `bytes` from its start, and no more: room for them
// first (the file grows to its new length before a byte changes), then the
// bytes, then the end where they end.
DWORD WriteWhole(HANDLE handle, std::string_view bytes, std::size_t old_size) {
  LARGE_INTEGER end{};
  end.QuadPart = static_cast<LONGLONG>(std::max(bytes.size(), old_size));
  if (!::SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) || !::SetEndOfFile(handle)) {
    return ::GetLastError();
  }
  LARGE_INTEGER start{};
  if (!::SetFilePointerEx(handle, start, nullptr, FILE_BEGIN)) return ::GetLastError();
  for (std::size_t at = 0; at < bytes.size(); at += kFileChunkBytes) {
    if (const DWORD error = WriteAll(handle, bytes.substr(at, kFileChunkBytes))) return error;
  }
  end.QuadPart = static_cast<LONGLONG>(bytes.size());
  if (!::SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) || !::SetEndOfFile(handle) ||
      !::FlushFileBuffers(handle)) {
    return ::GetLastError();
  }
  return 0;
}

// The in-place write of OverwriteFileInPlace: locked against other writers,
// the old bytes kept to be put back, console events held while it writes.
Status OverwriteInPlace(HANDLE handle, std::string_view bytes) {
  OVERLAPPED whole{};
  if (!::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
    return SystemError("cannot lock the file against other writers", ::GetLastError());
  }
  struct Unlock {
    HANDLE handle;
    ~Unlock() {
      OVERLAPPED whole{};
      ::UnlockFileEx(handle, 0, MAXDWORD, MAXDWORD, &whole);
    }
  } unlock{handle};
  std::string old;
  if (const DWORD error = ReadWhole(handle, old)) {
    return Status::Error("cannot read the old content to keep it: " + SystemMessage(error) +
                         "; the file was left as it was");
  }
  const ConsoleEventsHeld held;
  const DWORD error = WriteWhole(handle, bytes, old.size());
  if (error == 0) return Status::Ok();
  if (WriteWhole(handle, old, old.size()) == 0) {
    return Status::Error("cannot write: " + SystemMessage(error) + "; the file was left as it was");
  }
  return Status::Error("cannot write: " + SystemMessage(error) +
                       "; the file may now be incomplete");
}

// How many names (hard links) the file at `path` has; 0 when that cannot be
// told.
DWORD LinkCount(const fs::path& path) {
  FileHandle file(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION information{};
  if (!file.valid() || !::GetFileInformationByHandle(file.get(), &information)) return 0;
  return information.nNumberOfLinks;
}

}  // namespace

FileReader::~FileReader() {
  if (owned_) ::CloseHandle(reinterpret_cast<HANDLE>(file_));
}

Status FileReader::Open(const InputFile& input, std::size_t& size) {
  size = 0;
  const auto* open = std::get_if<OpenFile>(&input);
  if (!open) {
    if (const std::wstring device = ReservedDevice(std::get<fs::path>(input)); !device.empty()) {
      return DeviceNameError("cannot open for reading", device);
    }
  }
  FileHandle opened(open ? INVALID_HANDLE_VALUE
                         : ::CreateFileW(std::get<fs::path>(input).c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
  HANDLE handle = opened.get();
  if (open) {
    // The C runtime's descriptor stands for a handle of the system's, which
    // stays the runtime's to close.
    handle = reinterpret_cast<HANDLE>(::_get_osfhandle(open->descriptor));
    if (handle == INVALID_HANDLE_VALUE) return SystemError("cannot read", ERROR_INVALID_HANDLE);
  } else if (!opened.valid()) {
    const DWORD error = ::GetLastError();
    if (IsFolder(std::get<fs::path>(input))) return FolderError("cannot read");
    return SystemError("cannot open for reading", error);
  }
  LARGE_INTEGER file_size{};
  if (::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileSizeEx(handle, &file_size)) {
    if (static_cast<unsigned long long>(file_size.QuadPart) > kMaxFileBytes) return FileTooLarge();
    size = static_cast<std::size_t>(file_size.QuadPart);
  }
  buffer_ = std::make_unique_for_overwrite<char[]>(kFileChunkBytes);
  file_ = reinterpret_cast<std::intptr_t>(handle);
  owned_ = opened.Release() != INVALID_HANDLE_VALUE;
  return Status::Ok();
}

Status FileReader::Read(std::string_view& chunk) {
  chunk = {};
  DWORD got = 0;
  if (!::ReadFile(reinterpret_cast<HANDLE>(file_), buffer_.get(), kFileChunkBytes, &got, nullptr)) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_BROKEN_PIPE) return Status::Ok();  // the writing end of a pipe has closed
    return SystemError("cannot read", error);
  }
  total_ += got;
  if (total_ > kMaxFileBytes) return FileTooLarge();
  chunk = std::string_view(buffer_.get(), got);
  return Status::Ok();
}

Status WriteOpenFile(int descriptor, ByteSource& source) {
  // As for reading: the handle stays the C runtime's to close.
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor));
  if (handle == INVALID_HANDLE_VALUE) return SystemError("cannot write", ERROR_INVALID_HANDLE);
  if (const DWORD error = WriteChunks(handle, source)) return SystemError("cannot write", error);
  return Status::Ok();
}

bool IsOpenFile(int descriptor, const fs::path& path) {
  const auto open = reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor));
  FileHandle named(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION a{}, b{};
  return open != INVALID_HANDLE_VALUE && named.valid() && ::GetFileInformationByHandle(open, &a) &&
         ::GetFileInformationByHandle(named.get(), &b) &&
         a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

bool AreOneFile(int a, int b) {
  const auto first = reinterpret_cast<HANDLE>(::_get_osfhandle(a));
  const auto second = reinterpret_cast<HANDLE>(::_get_osfhandle(b));
  BY_HANDLE_FILE_INFORMATION x{}, y{};
  return first != INVALID_HANDLE_VALUE && second != INVALID_HANDLE_VALUE &&
         ::GetFileType(first) == FILE_TYPE_DISK && ::GetFileInformationByHandle(first, &x) &&
         ::GetFileInformationByHandle(second, &y) &&
         (x.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
         x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
         x.nFileIndexLow == y.nFileIndexLow;
}

bool WrittenAsItComes(const fs::path& requested) {
  fs::path path;
  return Inspect(requested, path) == Target::kDevice;
}

Status CheckWritable(const fs::path& path) { return Examine(path).refused; }

Status ReplaceFileChunks(const fs::path& requested, ByteSource& source) {
  const Examined examined = Examine(requested);
  if (!examined.refused.ok()) return examined.refused;
  switch (examined.target) {
    case Target::kDevice:
      return WriteToDevice(requested, source);
    case Target::kReadOnlyFile:
      // Windows refuses to rename over a read-only file; saying so before
      // anything is written keeps the folder clean, under Wine as well.
      return SystemError("cannot replace the file", ERROR_ACCESS_DENIED);
    case Target::kFolder:
    case Target::kMissing:
    case Target::kRegularFile:
      break;
  }
  const fs::path& path = examined.path;
  const fs::path& folder = examined.folder;
  const bool exists = examined.target == Target::kRegularFile;
  // A file with more than one name (hard links) is written where it is, so
  // that every name sees the new bytes: a new file put in its place would
  // take only this name and leave the old bytes under the others.
  if (exists && LinkCount(path) > 1) return OverwriteFileInPlace(path, source);

  std::random_device seed;
  std::mt19937_64 random(seed());
  fs::path temporary;
  HANDLE raw_handle = INVALID_HANDLE_VALUE;
  DWORD error = 0;
  // Ctrl+C, Ctrl+Break or a closing console remove the temporary file from
  // the moment it is there; it is open for deleting so that it can go then.
  RemoveOnConsoleEvent remove_on_console_event;
  // The temporary name starts with the file's own name, cut short (never inside
  // a surrogate pair) so that it stays a valid name for any name the target
  // may have: a 255-character name plus the additions would be too long.
  std::wstring stem = path.filename().wstring();
  if (stem.size() > kStemUnits) {
    std::size_t cut = kStemUnits;
    if (stem[cut] >= 0xDC00 && stem[cut] <= 0xDFFF) --cut;
    stem.resize(cut);
  }
  for (int attempt = 0; attempt < 100 && raw_handle == INVALID_HANDLE_VALUE; ++attempt) {
    std::wstring name = L".";
    name += stem;
    name += L'.';
    name += std::to_wstring(random() % 1000000000);
    name += L".tmp";
    temporary = folder / name;
    raw_handle = ::CreateFileW(temporary.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE,
                               nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (raw_handle == INVALID_HANDLE_VALUE) {
      error = ::GetLastError();
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    } else {
      remove_on_console_event.Watch(temporary);
    }
  }
  if (raw_handle == INVALID_HANDLE_VALUE) return CreationError(error, requested, path, folder);
  FileHandle handle(raw_handle);
  // The temporary file goes again on every way out but success, also when
  // `source` throws; it is closed first, as Windows deletes no open file.
  struct RemoveTemporaryFile {
    FileHandle& handle;
    const fs::path& path;
    bool keep = false;
    ~RemoveTemporaryFile() {
      if (keep) return;
      if (handle.valid()) handle.Close();
      ::DeleteFileW(path.c_str());
    }
  } remove_temporary{handle, temporary};

  if (const DWORD failure = WriteChunks(handle.get(), source)) {
    return SystemError("cannot write", failure);
  }
  if (!::FlushFileBuffers(handle.get())) return SystemError("cannot write", ::GetLastError());
  if (const DWORD failure = handle.Close()) return SystemError("cannot write", failure);
  if (const DWORD failure = PutInPlace(temporary, path, exists)) {
    return SystemError("cannot replace the file", failure);
  }
  remove_temporary.keep = true;
  return Status::Ok();
}

Status OverwriteFileInPlace(const fs::path& path, ByteSource& source) {
  if (const std::wstring device = ReservedDevice(path); !device.empty()) {
    return DeviceNameError("cannot write", device);
  }
  FileHandle handle(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.valid()) {
    const DWORD error = ::GetLastError();
    if (IsFolder(path)) return FolderError("cannot write");
    return SystemError("cannot open for writing", error);
  }
  if (::GetFileType(handle.get()) != FILE_TYPE_DISK) {
    if (const DWORD error = WriteChunks(handle.get(), source)) {
      return SystemError("cannot write", error);
    }
    return Status::Ok();
  }
  std::string bytes;
  for (std::string_view piece = source.Next(); !piece.empty(); piece = source.Next()) {
    bytes.append(piece);
  }
  return OverwriteInPlace(handle.get(), bytes);
}

fs::path PathOf(std::string_view text) { return fs::path(std::u8string(text.begin(), text.end())); }

fs::path SystemFileName(const fs::path& path) {
  if (path.native().starts_with(L"\\\\?\\")) return path;
  const std::wstring name = path.filename().wstring();
  const std::size_t kept = name.find_last_not_of(L". ");
  if (kept == std::wstring::npos || kept + 1 == name.size()) return path;
  return path.parent_path() / name.substr(0, kept + 1);
}

fs::path::string_type FileNameKey(const fs::path& name) {
  // Capitals as the system maps them without regard to any language, as the
  // file system compares names.
  std::wstring key = name.native();
  if (key.empty()) return key;
  const int size = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, key.c_str(),
                                   static_cast<int>(key.size()), nullptr, 0, nullptr, nullptr, 0);
  if (size <= 0) return key;
  std::wstring upper(static_cast<std::size_t>(size), L'\0');
  ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, key.c_str(), static_cast<int>(key.size()),
                  upper.data(), size, nullptr, nullptr, 0);
  return upper;
}

}  // namespace md2conv
