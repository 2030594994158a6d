#include "platform/files/file_system.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

#include "platform/base/abandon.h"
#include "platform/files/paths.h"

namespace dorvesta {

void SortByName(std::vector<DirEntry>& entries) {
  // A folder may hold ten thousand files: each name is folded once, their
  // places are sorted, and then each entry is moved once.
  std::vector<std::string> keys;
  keys.reserve(entries.size());
  for (const DirEntry& entry : entries) keys.push_back(NameOrderKey(entry.name));
  std::vector<std::uint32_t> order(entries.size());
  std::iota(order.begin(), order.end(), 0);
  // Names of one folder seldom differ only in case: one comparison of the
  // keys decides nearly every pair.
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    const int by_key = keys[a].compare(keys[b]);
    return by_key != 0 ? by_key < 0 : entries[a].name < entries[b].name;
  });
  std::vector<DirEntry> sorted;
  sorted.reserve(entries.size());
  for (const std::uint32_t i : order) sorted.push_back(std::move(entries[i]));
  entries = std::move(sorted);
}

namespace {

// Each path synced by `sync`; the first failure, after trying them all.
template <typename Sync>
Status SyncEach(const std::vector<std::string>& paths, Sync sync) {
  Status first;
  for (const std::string& path : paths) {
    Status status = sync(path);
    if (first.ok()) first = std::move(status);
  }
  return first;
}

}  // namespace

Status FileSystem::SyncFiles(const std::vector<std::string>& paths) {
  return SyncEach(paths, [this](std::string_view path) { return SyncFile(path); });
}

Status FileSystem::SyncFolders(const std::vector<std::string>& paths) {
  return SyncEach(paths, [this](std::string_view path) { return SyncFolder(path); });
}

Status WriteNewFileOver(FileSystem& fs, std::string_view path, std::string_view bytes,
                        FileSystem::Sync sync) {
  Status status = fs.WriteNewFile(path, bytes, sync);
  // Only when something holds the name is it removed, and the file created
  // once more: a missing name, the usual case, costs no deletion.
  if (!status.ok() && fs.RemoveFile(path).ok()) status = fs.WriteNewFile(path, bytes, sync);
  return status;
}

Status WriteFileAtomically(FileSystem& fs, std::string_view path, std::string_view bytes) {
  const std::string temporary = std::string(path) + std::string(kTemporarySuffix);
  Status status = WriteNewFileOver(fs, temporary, bytes, FileSystem::Sync::kSynced);
  if (status.ok()) status = fs.Rename(temporary, path);
  if (!status.ok()) IgnoreFailure(fs.RemoveFile(temporary));
  return status;
}

// ---------------------------------------------------------------------------
// MemoryFileSystem

MemoryFileSystem& MemoryFileSystem::operator=(MemoryFileSystem&& other) {
  if (this == &other) return *this;
  std::scoped_lock lock(mutex_, other.mutex_);
  clock_ = other.clock_;
  names_ = other.names_;
  files_ = std::move(other.files_);
  dirs_ = std::move(other.dirs_);
  last_id_ = other.last_id_;
  return *this;
}

std::string MemoryFileSystem::Key(std::string_view path) const {
  std::string key = NormalizePath(path);
  if (names_ == NameCase::kIgnored) key = FoldNameCase(key);
  return key;
}

// Expects a normalised path that still has its spelling, not a key, and the mutex held by the
// caller. For "a/b/c.txt" it adds "a/b" and then "a".
void MemoryFileSystem::AddParents(const std::string& spelled) {
  std::string_view dir = DirName(spelled);
  while (!dir.empty()) {
    dirs_.emplace(Key(dir), std::string(dir));  // an existing folder keeps its spelling
    dir = DirName(dir);
  }
}

Result<std::string> MemoryFileSystem::ReadFile(std::string_view path) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Folders live in dirs_, so reading one ends as "no such file".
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
  const std::string spelled = NormalizePath(path);
  AddParents(spelled);
  File& file = files_[key];
  if (file.spelled.empty()) file.spelled = spelled;  // a replaced file keeps its name
  if (file.id == 0) file.id = ++last_id_;
  file.bytes = std::string(bytes);
  Stamp(file);
  file.special = false;
  return Status::Ok();
}

Status MemoryFileSystem::WriteNewFile(std::string_view path, std::string_view bytes, Sync) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string key = Key(path);
    if (files_.count(key) || dirs_.count(key)) {
      return IoError("cannot create \"" + std::string(path) + "\": it exists");
    }
  }
  return WriteFile(path, bytes);
}

namespace {

class MemoryHeldFile final : public HeldFile {
 public:
  MemoryHeldFile(MemoryFileSystem& fs, std::string path, std::string bytes)
      : fs_(fs), path_(std::move(path)), bytes_(std::move(bytes)) {}
  ~MemoryHeldFile() override {
    // Only when it is still ours.
    if (fs_.ReadFile(path_).value_or("") == bytes_) IgnoreFailure(fs_.RemoveFile(path_));
  }
  Status Rewrite(std::string_view bytes) override {
    bytes_ = std::string(bytes);
    return fs_.WriteFile(path_, bytes);
  }

 private:
  MemoryFileSystem& fs_;
  std::string path_;
  std::string bytes_;
};

}  // namespace

Result<std::unique_ptr<HeldFile>> MemoryFileSystem::CreateHeldFile(std::string_view path,
                                                                   std::string_view bytes) {
  DV_RETURN_IF_ERROR(WriteNewFile(path, bytes, Sync::kSynced));
  return std::unique_ptr<HeldFile>(
      std::make_unique<MemoryHeldFile>(*this, std::string(path), std::string(bytes)));
}

Status MemoryFileSystem::SyncFile(std::string_view path) {
  if (!FileExists(path))
    return NotFoundError("cannot sync \"" + std::string(path) + "\": no such file");
  return Status::Ok();
}

Status MemoryFileSystem::SyncFolder(std::string_view path) {
  if (!DirectoryExists(path)) {
    return NotFoundError("cannot sync the folder \"" + std::string(path) + "\": no such folder");
  }
  return Status::Ok();
}

Status MemoryFileSystem::AppendFile(std::string_view path, std::string_view bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string key = Key(path);
  if (dirs_.count(key)) return IoError("cannot open \"" + std::string(path) + "\": it is a folder");
  const std::string spelled = NormalizePath(path);
  AddParents(spelled);
  File& file = files_[key];
  if (file.spelled.empty()) file.spelled = spelled;
  if (file.id == 0) file.id = ++last_id_;
  file.bytes.append(bytes);
  Stamp(file);
  return Status::Ok();
}

Status MemoryFileSystem::Rename(std::string_view from, std::string_view to) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = files_.find(Key(from));
  if (it == files_.end())
    return NotFoundError("cannot rename \"" + std::string(from) + "\": no such file");
  File file = std::move(it->second);
  files_.erase(it);
  file.spelled = NormalizePath(to);  // a rename names the file anew
  AddParents(file.spelled);
  files_[Key(to)] = std::move(file);
  return Status::Ok();
}

Status MemoryFileSystem::RemoveFile(std::string_view path) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Only files_ is touched: a folder path counts as not found, and the parent folders remain when
  // their last file goes.
  if (files_.erase(Key(path)) == 0)
    return NotFoundError("cannot delete \"" + std::string(path) + "\": no such file");
  return Status::Ok();
}

Status MemoryFileSystem::CreateDirectory(std::string_view path) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string key = Key(path);
  if (dirs_.count(key) || files_.count(key))
    return IoError("cannot create folder \"" + std::string(path) + "\": it exists");
  const std::string spelled = NormalizePath(path);
  AddParents(spelled);
  dirs_[key] = spelled;
  return Status::Ok();
}

bool MemoryFileSystem::FileExists(std::string_view path) {
  std::lock_guard<std::mutex> lock(mutex_);
  return files_.count(Key(path)) > 0;
}

bool MemoryFileSystem::DirectoryExists(std::string_view path) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string key = Key(path);
  // An empty key stands for the current folder (the path "." normalises to it). It has no entry in
  // dirs_ but exists all the same.
  return key.empty() || dirs_.count(key) > 0;
}

Result<FileInfo> MemoryFileSystem::Stat(std::string_view path) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string key = Key(path);
  if (const auto it = files_.find(key); it != files_.end()) {
    return FileInfo{it->second.special ? FileKind::kOther : FileKind::kRegular,
                    static_cast<std::int64_t>(it->second.bytes.size()), it->second.last_write,
                    it->second.id, it->second.last_write_utc_ms};
  }
  if (key.empty() || dirs_.count(key)) return FileInfo{FileKind::kDirectory, 0, {}};
  return NotFoundError("cannot look at \"" + std::string(path) + "\": no such file");
}

Result<std::vector<DirEntry>> MemoryFileSystem::List(std::string_view dir,
                                                     std::string_view pattern) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string base = Key(dir);
  std::vector<DirEntry> entries;
  const auto consider = [&](const std::string& key, const std::string& spelled,
                            const FileInfo& info) {
    if (DirName(key) != base) return;
    const std::string_view name = BaseName(spelled);
    if (WildcardMatch(pattern, name)) {
      entries.push_back({std::string(name), info.last_write, info.kind, info.size, info.file_id,
                         info.last_write_utc_ms});
    }
  };
  for (const auto& [key, file] : files_) {
    consider(key, file.spelled,
             {file.special ? FileKind::kOther : FileKind::kRegular,
              static_cast<std::int64_t>(file.bytes.size()), file.last_write, file.id,
              file.last_write_utc_ms});
  }
  for (const auto& [key, spelled] : dirs_) consider(key, spelled, {FileKind::kDirectory, 0, {}});
  SortByName(entries);
  return entries;
}

void MemoryFileSystem::AddSpecialEntry(std::string_view path, LocalTime time) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string spelled = NormalizePath(path);
  AddParents(spelled);
  files_[Key(path)] = {"", time, /*special=*/true, spelled, time.seconds * 1000, ++last_id_};
}

Result<std::vector<std::string>> MemoryFileSystem::ListFileNames(std::string_view dir,
                                                                 std::string_view pattern) {
  // Takes no lock here because List() does: std::mutex is not recursive, and locking it twice on
  // one thread would be undefined.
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
  if (it != files_.end()) {
    it->second.last_write = time;
    it->second.last_write_utc_ms = time.seconds * 1000;
  }
}

std::vector<std::string> MemoryFileSystem::Files() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> names;
  for (const auto& [key, file] : files_) names.push_back(file.spelled);
  return names;
}

// ---------------------------------------------------------------------------
// FaultyFileSystem

bool FaultyFileSystem::Fails(Op op, std::string_view path) const {
  // Only separators are unified here; "./" and letter case stay as given. The rule's own text is
  // not converted, so it has to be written with "/".
  const std::string normal = NormalizeSeparators(path);
  return std::any_of(rules_.begin(), rules_.end(), [&](const Rule& rule) {
    return rule.op == op && normal.find(rule.path_part) != std::string::npos;
  });
}

// Expands to an `if` with a `return`, completed by the semicolon at the place of use. The failure
// comes before the call to the base, so an injected fault leaves the base unchanged.
#define DV_INJECT(op, path, verb) \
  if (Fails(op, path))            \
  return IoError(std::string("cannot ") + verb + " \"" + std::string(path) + "\": injected fault")

Result<std::string> FaultyFileSystem::ReadFile(std::string_view path) {
  DV_INJECT(Op::kRead, path, "read");
  return base().ReadFile(path);
}
bool FaultyFileSystem::DiskFull(std::string_view path) const {
  const std::string normal = NormalizeSeparators(path);
  return std::any_of(full_.begin(), full_.end(), [&](const std::string& part) {
    return normal.find(part) != std::string::npos;
  });
}

namespace {

Status DiskFullError(std::string_view path) {
  return IoError("cannot write \"" + std::string(path) + "\": no space left on the device");
}

}  // namespace

Status FaultyFileSystem::WriteFile(std::string_view path, std::string_view bytes) {
  DV_INJECT(Op::kWrite, path, "write");
  if (DiskFull(path)) {
    IgnoreFailure(base().WriteFile(path, bytes.substr(0, bytes.size() / 2)));
    return DiskFullError(path);
  }
  return base().WriteFile(path, bytes);
}
Status FaultyFileSystem::AppendFile(std::string_view path, std::string_view bytes) {
  DV_INJECT(Op::kWrite, path, "write");
  if (DiskFull(path)) {
    IgnoreFailure(base().AppendFile(path, bytes.substr(0, bytes.size() / 2)));
    return DiskFullError(path);
  }
  return base().AppendFile(path, bytes);
}
Status FaultyFileSystem::WriteNewFile(std::string_view path, std::string_view bytes, Sync sync) {
  DV_INJECT(Op::kWrite, path, "write");
  if (DiskFull(path)) {
    IgnoreFailure(base().WriteNewFile(path, bytes.substr(0, bytes.size() / 2), sync));
    return DiskFullError(path);
  }
  return base().WriteNewFile(path, bytes, sync);
}
Status FaultyFileSystem::SyncFile(std::string_view path) {
  DV_INJECT(Op::kSync, path, "sync");
  return base().SyncFile(path);
}
Status FaultyFileSystem::SyncFolder(std::string_view path) {
  DV_INJECT(Op::kSync, path, "sync the folder");
  return base().SyncFolder(path);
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
