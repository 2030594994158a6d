#include "platform/files/staged_file_system.h"

#include <algorithm>
#include <utility>

#include "platform/base/abandon.h"
#include "platform/files/paths.h"

namespace dorvesta {

StagedFileSystem::StagedFileSystem(FileSystem& base, std::string_view bookkeeping_folder)
    : FileSystemWrapper(base), names_(base.name_case()) {
  if (!bookkeeping_folder.empty()) bookkeeping_key_ = Key(bookkeeping_folder);
}

std::string StagedFileSystem::Key(std::string_view path) const {
  std::string key = NormalizePath(path);
  if (names_ == NameCase::kIgnored) key = FoldNameCase(key);
  return key;
}

const StagedFileSystem::Held* StagedFileSystem::Find(const std::string& key) const {
  if (const auto it = held_.find(key); it != held_.end()) return &it->second;
  if (const auto it = committing_.find(key); it != committing_.end()) return &it->second;
  return nullptr;
}

StagedFileSystem::Held* StagedFileSystem::FindTemporary(const std::string& key) {
  for (auto* files : {&held_, &committing_}) {
    for (auto& [name, held] : *files) {
      if (held.temporary_key == key) return &held;
    }
  }
  return nullptr;
}

void StagedFileSystem::Changed(std::string_view path) {
  const std::string_view folder = DirName(path);
  changed_folders_.emplace(folder.empty() ? "." : folder);
}

Status StagedFileSystem::Changed(std::string_view path, Status status) {
  if (status.ok()) Changed(path);
  return status;
}

Status StagedFileSystem::CommitIfHeld(std::string_view path) {
  bool held;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    held = Find(Key(path)) != nullptr;
  }
  // Also waits for a commit that is putting it on the disk.
  return held ? Commit() : Status::Ok();
}

Status StagedFileSystem::CommitBeforeChange() {
  bool held;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    held = !held_.empty() || !committing_.empty();
  }
  return held ? Commit() : Status::Ok();
}

Status StagedFileSystem::Commit() {
  std::lock_guard<std::mutex> one_at_a_time(commit_mutex_);
  std::vector<Held> outputs, bookkeeping;
  std::vector<std::string> output_folders, bookkeeping_folders;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (held_.empty() && changed_folders_.empty()) return Status::Ok();
    for (const auto& [key, held] : held_) {
      Changed(held.path);
      const bool books = !bookkeeping_key_.empty() && held.folder_key == bookkeeping_key_;
      (books ? bookkeeping : outputs).push_back(held);
    }
    for (const std::string& folder : changed_folders_) {
      const bool books = !bookkeeping_key_.empty() && Key(folder) == bookkeeping_key_;
      (books ? bookkeeping_folders : output_folders).push_back(folder);
    }
    changed_folders_.clear();
    // Seen as they are until their renames are made.
    committing_ = std::move(held_);
    held_.clear();
  }
  Status status = CommitRounds(std::move(outputs), std::move(output_folders),
                               std::move(bookkeeping), std::move(bookkeeping_folders));
  std::lock_guard<std::mutex> lock(mutex_);
  committing_.clear();
  return status;
}

Status StagedFileSystem::CommitRounds(std::vector<Held> outputs,
                                      std::vector<std::string> output_folders,
                                      std::vector<Held> bookkeeping,
                                      std::vector<std::string> bookkeeping_folders) {
  const auto by_order = [](const Held& a, const Held& b) { return a.order < b.order; };
  std::sort(outputs.begin(), outputs.end(), by_order);
  std::sort(bookkeeping.begin(), bookkeeping.end(), by_order);
  // The outputs, then the bookkeeping: one list of renames to make in order.
  std::vector<Held> files = std::move(outputs);
  const std::size_t first_bookkeeping = files.size();
  files.insert(files.end(), bookkeeping.begin(), bookkeeping.end());
  std::vector<std::string> temporaries;
  temporaries.reserve(files.size());
  for (const Held& held : files) temporaries.push_back(held.temporary);

  std::size_t renamed = 0;
  std::vector<std::string> unsynced_folders;
  const auto fail = [&](Status status) {
    for (std::size_t i = renamed; i < temporaries.size(); ++i) {
      IgnoreFailure(base().RemoveFile(temporaries[i]));
    }
    // The folders stay to be synced at the next call, but for those that
    // are gone, and their changes with them.
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string& folder : unsynced_folders) {
      if (base().DirectoryExists(folder)) changed_folders_.insert(folder);
    }
    return status;
  };
  unsynced_folders = output_folders;
  unsynced_folders.insert(unsynced_folders.end(), bookkeeping_folders.begin(),
                          bookkeeping_folders.end());
  // Every file's bytes, the bookkeeping's too, in one round.
  if (!files.empty()) {
    if (Status synced = base().SyncFiles(temporaries); !synced.ok()) return fail(std::move(synced));
  }
  // The outputs' names, then the bookkeeping's, each after a round of
  // folder syncs: the bookkeeping never names an output the disk may lose.
  const auto name = [&](std::size_t end, const std::vector<std::string>& folders) {
    for (; renamed < end; ++renamed) {
      Status status = base().Rename(temporaries[renamed], files[renamed].path);
      if (!status.ok()) return status;
    }
    return folders.empty() ? Status::Ok() : base().SyncFolders(folders);
  };
  if (Status status = name(first_bookkeeping, output_folders); !status.ok()) {
    return fail(std::move(status));
  }
  unsynced_folders = bookkeeping_folders;
  if (Status status = name(files.size(), bookkeeping_folders); !status.ok()) {
    return fail(std::move(status));
  }
  return Status::Ok();
}

Result<std::string> StagedFileSystem::ReadFile(std::string_view path) {
  std::string temporary;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const Held* held = Find(Key(path));
    if (held == nullptr) return base().ReadFile(path);
    temporary = held->temporary;
  }
  Result<std::string> bytes = base().ReadFile(temporary);
  // A commit renamed it meanwhile.
  if (!bytes.ok() && bytes.status().code() == StatusCode::kNotFound) return base().ReadFile(path);
  return bytes;
}

Status StagedFileSystem::WriteFile(std::string_view path, std::string_view bytes) {
  DV_RETURN_IF_ERROR(CommitBeforeChange());
  std::lock_guard<std::mutex> lock(mutex_);
  return Changed(path, base().WriteFile(path, bytes));
}

Status StagedFileSystem::AppendFile(std::string_view path, std::string_view bytes) {
  DV_RETURN_IF_ERROR(CommitBeforeChange());
  std::lock_guard<std::mutex> lock(mutex_);
  return Changed(path, base().AppendFile(path, bytes));
}

Status StagedFileSystem::WriteNewFile(std::string_view path, std::string_view bytes, Sync sync) {
  const std::string key = Key(path);
  bool committing;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    committing = committing_.count(key) > 0;
    for (const auto& [name, held] : committing_) committing |= held.temporary_key == key;
  }
  if (committing || !IsTemporaryPath(path)) DV_RETURN_IF_ERROR(CommitBeforeChange());
  std::lock_guard<std::mutex> lock(mutex_);
  if (!IsTemporaryPath(path)) return Changed(path, base().WriteNewFile(path, bytes, sync));
  // The name written again before the commit: its earlier version moves to
  // a name of its own until then.
  if (Held* earlier = FindTemporary(key)) {
    const std::string aside =
        earlier->path + "." + std::to_string(++renames_) + std::string(kTemporarySuffix);
    DV_RETURN_IF_ERROR(base().Rename(earlier->temporary, aside));
    earlier->temporary = aside;
    earlier->temporary_key = Key(aside);
  }
  // Synced at the commit.
  return base().WriteNewFile(path, bytes, Sync::kCached);
}

Status StagedFileSystem::SyncFile(std::string_view path) {
  DV_RETURN_IF_ERROR(CommitIfHeld(path));
  return base().SyncFile(path);
}

Status StagedFileSystem::SyncFolder(std::string_view path) {
  DV_RETURN_IF_ERROR(Commit());
  return base().SyncFolder(path);
}

Status StagedFileSystem::SyncFiles(const std::vector<std::string>& paths) {
  DV_RETURN_IF_ERROR(Commit());
  return base().SyncFiles(paths);
}

Status StagedFileSystem::SyncFolders(const std::vector<std::string>& paths) {
  DV_RETURN_IF_ERROR(Commit());
  return base().SyncFolders(paths);
}

Status StagedFileSystem::Rename(std::string_view from, std::string_view to) {
  if (IsTemporaryPath(from) && !IsTemporaryPath(to)) {
    const std::string from_key = Key(from), to_key = Key(to);
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (committing_.count(to_key) == 0 && FindTemporary(from_key) == nullptr) {
          // The renames the disk would refuse are refused now, where they
          // are made: a commit that fails drops every rename it holds.
          if (!base().FileExists(from)) {
            return NotFoundError("cannot rename \"" + std::string(from) + "\": no such file");
          }
          if (base().DirectoryExists(to)) {
            return IoError("cannot rename to \"" + std::string(to) + "\": it is a folder");
          }
          Held held{std::string(to), std::string(from), ++renames_, from_key, Key(DirName(to))};
          if (const auto it = held_.find(to_key); it != held_.end()) {
            // The earlier version never reaches the disk.
            IgnoreFailure(base().RemoveFile(it->second.temporary));
            it->second = std::move(held);
          } else {
            held_.emplace(to_key, std::move(held));
          }
          return Status::Ok();
        }
      }
      // After the commit that is putting the name on the disk.
      DV_RETURN_IF_ERROR(Commit());
    }
  }
  DV_RETURN_IF_ERROR(CommitBeforeChange());
  std::lock_guard<std::mutex> lock(mutex_);
  return Changed(from, Changed(to, base().Rename(from, to)));
}

Status StagedFileSystem::RemoveFile(std::string_view path) {
  const std::string key = Key(path);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The temporary file of a held-back rename is no file of its own.
    if (FindTemporary(key) != nullptr) {
      return NotFoundError("cannot delete \"" + std::string(path) + "\": no such file");
    }
    // A temporary file that nothing names yet goes at once.
    if (IsTemporaryPath(path)) return base().RemoveFile(path);
    // Nothing to remove, nothing to commit: the usual case of a removal
    // made in case a file is there. A name being committed is there.
    if (Find(key) == nullptr && !base().FileExists(path)) {
      return NotFoundError("cannot delete \"" + std::string(path) + "\": no such file");
    }
  }
  DV_RETURN_IF_ERROR(CommitBeforeChange());
  std::lock_guard<std::mutex> lock(mutex_);
  return Changed(path, base().RemoveFile(path));
}

bool StagedFileSystem::FileExists(std::string_view path) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Find(Key(path)) != nullptr) return true;
  }
  return base().FileExists(path);
}

Result<FileInfo> StagedFileSystem::Stat(std::string_view path) {
  std::string temporary;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const Held* held = Find(Key(path));
    if (held == nullptr) return base().Stat(path);
    temporary = held->temporary;
  }
  Result<FileInfo> info = base().Stat(temporary);
  if (!info.ok() && info.status().code() == StatusCode::kNotFound) return base().Stat(path);
  return info;
}

std::vector<const StagedFileSystem::Held*> StagedFileSystem::HeldIn(
    const std::string& dir_key) const {
  std::vector<const Held*> in_dir;
  for (const auto* files : {&committing_, &held_}) {
    for (const auto& [key, held] : *files) {
      if (held.folder_key == dir_key) in_dir.push_back(&held);
    }
  }
  return in_dir;
}

Result<std::vector<DirEntry>> StagedFileSystem::List(std::string_view dir,
                                                     std::string_view pattern) {
  DV_ASSIGN_OR_RETURN(std::vector<DirEntry> entries, base().List(dir, pattern));
  std::lock_guard<std::mutex> lock(mutex_);
  if (held_.empty() && committing_.empty()) return entries;
  const std::vector<const Held*> in_dir = HeldIn(Key(dir));
  if (in_dir.empty()) return entries;
  std::map<std::string, std::size_t> by_key;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    by_key.emplace(Key(JoinPath(dir, entries[i].name)), i);
  }
  std::vector<bool> hidden(entries.size(), false);
  for (const Held* held : in_dir) {
    // Its temporary file is no entry of its own.
    if (const auto it = by_key.find(held->temporary_key); it != by_key.end()) {
      hidden[it->second] = true;
    }
    if (!WildcardMatch(pattern, BaseName(held->path))) continue;
    Result<FileInfo> info = base().Stat(held->temporary);
    // Renamed meanwhile, after the folder was read: listed as it is now.
    if (!info.ok()) info = base().Stat(held->path);
    if (!info.ok()) continue;
    DirEntry entry{.name = std::string(BaseName(held->path)),
                   .last_write = info->last_write,
                   .kind = info->kind,
                   .size = info->size,
                   .file_id = info->file_id,
                   .last_write_utc_ms = info->last_write_utc_ms};
    const std::string key = Key(held->path);
    if (const auto it = by_key.find(key); it != by_key.end()) {
      entries[it->second] = std::move(entry);
    } else {
      by_key.emplace(key, entries.size());
      entries.push_back(std::move(entry));
      hidden.push_back(false);
    }
  }
  std::vector<DirEntry> shown;
  shown.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!hidden[i]) shown.push_back(std::move(entries[i]));
  }
  SortByName(shown);
  return shown;
}

Result<std::vector<std::string>> StagedFileSystem::ListFileNames(std::string_view dir,
                                                                 std::string_view pattern) {
  DV_ASSIGN_OR_RETURN(std::vector<std::string> names, base().ListFileNames(dir, pattern));
  std::lock_guard<std::mutex> lock(mutex_);
  if (held_.empty() && committing_.empty()) return names;
  const std::vector<const Held*> in_dir = HeldIn(Key(dir));
  if (in_dir.empty()) return names;
  // A temporary file is no entry of its own, and a held name is listed as
  // the rename spells it, not as the former file was spelled.
  std::set<std::string> hidden, listed;
  for (const Held* held : in_dir) {
    hidden.insert(held->temporary_key);
    hidden.insert(Key(held->path));
  }
  std::vector<std::string> shown;
  shown.reserve(names.size());
  for (std::string& name : names) {
    const std::string key = Key(JoinPath(dir, name));
    if (hidden.count(key) == 0 && listed.insert(key).second) shown.push_back(std::move(name));
  }
  for (const Held* held : in_dir) {
    if (WildcardMatch(pattern, BaseName(held->path)) && listed.insert(Key(held->path)).second) {
      shown.emplace_back(BaseName(held->path));
    }
  }
  return shown;
}

}  // namespace dorvesta
