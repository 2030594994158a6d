#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/base/abandon.h"
#include "platform/files/paths.h"
#include "platform/os/env.h"
#include "platform/os/posix/posix_time.h"

namespace dorvesta {
namespace {

FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kRegular;
  if (S_ISDIR(mode)) return FileKind::kDirectory;
  return FileKind::kOther;
}

std::string OsPath(std::string_view path) {
  std::string os = NormalizeSeparators(path);
  return os.empty() ? "." : os;
}

Status ErrnoStatus(std::string_view what, std::string_view path) {
  const int error = errno;
  std::string message =
      std::string(what) + " \"" + std::string(path) + "\": " + std::strerror(error);
  return error == ENOENT ? NotFoundError(std::move(message)) : IoError(std::move(message));
}

}  // namespace

// ---------------------------------------------------------------------------
// RealFileSystem

Result<std::string> RealFileSystem::ReadFile(std::string_view path) {
  const std::string os = OsPath(path);
  // Non-blocking, so that a FIFO put in place of a file cannot hold the
  // program: it is refused below, before anything is read.
  const int fd = ::open(os.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return ErrnoStatus("cannot open", path);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return IoError("cannot read \"" + std::string(path) + "\": " +
                   (S_ISDIR(info.st_mode) ? "it is a folder" : "it is not a regular file"));
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      Status status = ErrnoStatus("cannot read", path);
      ::close(fd);
      return status;
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return bytes;
}

namespace {

// Writes `bytes` to the file `path` opened with `flags` (created when
// missing), whole or with the error.
Status WriteWhole(std::string_view path, std::string_view bytes, int flags,
                  const char* cannot_open) {
  const std::string os = OsPath(path);
  const int fd = ::open(os.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0644);
  if (fd < 0) return ErrnoStatus(cannot_open, path);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      Status status = ErrnoStatus("cannot write", path);
      ::close(fd);
      return status;
    }
    done += static_cast<std::size_t>(put);
  }
  if (::close(fd) != 0) return ErrnoStatus("cannot write", path);
  return Status::Ok();
}

}  // namespace

Status RealFileSystem::WriteFile(std::string_view path, std::string_view bytes) {
  return WriteWhole(path, bytes, O_TRUNC, "cannot create");
}

Status RealFileSystem::AppendFile(std::string_view path, std::string_view bytes) {
  return WriteWhole(path, bytes, O_APPEND, "cannot open");
}

Status RealFileSystem::Rename(std::string_view from, std::string_view to) {
  if (std::rename(OsPath(from).c_str(), OsPath(to).c_str()) != 0) {
    return ErrnoStatus("cannot rename to \"" + std::string(to) + "\"", from);
  }
  return Status::Ok();
}

Status RealFileSystem::RemoveFile(std::string_view path) {
  if (::unlink(OsPath(path).c_str()) != 0) return ErrnoStatus("cannot delete", path);
  return Status::Ok();
}

Status RealFileSystem::CreateDirectory(std::string_view path) {
  if (::mkdir(OsPath(path).c_str(), 0755) != 0) return ErrnoStatus("cannot create folder", path);
  return Status::Ok();
}

bool RealFileSystem::FileExists(std::string_view path) {
  struct stat info {};
  return ::stat(OsPath(path).c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool RealFileSystem::DirectoryExists(std::string_view path) {
  struct stat info {};
  return ::stat(OsPath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

Result<FileInfo> RealFileSystem::Stat(std::string_view path) {
  struct stat info {};
  if (::stat(OsPath(path).c_str(), &info) != 0) return ErrnoStatus("cannot look at", path);
  return FileInfo{KindOf(info.st_mode), static_cast<std::int64_t>(info.st_size),
                  FromUnixTime(info.st_mtime), static_cast<std::uint64_t>(info.st_ino)};
}

Result<std::vector<DirEntry>> RealFileSystem::List(std::string_view dir, std::string_view pattern) {
  std::vector<DirEntry> entries;
  const std::string os = OsPath(dir);
  DIR* handle = ::opendir(os.c_str());
  if (handle == nullptr) {
    if (errno == ENOENT || errno == ENOTDIR) return entries;
    return ErrnoStatus("cannot list folder", dir);
  }
  // Each entry is looked at from the open folder, not by its whole path
  // again: a folder may hold ten thousand files.
  const int folder = ::dirfd(handle);
  while (const dirent* item = ::readdir(handle)) {
    const std::string_view name = item->d_name;
    if (name == "." || name == ".." || !WildcardMatch(pattern, name)) continue;
    struct stat info {};
    // A link counts as what it points to; a dangling one as neither file
    // nor folder.
    if (::fstatat(folder, item->d_name, &info, 0) != 0 &&
        ::fstatat(folder, item->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
      continue;  // vanished meanwhile
    }
    entries.push_back({std::string(name), FromUnixTime(info.st_mtime), KindOf(info.st_mode),
                       static_cast<std::int64_t>(info.st_size),
                       static_cast<std::uint64_t>(info.st_ino)});
  }
  ::closedir(handle);
  SortByName(entries);
  return entries;
}

Result<std::vector<std::string>> RealFileSystem::ListFileNames(std::string_view dir,
                                                               std::string_view pattern) {
  std::vector<std::string> names;
  const std::string os = OsPath(dir);
  DIR* handle = ::opendir(os.c_str());
  if (handle == nullptr) {
    if (errno == ENOENT || errno == ENOTDIR) return names;
    return ErrnoStatus("cannot list folder", dir);
  }
  while (const dirent* item = ::readdir(handle)) {
    const std::string_view name = item->d_name;
    if (name == "." || name == ".." || !WildcardMatch(pattern, name)) continue;
    bool regular = item->d_type == DT_REG;
    if (item->d_type == DT_UNKNOWN || item->d_type == DT_LNK) {
      // The folder's file system does not say, or it is a link: look.
      struct stat info {};
      regular = ::fstatat(::dirfd(handle), item->d_name, &info, 0) == 0 && S_ISREG(info.st_mode);
    }
    if (regular) names.emplace_back(name);
  }
  ::closedir(handle);
  return names;
}

}  // namespace dorvesta
