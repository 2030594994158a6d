#include "platform/files/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/base/abandon.h"
#include "platform/files/paths.h"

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

void SortByName(std::vector<DirEntry>& entries) {
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return NameLess(a.name, b.name); });
}

}  // namespace

Status WriteFileAtomically(FileSystem& fs, std::string_view path, std::string_view bytes) {
  const std::string temporary = std::string(path) + ".part";
  Status status = fs.WriteFile(temporary, bytes);
  if (status.ok()) status = fs.Rename(temporary, path);
  if (!status.ok()) IgnoreFailure(fs.RemoveFile(temporary));
  return status;
}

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

Status RealFileSystem::WriteFile(std::string_view path, std::string_view bytes) {
  const std::string os = OsPath(path);
  const int fd = ::open(os.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return ErrnoStatus("cannot create", path);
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

Status RealFileSystem::AppendFile(std::string_view path, std::string_view bytes) {
  const std::string os = OsPath(path);
  const int fd = ::open(os.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return ErrnoStatus("cannot open", path);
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
                  FromUnixTime(info.st_mtime)};
}

Result<std::vector<DirEntry>> RealFileSystem::List(std::string_view dir, std::string_view pattern) {
  std::vector<DirEntry> entries;
  const std::string os = OsPath(dir);
  DIR* handle = ::opendir(os.c_str());
  if (handle == nullptr) {
    if (errno == ENOENT || errno == ENOTDIR) return entries;
    return ErrnoStatus("cannot list folder", dir);
  }
  while (const dirent* item = ::readdir(handle)) {
    const std::string_view name = item->d_name;
    if (name == "." || name == ".." || !WildcardMatch(pattern, name)) continue;
    struct stat info {};
    const std::string full = os + "/" + std::string(name);
    // A link counts as what it points to; a dangling one as neither file
    // nor folder.
    if (::stat(full.c_str(), &info) != 0 && ::lstat(full.c_str(), &info) != 0) {
      continue;  // vanished meanwhile
    }
    entries.push_back({std::string(name), FromUnixTime(info.st_mtime), KindOf(info.st_mode),
                       static_cast<std::int64_t>(info.st_size)});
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
      const std::string full = os + "/" + std::string(name);
      regular = ::stat(full.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    }
    if (regular) names.emplace_back(name);
  }
  ::closedir(handle);
  return names;
}

// ---------------------------------------------------------------------------
// MemoryFileSystem

MemoryFileSystem& MemoryFileSystem::operator=(MemoryFileSystem&& other) {
  if (this == &other) return *this;
  std::scoped_lock lock(mutex_, other.mutex_);
  clock_ = other.clock_;
  files_ = std::move(other.files_);
  dirs_ = std::move(other.dirs_);
  return *this;
}

std::string MemoryFileSystem::Key(std::string_view path) {
  const std::string normal = NormalizeSeparators(path);
  std::string out = !normal.empty() && normal[0] == '/' ? "/" : "";
  std::size_t pos = 0;
  while (pos <= normal.size()) {
    std::size_t next = normal.find('/', pos);
    if (next == std::string::npos) next = normal.size();
    const std::string_view part = std::string_view(normal).substr(pos, next - pos);
    if (!part.empty() && part != ".") {
      if (!out.empty() && out.back() != '/') out += '/';
      out += part;
    }
    pos = next + 1;
  }
  return out;
}

void MemoryFileSystem::AddParents(const std::string& key) {
  std::string_view dir = DirName(key);
  while (!dir.empty()) {
    dirs_[std::string(dir)] = true;
    dir = DirName(dir);
  }
}

Result<std::string> MemoryFileSystem::ReadFile(std::string_view path) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = files_.find(Key(path));
  if (it == files_.end())
    return NotFoundError("cannot open \"" + std::string(path) + "\": no such file");
  if (it->second.special)
    return IoError("cannot read \"" + std::string(path) + "\": it is not a regular file");
  return it->second.bytes;
}

Status MemoryFileSystem::WriteFile(std::string_view path, std::string_view bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string key = Key(path);
  if (dirs_.count(key))
    return IoError("cannot create \"" + std::string(path) + "\": it is a folder");
  AddParents(key);
  files_[key] = {std::string(bytes), Stamp()};
  return Status::Ok();
}

Status MemoryFileSystem::AppendFile(std::string_view path, std::string_view bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string key = Key(path);
  if (dirs_.count(key)) return IoError("cannot open \"" + std::string(path) + "\": it is a folder");
  AddParents(key);
  File& file = files_[key];
  file.bytes.append(bytes);
  file.last_write = Stamp();
  return Status::Ok();
}

Status MemoryFileSystem::Rename(std::string_view from, std::string_view to) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = files_.find(Key(from));
  if (it == files_.end())
    return NotFoundError("cannot rename \"" + std::string(from) + "\": no such file");
  File file = std::move(it->second);
  files_.erase(it);
  const std::string key = Key(to);
  AddParents(key);
  files_[key] = std::move(file);
  return Status::Ok();
}

Status MemoryFileSystem::RemoveFile(std::string_view path) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (files_.erase(Key(path)) == 0)
    return NotFoundError("cannot delete \"" + std::string(path) + "\": no such file");
  return Status::Ok();
}

Status MemoryFileSystem::CreateDirectory(std::string_view path) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string key = Key(path);
  if (dirs_.count(key) || files_.count(key))
    return IoError("cannot create folder \"" + std::string(path) + "\": it exists");
  AddParents(key);
  dirs_[key] = true;
  return Status::Ok();
}

bool MemoryFileSystem::FileExists(std::string_view path) {
  std::lock_guard<std::mutex> lock(mutex_);
  return files_.count(Key(path)) > 0;
}

bool MemoryFileSystem::DirectoryExists(std::string_view path) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string key = Key(path);
  return key.empty() || dirs_.count(key) > 0;
}

Result<FileInfo> MemoryFileSystem::Stat(std::string_view path) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string key = Key(path);
  if (const auto it = files_.find(key); it != files_.end()) {
    return FileInfo{it->second.special ? FileKind::kOther : FileKind::kRegular,
                    static_cast<std::int64_t>(it->second.bytes.size()), it->second.last_write};
  }
  if (key.empty() || dirs_.count(key)) return FileInfo{FileKind::kDirectory, 0, {}};
  return NotFoundError("cannot look at \"" + std::string(path) + "\": no such file");
}

Result<std::vector<DirEntry>> MemoryFileSystem::List(std::string_view dir,
                                                     std::string_view pattern) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string base = Key(dir);
  std::vector<DirEntry> entries;
  const auto consider = [&](const std::string& key, const FileInfo& info) {
    if (std::string(DirName(key)) != base) return;
    const std::string_view name = BaseName(key);
    if (WildcardMatch(pattern, name)) {
      entries.push_back({std::string(name), info.last_write, info.kind, info.size});
    }
  };
  for (const auto& [key, file] : files_) {
    consider(key, {file.special ? FileKind::kOther : FileKind::kRegular,
                   static_cast<std::int64_t>(file.bytes.size()), file.last_write});
  }
  for (const auto& [key, unused] : dirs_) consider(key, {FileKind::kDirectory, 0, {}});
  SortByName(entries);
  return entries;
}

void MemoryFileSystem::AddSpecialEntry(std::string_view path, LocalTime time) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string key = Key(path);
  AddParents(key);
  files_[key] = {"", time, /*special=*/true};
}

Result<std::vector<std::string>> MemoryFileSystem::ListFileNames(std::string_view dir,
                                                                 std::string_view pattern) {
  DV_ASSIGN_OR_RETURN(const std::vector<DirEntry> entries, List(dir, pattern));
  std::vector<std::string> names;
  for (const DirEntry& entry : entries) {
    if (entry.is_regular()) names.push_back(entry.name);
  }
  return names;
}

void MemoryFileSystem::SetLastWrite(std::string_view path, LocalTime time) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = files_.find(Key(path));
  if (it != files_.end()) it->second.last_write = time;
}

std::vector<std::string> MemoryFileSystem::Files() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> names;
  for (const auto& [key, unused] : files_) names.push_back(key);
  return names;
}

// ---------------------------------------------------------------------------
// FaultyFileSystem

bool FaultyFileSystem::Fails(Op op, std::string_view path) const {
  const std::string normal = NormalizeSeparators(path);
  return std::any_of(rules_.begin(), rules_.end(), [&](const Rule& rule) {
    return rule.op == op && normal.find(rule.path_part) != std::string::npos;
  });
}

#define DV_INJECT(op, path, verb) \
  if (Fails(op, path))            \
  return IoError(std::string("cannot ") + verb + " \"" + std::string(path) + "\": injected fault")

Result<std::string> FaultyFileSystem::ReadFile(std::string_view path) {
  DV_INJECT(Op::kRead, path, "read");
  return base().ReadFile(path);
}
Status FaultyFileSystem::WriteFile(std::string_view path, std::string_view bytes) {
  DV_INJECT(Op::kWrite, path, "write");
  return base().WriteFile(path, bytes);
}
Status FaultyFileSystem::AppendFile(std::string_view path, std::string_view bytes) {
  DV_INJECT(Op::kWrite, path, "write");
  return base().AppendFile(path, bytes);
}
Status FaultyFileSystem::Rename(std::string_view from, std::string_view to) {
  DV_INJECT(Op::kRename, to, "rename to");
  return base().Rename(from, to);
}
Status FaultyFileSystem::RemoveFile(std::string_view path) {
  DV_INJECT(Op::kRemove, path, "delete");
  return base().RemoveFile(path);
}
Status FaultyFileSystem::CreateDirectory(std::string_view path) {
  DV_INJECT(Op::kCreateDirectory, path, "create folder");
  return base().CreateDirectory(path);
}
Result<std::vector<DirEntry>> FaultyFileSystem::List(std::string_view dir,
                                                     std::string_view pattern) {
  DV_INJECT(Op::kList, dir, "list");
  return base().List(dir, pattern);
}
Result<std::vector<std::string>> FaultyFileSystem::ListFileNames(std::string_view dir,
                                                                 std::string_view pattern) {
  DV_INJECT(Op::kList, dir, "list");
  return base().ListFileNames(dir, pattern);
}
#undef DV_INJECT

}  // namespace dorvesta
