// A file system that holds back, until Commit(), the syncs and renames of
// the whole-file writes made through it, then makes them all in one round:
// one sync of the bytes of every file written, the renames in the order
// they were made, one sync of their folders. Syncing a file's dozen outputs
// so costs two syncs of the disk instead of two dozen.
//
// Held back are the renames of the temporary files ("<name>.part") that
// WriteNewFile() creates, as WriteFileAtomically() makes them. The bytes are
// written at once, so that a write fails where it is made (a full disk, a
// link in the way); a rename onto a folder, or of a file that is not
// there, fails at once too. Through this file system a renamed file is
// there at once, whole, for reading, existence, listings and Stat(); the
// disk, and every other reader, holds the former file until Commit(). A
// power cut before Commit() leaves every name with its former content, and
// temporary files ("<name>.part", or "<name>.<n>.part" for a name written
// twice before a commit); after it, every name has its new content.
//
// The files of the bookkeeping folder given, which records what the other
// outputs are, get their names on the disk after the others have theirs.
//
// Every other change goes to the disk at once (an in-place write, an
// append, a removal, a rename of a file on the disk), after the renames
// held back before it: it commits first. So the disk sees every change in
// the order it was made, the held-back renames only later. Commit() also
// syncs the folders of the changes that went to the disk at once, so that
// after it every change made through this file system is on the disk.
//
// Safe to use from several threads; one Commit() runs at a time.
#ifndef DORVESTA_PLATFORM_FILES_STAGED_FILE_SYSTEM_H_
#define DORVESTA_PLATFORM_FILES_STAGED_FILE_SYSTEM_H_

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/status.h"
#include "platform/files/file_system.h"

namespace dorvesta {

class StagedFileSystem final : public FileSystemWrapper {
 public:
  StagedFileSystem(FileSystem& base, std::string_view bookkeeping_folder = {});

  // Puts everything written through this file system on the disk, as the
  // comment at the top says. On a failure the renames not yet made are
  // dropped with their temporary files, as if their writes had failed
  // (what is seen through this file system is what the disk holds), and
  // the folders not synced are kept for the next call. Nothing to do costs
  // nothing.
  Status Commit();

  Result<std::string> ReadFile(std::string_view path) override;
  Status WriteFile(std::string_view path, std::string_view bytes) override;
  Status AppendFile(std::string_view path, std::string_view bytes) override;
  Status WriteNewFile(std::string_view path, std::string_view bytes, Sync sync) override;
  Status SyncFile(std::string_view path) override;
  Status SyncFolder(std::string_view path) override;
  Status SyncFiles(const std::vector<std::string>& paths) override;
  Status SyncFolders(const std::vector<std::string>& paths) override;
  Status Rename(std::string_view from, std::string_view to) override;
  Status RemoveFile(std::string_view path) override;
  bool FileExists(std::string_view path) override;
  Result<FileInfo> Stat(std::string_view path) override;
  Result<std::vector<DirEntry>> List(std::string_view dir, std::string_view pattern) override;
  Result<std::vector<std::string>> ListFileNames(std::string_view dir,
                                                 std::string_view pattern) override;

 private:
  // A rename held back: the temporary file on the disk that gets the name.
  struct Held {
    std::string path;         // the name, as the writer spelled it
    std::string temporary;    // on the disk
    std::uint64_t order = 0;  // of its rename among the others
    // Key() of the temporary file and of the name's folder.
    std::string temporary_key;
    std::string folder_key;
  };
  // The held-back renames into the folder of key `dir_key`, being committed
  // first. REQUIRES: mutex_ held.
  std::vector<const Held*> HeldIn(const std::string& dir_key) const;
  // What Commit() puts on the disk: one sync of every file's bytes, the
  // outputs' renames, a sync of their folders, then the bookkeeping's.
  Status CommitRounds(std::vector<Held> outputs, std::vector<std::string> output_folders,
                      std::vector<Held> bookkeeping, std::vector<std::string> bookkeeping_folders);

  // What names are compared by: the normalised path, folded when the disk
  // ignores case.
  std::string Key(std::string_view path) const;
  // The held-back rename that names `key`, if any. REQUIRES: mutex_ held.
  const Held* Find(const std::string& key) const;
  // The held-back rename whose temporary file is `key`, if any.
  // REQUIRES: mutex_ held.
  Held* FindTemporary(const std::string& key);
  // Records that the folder of `path` changed; with a status, only when it
  // is ok, which it returns. REQUIRES: mutex_ held.
  void Changed(std::string_view path);
  Status Changed(std::string_view path, Status status);
  // Commits when `path` is a name held back, before a sync of it.
  Status CommitIfHeld(std::string_view path);
  // Commits when anything is held back, before a change that reaches the
  // disk at once: the disk sees the changes in the order they were made.
  Status CommitBeforeChange();

  std::string bookkeeping_key_;
  NameCase names_;
  std::mutex commit_mutex_;  // one Commit() at a time
  mutable std::mutex mutex_;
  // Held back, by key of their name; being put on the disk by Commit().
  std::map<std::string, Held> held_;
  std::map<std::string, Held> committing_;
  std::uint64_t renames_ = 0;
  // Folders with changes not yet synced.
  std::set<std::string> changed_folders_;
};

}  // namespace dorvesta

#endif  // DORVESTA_PLATFORM_FILES_STAGED_FILE_SYSTEM_H_
