#include "platform/files/power_cut_file_system.h"

#include <vector>

#include "platform/base/abandon.h"
#include "platform/files/paths.h"

namespace dorvesta {
namespace {

std::string Key(std::string_view path) { return NormalizePath(path); }

}  // namespace

PowerCutFileSystem::PowerCutFileSystem(MemoryFileSystem& base)
    : FileSystemWrapper(base), memory_(base) {
  for (const std::string& path : memory_.Files()) {
    const Inode inode = NewInode();
    live_[Key(path)] = inode;
    durable_[Key(path)] = inode;
    Synced(inode, path);
  }
}

void PowerCutFileSystem::Synced(Inode inode, std::string_view path) {
  const Result<FileInfo> info = memory_.Stat(path);
  synced_[inode] = {memory_.ReadFile(path).value_or(""),
                    info.ok() ? info->last_write : LocalTime{}};
}

Status PowerCutFileSystem::Off(std::string_view path) {
  return IoError("cannot reach \"" + std::string(path) + "\": the power is off");
}

bool PowerCutFileSystem::Allow(std::string_view path) {
  if (off_) return false;
  changed_.emplace_back(path);
  if (static_cast<int>(changed_.size()) == cut_before_) off_ = true;
  return !off_;
}

void PowerCutFileSystem::CutPowerBefore(int change) {
  std::lock_guard<std::mutex> lock(mutex_);
  cut_before_ = change;
}

int PowerCutFileSystem::changes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(changed_.size());
}

std::vector<std::string> PowerCutFileSystem::changed_paths() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return changed_;
}

bool PowerCutFileSystem::power_is_off() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return off_;
}

void PowerCutFileSystem::RestoreAfterPowerCut(Unsynced unsynced) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (unsynced == Unsynced::kDeletionsToo) {
    std::erase_if(durable_, [&](const auto& entry) { return !live_.count(entry.first); });
  }
  for (const std::string& path : memory_.Files()) {
    if (!durable_.count(Key(path))) IgnoreFailure(memory_.RemoveFile(path));
  }
  for (const auto& [path, inode] : durable_) {
    const OnDisk on_disk = synced_.count(inode) ? synced_[inode] : OnDisk{};
    const auto live = live_.find(path);
    // A file the program left as the disk holds it stays as it is.
    if (live != live_.end() && live->second == inode &&
        memory_.ReadFile(path).value_or("") == on_disk.bytes) {
      continue;
    }
    IgnoreFailure(memory_.WriteFile(path, on_disk.bytes));
    memory_.SetLastWrite(path, on_disk.last_write);
  }
  live_ = durable_;
  for (const auto& [path, inode] : durable_) Synced(inode, path);
  changed_.clear();
  cut_before_ = 0;
  off_ = false;
}

Result<std::string> PowerCutFileSystem::ReadFile(std::string_view path) {
  if (power_is_off()) return Off(path);
  return base().ReadFile(path);
}

Status PowerCutFileSystem::WriteFile(std::string_view path, std::string_view bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!Allow(path)) return Off(path);
  DV_RETURN_IF_ERROR(base().WriteFile(path, bytes));
  // In place when the file exists: the same file, its bytes not yet synced.
  if (!live_.count(Key(path))) live_[Key(path)] = NewInode();
  return Status::Ok();
}

Status PowerCutFileSystem::AppendFile(std::string_view path, std::string_view bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!Allow(path)) return Off(path);
  DV_RETURN_IF_ERROR(base().AppendFile(path, bytes));
  if (!live_.count(Key(path))) live_[Key(path)] = NewInode();
  return Status::Ok();
}

Status PowerCutFileSystem::WriteNewFile(std::string_view path, std::string_view bytes, Sync sync) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!Allow(path)) return Off(path);
  DV_RETURN_IF_ERROR(base().WriteNewFile(path, bytes, sync));
  const Inode inode = NewInode();
  live_[Key(path)] = inode;
  if (sync == Sync::kSynced) Synced(inode, path);
  return Status::Ok();
}

Status PowerCutFileSystem::SyncFile(std::string_view path) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!Allow(path)) return Off(path);
  DV_RETURN_IF_ERROR(base().SyncFile(path));
  Synced(live_.at(Key(path)), path);
  return Status::Ok();
}

Status PowerCutFileSystem::SyncFolder(std::string_view path) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!Allow(path)) return Off(path);
  DV_RETURN_IF_ERROR(base().SyncFolder(path));
  const std::string folder = Key(path);
  std::erase_if(durable_, [&](const auto& entry) {
    return DirName(entry.first) == folder && !live_.count(entry.first);
  });
  for (const auto& [name, inode] : live_) {
    if (DirName(name) == folder) durable_[name] = inode;
  }
  return Status::Ok();
}

Status PowerCutFileSystem::Rename(std::string_view from, std::string_view to) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!Allow(to)) return Off(from);
  DV_RETURN_IF_ERROR(base().Rename(from, to));
  const auto moved = live_.find(Key(from));
  const Inode inode = moved == live_.end() ? NewInode() : moved->second;
  if (moved != live_.end()) live_.erase(moved);
  live_[Key(to)] = inode;
  return Status::Ok();
}

Status PowerCutFileSystem::RemoveFile(std::string_view path) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!Allow(path)) return Off(path);
  DV_RETURN_IF_ERROR(base().RemoveFile(path));
  live_.erase(Key(path));
  return Status::Ok();
}

Status PowerCutFileSystem::CreateDirectory(std::string_view path) {
  if (power_is_off()) return Off(path);
  return base().CreateDirectory(path);
}

bool PowerCutFileSystem::FileExists(std::string_view path) {
  return !power_is_off() && base().FileExists(path);
}

bool PowerCutFileSystem::DirectoryExists(std::string_view path) {
  return !power_is_off() && base().DirectoryExists(path);
}

Result<FileInfo> PowerCutFileSystem::Stat(std::string_view path) {
  if (power_is_off()) return Off(path);
  return base().Stat(path);
}

Result<std::vector<DirEntry>> PowerCutFileSystem::List(std::string_view dir,
                                                       std::string_view pattern) {
  if (power_is_off()) return Off(dir);
  return base().List(dir, pattern);
}

Result<std::vector<std::string>> PowerCutFileSystem::ListFileNames(std::string_view dir,
                                                                   std::string_view pattern) {
  if (power_is_off()) return Off(dir);
  return base().ListFileNames(dir, pattern);
}

}  // namespace dorvesta
