// The machine's file system on Windows, through the wide-character calls:
// bytes are read and written as they are (no text mode), names are UTF-8 in
// the program and UTF-16 for the system, and a rename replaces its target.
#include <windows.h>
// The system's macro would rename our FileSystem::CreateDirectory here.
#undef CreateDirectory

#include <algorithm>
#include <string>

#include "platform/files/paths.h"
#include "platform/os/env.h"
#include "platform/os/windows/wide_names.h"
#include "platform/os/windows/windows_time.h"

namespace dorvesta {
namespace {

// A rename onto a file that another program has open (a viewer, a virus
// scanner) fails until that program lets go; it is tried again this often.
constexpr int kRenameAttempts = 5;
constexpr DWORD kRenameRetryMs = 50;

std::string SystemMessage(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT), reinterpret_cast<LPWSTR>(&text), 0,
      nullptr);
  std::string message = length > 0 ? NarrowName(std::wstring_view(text, length))
                                   : "system error " + std::to_string(error);
  if (text != nullptr) ::LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == '.' || message.back() == ' ')) {
    message.pop_back();
  }
  return message;
}

bool IsNotFound(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
         error == ERROR_INVALID_NAME || error == ERROR_DIRECTORY || error == ERROR_BAD_NETPATH;
}

Status LastErrorStatus(std::string_view what, std::string_view path, DWORD error) {
  std::string message =
      std::string(what) + " \"" + std::string(path) + "\": " + SystemMessage(error);
  if (IsNotFound(error)) return NotFoundError(std::move(message));
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
    return BusyError(std::move(message));
  }
  return IoError(std::move(message));
}

Status LastErrorStatus(std::string_view what, std::string_view path) {
  return LastErrorStatus(what, path, ::GetLastError());
}

FileKind KindOf(DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FileKind::kDirectory;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return FileKind::kOther;
  return FileKind::kRegular;
}

std::int64_t SizeOf(DWORD high, DWORD low) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32) | low);
}

// Closes a handle when it goes out of scope.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (valid()) ::CloseHandle(handle_);
  }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }
  // Closes now, reporting whether the system could.
  bool Close() {
    const bool closed = ::CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE handle_;
};

// Writes every byte to the open file, leaving it open.
Status WriteBytes(Handle& file, std::string_view path, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 30));
    DWORD put = 0;
    if (!::WriteFile(file.get(), bytes.data() + done, chunk, &put, nullptr)) {
      return LastErrorStatus("cannot write", path);
    }
    done += put;
  }
  return Status::Ok();
}

Status WriteAll(Handle& file, std::string_view path, std::string_view bytes) {
  DV_RETURN_IF_ERROR(WriteBytes(file, path, bytes));
  if (!file.Close()) return LastErrorStatus("cannot write", path);
  return Status::Ok();
}

// Reads `file` from where it stands to its end.
Result<std::string> ReadToEnd(Handle& file, std::string_view path) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) {
      return LastErrorStatus("cannot read", path);
    }
    if (got == 0) break;
    bytes.append(buffer, got);
  }
  return bytes;
}

// Calls `on_entry(find_data)` for each entry of `dir` but "." and "..". A
// folder that does not exist has none.
template <typename OnEntry>
Status ForEachEntry(std::string_view dir, OnEntry on_entry) {
  std::wstring pattern = WidePath(dir);
  if (!pattern.empty() && pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW data;
  // Our own wildcard match applies to the long names: the system's would
  // also match the short 8.3 names ("*.jpg" would find "photo.jpeg").
  HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                   nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (IsNotFound(error) || error == ERROR_NO_MORE_FILES) return Status::Ok();
    return LastErrorStatus("cannot list folder", dir, error);
  }
  do {
    const std::wstring_view name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    on_entry(data);
  } while (::FindNextFileW(find, &data));
  const DWORD error = ::GetLastError();
  ::FindClose(find);
  if (error != ERROR_NO_MORE_FILES) return LastErrorStatus("cannot list folder", dir, error);
  return Status::Ok();
}

}  // namespace

// ---------------------------------------------------------------------------
// RealFileSystem

Result<std::string> RealFileSystem::ReadFile(std::string_view path) {
  const std::wstring wide = WidePath(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return IoError("cannot read \"" + std::string(path) + "\": it is a folder");
  }
  // Readers are welcome, writers are not: a file that its writer still holds
  // open cannot be opened so (kBusy), and nobody can start writing it while
  // it is read here.
  Handle file(::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return LastErrorStatus("cannot open", path);
  if (::GetFileType(file.get()) != FILE_TYPE_DISK) {
    return IoError("cannot read \"" + std::string(path) + "\": it is not a regular file");
  }
  return ReadToEnd(file, path);
}

Status RealFileSystem::WriteFile(std::string_view path, std::string_view bytes) {
  Handle file(::CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return LastErrorStatus("cannot create", path);
  return WriteAll(file, path, bytes);
}

Status RealFileSystem::AppendFile(std::string_view path, std::string_view bytes) {
  // Others may read and append too (the log, open in an editor).
  Handle file(::CreateFileW(WidePath(path).c_str(), FILE_APPEND_DATA,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return LastErrorStatus("cannot open", path);
  return WriteAll(file, path, bytes);
}

Status RealFileSystem::WriteNewFile(std::string_view path, std::string_view bytes, Sync sync) {
  // CREATE_NEW refuses any existing entry, a link included: the bytes land
  // in a new file and nowhere else.
  Handle file(::CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                            nullptr));
  if (!file.valid()) return LastErrorStatus("cannot create", path);
  DV_RETURN_IF_ERROR(WriteBytes(file, path, bytes));
  if (sync == Sync::kSynced && !::FlushFileBuffers(file.get())) {
    return LastErrorStatus("cannot put on the disk", path);
  }
  if (!file.Close()) return LastErrorStatus("cannot write", path);
  return Status::Ok();
}

namespace {

// Held by its open handle, which lets others read it but neither write,
// rename nor delete it; the system deletes it when the handle closes, also
// when the process ends without closing it.
class WindowsHeldFile final : public HeldFile {
 public:
  WindowsHeldFile(HANDLE handle, std::string path) : file_(handle), path_(std::move(path)) {}
  Status Rewrite(std::string_view bytes) override {
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(file_.get(), start, nullptr, FILE_BEGIN) ||
        !::SetEndOfFile(file_.get())) {
      return LastErrorStatus("cannot write", path_);
    }
    // The handle stays open: it is what holds the file.
    DV_RETURN_IF_ERROR(WriteBytes(file_, path_, bytes));
    if (!::FlushFileBuffers(file_.get())) return LastErrorStatus("cannot put on the disk", path_);
    return Status::Ok();
  }

 private:
  Handle file_;
  std::string path_;
};

}  // namespace

Result<std::unique_ptr<HeldFile>> RealFileSystem::CreateHeldFile(std::string_view path,
                                                                 std::string_view bytes) {
  const HANDLE handle = ::CreateFileW(
      WidePath(path).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, CREATE_NEW,
      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastErrorStatus("cannot create", path);
  auto held = std::make_unique<WindowsHeldFile>(handle, std::string(path));
  DV_RETURN_IF_ERROR(held->Rewrite(bytes));
  return std::unique_ptr<HeldFile>(std::move(held));
}

Result<std::string> RealFileSystem::ReadHeldFile(std::string_view path) {
  // Shares writing and deletion with its holder: read as it stands.
  Handle file(::CreateFileW(WidePath(path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return LastErrorStatus("cannot open", path);
  return ReadToEnd(file, path);
}

Status RealFileSystem::SyncFile(std::string_view path) {
  Handle file(::CreateFileW(WidePath(path).c_str(), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return LastErrorStatus("cannot open", path);
  if (!::FlushFileBuffers(file.get())) return LastErrorStatus("cannot put on the disk", path);
  return Status::Ok();
}

Status RealFileSystem::SyncFolder(std::string_view path) {
  // Renames are made with MOVEFILE_WRITE_THROUGH and files are flushed
  // before them: the folder's entries are on the disk already.
  if (!DirectoryExists(path)) {
    return NotFoundError("cannot sync the folder \"" + std::string(path) + "\": no such folder");
  }
  return Status::Ok();
}

Status RealFileSystem::Rename(std::string_view from, std::string_view to) {
  const std::wstring wide_from = WidePath(from), wide_to = WidePath(to);
  // The target is replaced in one step, and the rename is on disk before
  // the call returns: a reader finds the old file or the new one.
  for (int attempt = 1;; ++attempt) {
    if (::MoveFileExW(wide_from.c_str(), wide_to.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return Status::Ok();
    }
    const DWORD error = ::GetLastError();
    const bool held = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
    if (!held || attempt == kRenameAttempts) {
      return LastErrorStatus("cannot rename to \"" + std::string(to) + "\"", from, error);
    }
    ::Sleep(kRenameRetryMs);
  }
}

Status RealFileSystem::RemoveFile(std::string_view path) {
  if (!::DeleteFileW(WidePath(path).c_str())) return LastErrorStatus("cannot delete", path);
  return Status::Ok();
}

Status RealFileSystem::CreateDirectory(std::string_view path) {
  if (!::CreateDirectoryW(WidePath(path).c_str(), nullptr)) {
    return LastErrorStatus("cannot create folder", path);
  }
  return Status::Ok();
}

bool RealFileSystem::FileExists(std::string_view path) {
  const DWORD attributes = ::GetFileAttributesW(WidePath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool RealFileSystem::DirectoryExists(std::string_view path) {
  const DWORD attributes = ::GetFileAttributesW(WidePath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

Result<FileInfo> RealFileSystem::Stat(std::string_view path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &data)) {
    return LastErrorStatus("cannot look at", path);
  }
  return FileInfo{KindOf(data.dwFileAttributes), SizeOf(data.nFileSizeHigh, data.nFileSizeLow),
                  FromFileTime(data.ftLastWriteTime), /*file_id=*/0,
                  UnixMillisecondsOf(data.ftLastWriteTime)};
}

Result<std::vector<DirEntry>> RealFileSystem::List(std::string_view dir, std::string_view pattern) {
  std::vector<DirEntry> entries;
  DV_RETURN_IF_ERROR(ForEachEntry(dir, [&](const WIN32_FIND_DATAW& data) {
    std::string name = NarrowName(data.cFileName);
    if (!WildcardMatch(pattern, name)) return;
    entries.push_back({std::move(name), FromFileTime(data.ftLastWriteTime),
                       KindOf(data.dwFileAttributes), SizeOf(data.nFileSizeHigh, data.nFileSizeLow),
                       /*file_id=*/0, UnixMillisecondsOf(data.ftLastWriteTime)});
  }));
  SortByName(entries);
  return entries;
}

Result<std::vector<std::string>> RealFileSystem::ListFileNames(std::string_view dir,
                                                               std::string_view pattern) {
  std::vector<std::string> names;
  DV_RETURN_IF_ERROR(ForEachEntry(dir, [&](const WIN32_FIND_DATAW& data) {
    if (KindOf(data.dwFileAttributes) != FileKind::kRegular) return;
    std::string name = NarrowName(data.cFileName);
    if (WildcardMatch(pattern, name)) names.push_back(std::move(name));
  }));
  return names;
}

}  // namespace dorvesta
