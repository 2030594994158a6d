#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>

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

std::int64_t UnixMilliseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
}

// Gives an owned, null-terminated string for the c_str() calls, which a string_view need not be.
// An empty path becomes ".", the current folder, because the system refuses an empty name with
// ENOENT.
std::string OsPath(std::string_view path) {
  std::string os = NormalizeSeparators(path);
  return os.empty() ? "." : os;
}

// Copies errno first, since building the message may allocate and change it. Only ENOENT becomes a
// not-found error; EACCES or ENOSPC, say, becomes an I/O error.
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
    // open() with O_RDONLY succeeds on a folder, so a folder is turned away here.
    return IoError("cannot read \"" + std::string(path) + "\": " +
                   (S_ISDIR(info.st_mode) ? "it is a folder" : "it is not a regular file"));
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      // A signal came before any byte was read; nothing is lost by asking again.
      if (errno == EINTR) continue;
      // Made before close(), which may overwrite errno.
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

// Writes every byte of `bytes` at the open file's position.
Status WriteBytes(int fd, std::string_view path, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return ErrnoStatus("cannot write", path);
    done += static_cast<std::size_t>(put);
  }
  return Status::Ok();
}

// Writes `bytes` to the file `path` opened with `flags` (created when
// missing), whole or with the error; with `sync`, onto the disk.
Status WriteWhole(std::string_view path, std::string_view bytes, int flags, const char* cannot_open,
                  bool sync = false) {
  const std::string os = OsPath(path);
  const int fd = ::open(os.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0644);
  if (fd < 0) return ErrnoStatus(cannot_open, path);
  if (Status written = WriteBytes(fd, path, bytes); !written.ok()) {
    ::close(fd);
    return written;
  }
  if (sync && ::fdatasync(fd) != 0) {
    Status status = ErrnoStatus("cannot put on the disk", path);
    ::close(fd);
    return status;
  }
  if (::close(fd) != 0) return ErrnoStatus("cannot write", path);
  return Status::Ok();
}

// Puts what was written to the file or folder open as `fd` on the disk.
Status SyncOpen(int fd, std::string_view path) {
  // A file system that cannot sync a folder (some network shares) says
  // EINVAL: its entries are as durable as it makes them.
  const bool failed = ::fsync(fd) != 0 && errno != EINVAL;
  return failed ? ErrnoStatus("cannot put on the disk", path) : Status::Ok();
}

Status SyncPath(std::string_view path, int flags) {
  const int fd = ::open(OsPath(path).c_str(), O_RDONLY | O_CLOEXEC | flags);
  if (fd < 0) return ErrnoStatus("cannot open", path);
  Status status = SyncOpen(fd, path);
  ::close(fd);
  return status;
}

// Whether one syncfs() of the disk puts on it every file's bytes and every
// folder's entries written before: local file systems that write back all
// their state at a sync. A network share's syncfs() promises less than a
// sync of each file.
bool SyncedWholeAtOnce(int fd) {
#ifdef __linux__
  struct statfs disk {};
  if (::fstatfs(fd, &disk) != 0) return false;
  switch (static_cast<unsigned long>(disk.f_type)) {
    case EXT4_SUPER_MAGIC:  // ext2 and ext3 too
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC:
      return true;
    default:
      return false;
  }
#else
  (void)fd;
  return false;
#endif
}

// Syncs every path (files or folders, as `flags` says): once per disk that
// SyncedWholeAtOnce(), one by one elsewhere. A path on a disk already seen
// costs one stat().
Status SyncInOneRound(const std::vector<std::string>& paths, int flags) {
  struct Disk {
    int fd;
    std::string path;  // the first path on it, to name it in a message
  };
  std::map<dev_t, Disk> disks;
  Status first;
  const auto failed = [&first](Status status) {
    if (first.ok()) first = std::move(status);
  };
  for (const std::string& path : paths) {
    const std::string os = OsPath(path);
    struct stat info {};
    const int found = (flags & O_NOFOLLOW) ? ::lstat(os.c_str(), &info) : ::stat(os.c_str(), &info);
    if (found != 0) {
      failed(ErrnoStatus("cannot open", path));
      continue;
    }
    if (disks.count(info.st_dev) > 0) continue;  // that disk's sync covers it
    const int fd = ::open(os.c_str(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0) {
      failed(ErrnoStatus("cannot open", path));
      continue;
    }
    // The first path of such a disk keeps its descriptor until the disk is synced.
    if (SyncedWholeAtOnce(fd) && disks.try_emplace(info.st_dev, Disk{fd, path}).second) continue;
    failed(SyncOpen(fd, path));
    ::close(fd);
  }
  for (const auto& [device, disk] : disks) {
#ifdef __linux__
    // Reports a write-back failure of the disk since the descriptor was
    // opened, or not yet seen by anyone.
    if (::syncfs(disk.fd) != 0) failed(ErrnoStatus("cannot put on the disk", disk.path));
#else
    failed(SyncOpen(disk.fd, disk.path));
#endif
    ::close(disk.fd);
  }
  return first;
}

}  // namespace

Status RealFileSystem::WriteFile(std::string_view path, std::string_view bytes) {
  return WriteWhole(path, bytes, O_TRUNC, "cannot create");
}

Status RealFileSystem::AppendFile(std::string_view path, std::string_view bytes) {
  return WriteWhole(path, bytes, O_APPEND, "cannot open");
}

Status RealFileSystem::WriteNewFile(std::string_view path, std::string_view bytes, Sync sync) {
  // O_EXCL refuses any existing entry, a link too, even a dangling one.
  return WriteWhole(path, bytes, O_EXCL | O_NOFOLLOW, "cannot create", sync == Sync::kSynced);
}

namespace {

// Held by its open descriptor, through which it is rewritten in place.
class PosixHeldFile final : public HeldFile {
 public:
  PosixHeldFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixHeldFile() override {
    // Deleted only while the name is still this file's.
    struct stat mine {
    }, named{};
    if (::fstat(fd_, &mine) == 0 && ::stat(OsPath(path_).c_str(), &named) == 0 &&
        mine.st_dev == named.st_dev && mine.st_ino == named.st_ino) {
      ::unlink(OsPath(path_).c_str());
    }
    ::close(fd_);
  }
  Status Rewrite(std::string_view bytes) override {
    if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) {
      return ErrnoStatus("cannot write", path_);
    }
    DV_RETURN_IF_ERROR(WriteBytes(fd_, path_, bytes));
    if (::fdatasync(fd_) != 0) return ErrnoStatus("cannot put on the disk", path_);
    return Status::Ok();
  }

 private:
  int fd_;
  std::string path_;
};

}  // namespace

Result<std::unique_ptr<HeldFile>> RealFileSystem::CreateHeldFile(std::string_view path,
                                                                 std::string_view bytes) {
  const std::string os = OsPath(path);
  const int fd = ::open(os.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return ErrnoStatus("cannot create", path);
  auto held = std::make_unique<PosixHeldFile>(fd, std::string(path));
  DV_RETURN_IF_ERROR(held->Rewrite(bytes));
  return std::unique_ptr<HeldFile>(std::move(held));
}

Status RealFileSystem::SyncFile(std::string_view path) { return SyncPath(path, O_NOFOLLOW); }

Status RealFileSystem::SyncFolder(std::string_view path) { return SyncPath(path, O_DIRECTORY); }

Status RealFileSystem::SyncFiles(const std::vector<std::string>& paths) {
  return SyncInOneRound(paths, O_NOFOLLOW);
}

Status RealFileSystem::SyncFolders(const std::vector<std::string>& paths) {
  return SyncInOneRound(paths, O_DIRECTORY);
}

// An existing file at `to` is replaced in one step. A not-found error can mean that `from` is
// missing or that the folder of `to` is, so the message names both paths.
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

// Makes only the last folder of the path: a missing parent gives a not-found error, a folder that
// already exists an I/O error (EEXIST).
Status RealFileSystem::CreateDirectory(std::string_view path) {
  if (::mkdir(OsPath(path).c_str(), 0755) != 0) return ErrnoStatus("cannot create folder", path);
  return Status::Ok();
}

// True for whatever is not a folder, so a FIFO counts although ReadFile refuses it. stat() follows
// links, so a dangling one gives false.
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
                  FromUnixTime(info.st_mtime), static_cast<std::uint64_t>(info.st_ino),
                  UnixMilliseconds(info.st_mtim)};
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
                       static_cast<std::uint64_t>(info.st_ino), UnixMilliseconds(info.st_mtim)});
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
      // A link to a regular file counts as one; if the target or the entry is gone, fstatat fails
      // and the name is left out.
      regular = ::fstatat(::dirfd(handle), item->d_name, &info, 0) == 0 && S_ISREG(info.st_mode);
    }
    if (regular) names.emplace_back(name);
  }
  ::closedir(handle);
  // The names stay in readdir's order, which is unspecified; List sorts its entries.
  return names;
}

}  // namespace dorvesta
