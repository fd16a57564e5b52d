// The Windows counterpart of file_io_posix.cpp, with the same contract
// (file_io.h). File names go to the system as wide strings: on Windows
// std::filesystem::path holds wchar_t, so path.c_str() is what *W functions take.

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <random>
#include <string>

#include "documents/file_io.h"

namespace md2conv {
namespace {

namespace fs = std::filesystem;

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

  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                        nullptr, nullptr);
  return text;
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

}  // namespace

FileReader::~FileReader() {
  if (owned_) ::CloseHandle(reinterpret_cast<HANDLE>(file_));
}

Status FileReader::Open(const InputFile& input, std::size_t& size) {
  size = 0;
  const auto* open = std::get_if<OpenFile>(&input);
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
  buffer_ = std::make_unique<char[]>(kFileChunkBytes);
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

bool WrittenAsItComes(const fs::path& requested) {
  fs::path path;
  return Inspect(requested, path) == Target::kDevice;
}

Status ReplaceFileChunks(const fs::path& requested, ByteSource& source) {
  fs::path path;
  switch (Inspect(requested, path)) {
    case Target::kFolder:
      return FolderError("cannot write");
    case Target::kDevice:
      return WriteToDevice(requested, source);
    case Target::kReadOnlyFile:
      // Windows refuses to rename over a read-only file; saying so before
      // anything is written keeps the folder clean, under Wine as well.
      return SystemError("cannot replace the file", ERROR_ACCESS_DENIED);
    case Target::kMissing:
    case Target::kRegularFile:
      break;
  }

  const fs::path folder = path.parent_path().empty() ? fs::path(L".") : path.parent_path();
  std::random_device seed;
  std::mt19937_64 random(seed());
  fs::path temporary;
  HANDLE raw_handle = INVALID_HANDLE_VALUE;
  DWORD error = 0;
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
    raw_handle = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (raw_handle == INVALID_HANDLE_VALUE) {
      error = ::GetLastError();
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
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
  if (!::MoveFileExW(temporary.c_str(), path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return SystemError("cannot replace the file", ::GetLastError());
  }
  remove_temporary.keep = true;
  return Status::Ok();
}

fs::path PathOf(std::string_view text) { return fs::path(std::u8string(text.begin(), text.end())); }

}  // namespace md2conv
