// A file system that loses, at a simulated power cut, what a disk loses:
// every write not yet synced and every change of a folder's entries (a new
// file, a rename, a deletion) not yet synced with the folder, as a journaling
// file system that delays its writes does. Tests cut the power before any
// one change and start the program again on what is left.
#ifndef DORVESTA_PLATFORM_FILES_POWER_CUT_FILE_SYSTEM_H_
#define DORVESTA_PLATFORM_FILES_POWER_CUT_FILE_SYSTEM_H_

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/status.h"
#include "platform/files/file_system.h"

namespace dorvesta {

class PowerCutFileSystem final : public FileSystemWrapper {
 public:
  // Everything `base` holds now is on the disk. Names are compared exactly.
  // Folders, once made, are on the disk.
  explicit PowerCutFileSystem(MemoryFileSystem& base);

  // The power goes off right before the `change`-th change (counted from 1
  // since the start or the last restore): that change and every call after
  // it fail, reads included. 0: never.
  void CutPowerBefore(int change);
  // The changes made so far: writes, renames, deletions and syncs.
  int changes() const;
  // The path of each change so far, in order (of a rename, its target).
  std::vector<std::string> changed_paths() const;
  bool power_is_off() const;
  // Leaves in `base` only what was on the disk when the power went off (or
  // now, if it did not), and turns the power on again: the program may be
  // started again on it. A file whose name survived but whose bytes were
  // never synced is empty, as on a disk that allocates late; the others keep
  // the last-write time of their synced bytes.
  // With kDeletionsToo, the deletions not yet synced reach the disk anyway
  // while the other changes are lost: a disk may write the changes of its
  // folders in any order, and this is the worst one for an input deleted
  // after its outputs were renamed into other folders.
  enum class Unsynced { kAllLost, kDeletionsToo };
  void RestoreAfterPowerCut(Unsynced unsynced = Unsynced::kAllLost);

  Result<std::string> ReadFile(std::string_view path) override;
  Status WriteFile(std::string_view path, std::string_view bytes) override;
  Status AppendFile(std::string_view path, std::string_view bytes) override;
  Status WriteNewFile(std::string_view path, std::string_view bytes, Sync sync) override;
  Status SyncFile(std::string_view path) override;
  Status SyncFolder(std::string_view path) override;
  // One by one, each as its own change.
  Status SyncFiles(const std::vector<std::string>& paths) override {
    return FileSystem::SyncFiles(paths);
  }
  Status SyncFolders(const std::vector<std::string>& paths) override {
    return FileSystem::SyncFolders(paths);
  }
  Status Rename(std::string_view from, std::string_view to) override;
  Status RemoveFile(std::string_view path) override;
  Status CreateDirectory(std::string_view path) override;
  bool FileExists(std::string_view path) override;
  bool DirectoryExists(std::string_view path) override;
  Result<FileInfo> Stat(std::string_view path) override;
  Result<std::vector<DirEntry>> List(std::string_view dir, std::string_view pattern) override;
  Result<std::vector<std::string>> ListFileNames(std::string_view dir,
                                                 std::string_view pattern) override;

 private:
  using Inode = int;
  // Counts a change; false (with the power off from now on) when it is the
  // one the power goes off before. REQUIRES: mutex_ held.
  bool Allow(std::string_view path);
  Inode NewInode() { return next_inode_++; }
  static Status Off(std::string_view path);

  MemoryFileSystem& memory_;
  mutable std::mutex mutex_;
  // Which file each name stands for: as the program sees it, and as the
  // disk holds it.
  std::map<std::string, Inode> live_;
  std::map<std::string, Inode> durable_;
  // What the disk holds of each file once synced: its bytes, and their
  // last-write time.
  struct OnDisk {
    std::string bytes;
    LocalTime last_write;
  };
  std::map<Inode, OnDisk> synced_;
  // Records what `path`, file `inode`, holds now as on the disk.
  // REQUIRES: mutex_ held.
  void Synced(Inode inode, std::string_view path);
  Inode next_inode_ = 1;
  std::vector<std::string> changed_;
  int cut_before_ = 0;
  bool off_ = false;
};

}  // namespace dorvesta

#endif  // DORVESTA_PLATFORM_FILES_POWER_CUT_FILE_SYSTEM_H_
