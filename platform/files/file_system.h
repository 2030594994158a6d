// The file-system seam. Everything the system reads, writes, lists or
// deletes goes through a FileSystem, so that tests can run on memory and make
// any operation fail.
//
// Paths may use "\" or "/" as folder separators; implementations treat both
// alike. Relative paths are relative to the current working directory.
#ifndef DORVESTA_PLATFORM_FILES_FILE_SYSTEM_H_
#define DORVESTA_PLATFORM_FILES_FILE_SYSTEM_H_

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/calendar.h"
#include "platform/base/status.h"

namespace dorvesta {

// What a folder entry is. Only regular files are ever opened: a FIFO or a
// device named like an input would block or feed endless bytes.
enum class FileKind { kRegular, kDirectory, kOther };

// A file's size, last-write time and identity: its version, as far as the
// cycle can tell without reading it. `file_id` tells apart two files that
// held the same name one after the other (a file replaced by a rename): the
// inode on POSIX systems; 0 where the listing cannot tell (Windows), where
// size and time alone decide. `last_write` is the local wall-clock time the
// laboratory reads; `last_write_utc_ms` the same moment in milliseconds
// since 1970 UTC, which ages are computed from (a local clock steps back an
// hour when summer time ends, and a check that comes as soon as a file may
// be taken needs more than whole seconds).
struct FileInfo {
  FileKind kind = FileKind::kRegular;
  std::int64_t size = 0;
  LocalTime last_write;
  std::uint64_t file_id = 0;
  std::int64_t last_write_utc_ms = 0;
  friend bool operator==(const FileInfo&, const FileInfo&) = default;
};

struct DirEntry {
  std::string name;  // without folder
  LocalTime last_write;
  FileKind kind = FileKind::kRegular;
  std::int64_t size = 0;
  std::uint64_t file_id = 0;  // as FileInfo's
  std::int64_t last_write_utc_ms = 0;

  bool is_directory() const { return kind == FileKind::kDirectory; }
  bool is_regular() const { return kind == FileKind::kRegular; }
  FileInfo info() const { return {kind, size, last_write, file_id, last_write_utc_ms}; }
};

// Sorts entries by NameLess(), the order every listing is given in.
void SortByName(std::vector<DirEntry>& entries);

// A file this process holds open, from its creation until it goes; then
// it is deleted, unless another file has taken its name meanwhile.
class HeldFile {
 public:
  virtual ~HeldFile() = default;
  // Replaces its content, on the disk; its last-write time becomes now.
  virtual Status Rewrite(std::string_view bytes) = 0;
};

// How a file system compares names: exactly (Linux), or ignoring the case
// of letters as Windows does ("case.txt" and "Case.txt" are one file, which
// keeps the spelling it was created with until a rename gives it another).
enum class NameCase { kExact, kIgnored };

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual NameCase name_case() const { return NameCase::kExact; }

  // The whole content of a regular file, as bytes. Anything else (a folder,
  // a FIFO, a device) is refused without blocking. kBusy when another
  // program holds the file open for writing, where the system can tell
  // (Windows): its content is not final yet.
  virtual Result<std::string> ReadFile(std::string_view path) = 0;
  // Creates or replaces a file with `bytes`, in place. Files that someone
  // else reads are written through WriteFileAtomically() instead.
  virtual Status WriteFile(std::string_view path, std::string_view bytes) = 0;
  // Adds `bytes` at the end of a file, creating it when missing, in one
  // write where the system allows (a line of the log is never interleaved
  // with another writer's).
  virtual Status AppendFile(std::string_view path, std::string_view bytes) = 0;
  // Creates `path` with `bytes`. Fails when anything is there already, a
  // link included (a link is never followed): what is written lands in a
  // new file of this folder and nowhere else. With kSynced the bytes are on
  // the disk when it returns.
  enum class Sync { kCached, kSynced };
  virtual Status WriteNewFile(std::string_view path, std::string_view bytes, Sync sync) = 0;
  // Creates `path` with `bytes` as WriteNewFile() does, on the disk, and
  // holds it open. On Windows nobody else may write, rename or delete it
  // while it is held (reading it is allowed), and it goes with the process
  // that held it.
  virtual Result<std::unique_ptr<HeldFile>> CreateHeldFile(std::string_view path,
                                                           std::string_view bytes) = 0;
  // Reads a file that another process may hold open for writing (another
  // instance's lock), which ReadFile() refuses on Windows.
  virtual Result<std::string> ReadHeldFile(std::string_view path) { return ReadFile(path); }
  // Puts what was written to the file on the disk.
  virtual Status SyncFile(std::string_view path) = 0;
  // Puts the folder's entries on the disk: the files created, renamed into
  // it or deleted from it survive a power cut once this returns.
  virtual Status SyncFolder(std::string_view path) = 0;
  // SyncFile() of each file and SyncFolder() of each folder, in one round
  // where the system can: one sync of a whole local disk costs about what
  // one file's does. The first failure is returned; the others are tried.
  virtual Status SyncFiles(const std::vector<std::string>& paths);
  virtual Status SyncFolders(const std::vector<std::string>& paths);
  // Renames a file, replacing `to` if it exists.
  virtual Status Rename(std::string_view from, std::string_view to) = 0;
  virtual Status RemoveFile(std::string_view path) = 0;
  virtual Status CreateDirectory(std::string_view path) = 0;
  virtual bool FileExists(std::string_view path) = 0;
  virtual bool DirectoryExists(std::string_view path) = 0;
  // What the entry at `path` is, its size and last-write time; kNotFound
  // when there is none.
  virtual Result<FileInfo> Stat(std::string_view path) = 0;
  // The entries of `dir` (files and folders, hidden ones included, never
  // "." or "..") whose names match the wildcard `pattern`, in name order
  // ignoring case. A folder that does not exist lists nothing.
  virtual Result<std::vector<DirEntry>> List(std::string_view dir, std::string_view pattern) = 0;
  // The names of the regular files among those entries, in no particular
  // order. Reads no time or size: cheap on a folder of thousands of files.
  virtual Result<std::vector<std::string>> ListFileNames(std::string_view dir,
                                                         std::string_view pattern) = 0;
};

// The suffix of the temporary name a whole-file write goes under first.
inline constexpr std::string_view kTemporarySuffix = ".part";
inline bool IsTemporaryPath(std::string_view path) { return path.ends_with(kTemporarySuffix); }

// Writes `bytes` under a temporary name in the same folder ("<name>.part",
// created anew: a file or a link left under that name is removed, never
// written through), puts them on the disk, then renames the temporary file to
// `path`: a reader of the folder sees the file whole or not at all. The
// temporary file is removed when a step fails.
//
// What survives a power cut: the file's bytes are on the disk before the
// rename, so `path` holds either its former content or `bytes`, never part
// of them and never nothing. The rename itself is durable only once the
// folder is synced (SyncFolder(); on Windows the rename writes through):
// until then a power cut may bring back the former file. A caller that
// deletes an input once its outputs exist syncs their folders first.
// Through a StagedFileSystem the sync and the rename wait for its Commit(),
// which makes them for many files at once.
Status WriteFileAtomically(FileSystem& fs, std::string_view path, std::string_view bytes);

// WriteNewFile(), after removing what holds the name when anything does (a
// temporary file left by a crash, a link put in its place): the file is
// created afresh and never written through a link.
Status WriteNewFileOver(FileSystem& fs, std::string_view path, std::string_view bytes,
                        FileSystem::Sync sync);

// Passes every call on to another file system; a wrapper that changes a few
// operations overrides only those.
class FileSystemWrapper : public FileSystem {
 public:
  explicit FileSystemWrapper(FileSystem& base) : base_(base) {}

  Result<std::string> ReadFile(std::string_view path) override { return base_.ReadFile(path); }
  Status WriteFile(std::string_view path, std::string_view bytes) override {
    return base_.WriteFile(path, bytes);
  }
  Status AppendFile(std::string_view path, std::string_view bytes) override {
    return base_.AppendFile(path, bytes);
  }
  Status WriteNewFile(std::string_view path, std::string_view bytes, Sync sync) override {
    return base_.WriteNewFile(path, bytes, sync);
  }
  Result<std::unique_ptr<HeldFile>> CreateHeldFile(std::string_view path,
                                                   std::string_view bytes) override {
    return base_.CreateHeldFile(path, bytes);
  }
  Result<std::string> ReadHeldFile(std::string_view path) override {
    return base_.ReadHeldFile(path);
  }
  Status SyncFile(std::string_view path) override { return base_.SyncFile(path); }
  Status SyncFolder(std::string_view path) override { return base_.SyncFolder(path); }
  Status SyncFiles(const std::vector<std::string>& paths) override {
    return base_.SyncFiles(paths);
  }
  Status SyncFolders(const std::vector<std::string>& paths) override {
    return base_.SyncFolders(paths);
  }
  NameCase name_case() const override { return base_.name_case(); }
  Status Rename(std::string_view from, std::string_view to) override {
    return base_.Rename(from, to);
  }
  Status RemoveFile(std::string_view path) override { return base_.RemoveFile(path); }
  Status CreateDirectory(std::string_view path) override { return base_.CreateDirectory(path); }
  bool FileExists(std::string_view path) override { return base_.FileExists(path); }
  bool DirectoryExists(std::string_view path) override { return base_.DirectoryExists(path); }
  Result<FileInfo> Stat(std::string_view path) override { return base_.Stat(path); }
  Result<std::vector<DirEntry>> List(std::string_view dir, std::string_view pattern) override {
    return base_.List(dir, pattern);
  }
  Result<std::vector<std::string>> ListFileNames(std::string_view dir,
                                                 std::string_view pattern) override {
    return base_.ListFileNames(dir, pattern);
  }

 protected:
  FileSystem& base() { return base_; }

 private:
  FileSystem& base_;
};

// A file system in memory, for tests. Paths are normalised ("\" to "/",
// "./" and duplicate separators dropped) and compared as `names` says.
// Writing a file creates its folders. Each file created gets a file id of
// its own, which a rewrite in place keeps and a rename carries. Time stamps
// come from the clock given, else 0. Everything written is at once as
// durable as it will ever be: syncing does nothing (PowerCutFileSystem
// models what a power cut drops). Safe to use from several threads, as the
// real one is.
class MemoryFileSystem final : public FileSystem {
 public:
  explicit MemoryFileSystem(const Clock* clock = nullptr, NameCase names = NameCase::kExact)
      : clock_(clock), names_(names) {}
  // Replacing a whole file system (tests start over): the contents move, the
  // lock stays.
  MemoryFileSystem& operator=(MemoryFileSystem&& other);

  Result<std::string> ReadFile(std::string_view path) override;
  Status WriteFile(std::string_view path, std::string_view bytes) override;
  Status AppendFile(std::string_view path, std::string_view bytes) override;
  Status WriteNewFile(std::string_view path, std::string_view bytes, Sync sync) override;
  // Held files are plain files here: nothing stops another writer.
  Result<std::unique_ptr<HeldFile>> CreateHeldFile(std::string_view path,
                                                   std::string_view bytes) override;
  Status SyncFile(std::string_view path) override;
  Status SyncFolder(std::string_view path) override;
  Status Rename(std::string_view from, std::string_view to) override;
  Status RemoveFile(std::string_view path) override;
  Status CreateDirectory(std::string_view path) override;
  bool FileExists(std::string_view path) override;
  bool DirectoryExists(std::string_view path) override;
  Result<FileInfo> Stat(std::string_view path) override;
  Result<std::vector<DirEntry>> List(std::string_view dir, std::string_view pattern) override;
  Result<std::vector<std::string>> ListFileNames(std::string_view dir,
                                                 std::string_view pattern) override;
  NameCase name_case() const override { return names_; }

  // Sets both time stamps: a clock of the tests reads its local time as UTC.
  void SetLastWrite(std::string_view path, LocalTime time);
  // Adds an entry that is neither a file nor a folder (a FIFO, a device):
  // it is listed, and reading it fails.
  void AddSpecialEntry(std::string_view path, LocalTime time = {});
  // Every file, by normalised path as spelled.
  std::vector<std::string> Files() const;

 private:
  struct File {
    std::string bytes;
    LocalTime last_write;
    bool special = false;
    std::string spelled;  // the normalised path as the file was named
    std::int64_t last_write_utc_ms = 0;
    std::uint64_t id = 0;
  };

  // What the maps are keyed by: the normalised path, folded when names
  // ignore case.
  std::string Key(std::string_view path) const;
  void Stamp(File& file) const {
    file.last_write = clock_ ? clock_->Now() : LocalTime{};
    file.last_write_utc_ms = clock_ ? clock_->UtcMilliseconds() : 0;
  }
  void AddParents(const std::string& spelled);

  const Clock* clock_;
  NameCase names_;
  mutable std::mutex mutex_;
  std::map<std::string, File> files_;
  std::map<std::string, std::string> dirs_;  // key to spelled path
  std::uint64_t last_id_ = 0;
};

// Wraps another file system and makes chosen operations fail, for tests.
// A rule fails every operation of its kind whose (normalised) path contains
// the given text. A full disk is a write that puts only part of its bytes,
// then fails.
class FaultyFileSystem final : public FileSystemWrapper {
 public:
  enum class Op { kRead, kWrite, kRename, kRemove, kCreateDirectory, kList, kSync };
  explicit FaultyFileSystem(FileSystem& base) : FileSystemWrapper(base) {}

  void FailWhen(Op op, std::string path_part) { rules_.push_back({op, std::move(path_part)}); }
  // Writes to a matching path put the first half of their bytes, then fail
  // as a full disk does.
  void FillDiskFor(std::string path_part) { full_.push_back(std::move(path_part)); }
  void ClearFaults() {
    rules_.clear();
    full_.clear();
  }

  Result<std::string> ReadFile(std::string_view path) override;
  Status WriteFile(std::string_view path, std::string_view bytes) override;
  Status AppendFile(std::string_view path, std::string_view bytes) override;
  Status WriteNewFile(std::string_view path, std::string_view bytes, Sync sync) override;
  Status SyncFile(std::string_view path) override;
  Status SyncFolder(std::string_view path) override;
  // One by one, so that each may fail.
  Status SyncFiles(const std::vector<std::string>& paths) override {
    return FileSystem::SyncFiles(paths);
  }
  Status SyncFolders(const std::vector<std::string>& paths) override {
    return FileSystem::SyncFolders(paths);
  }
  Status Rename(std::string_view from, std::string_view to) override;
  Status RemoveFile(std::string_view path) override;
  Status CreateDirectory(std::string_view path) override;
  Result<std::vector<DirEntry>> List(std::string_view dir, std::string_view pattern) override;
  Result<std::vector<std::string>> ListFileNames(std::string_view dir,
                                                 std::string_view pattern) override;

 private:
  struct Rule {
    Op op;
    std::string path_part;
  };
  bool Fails(Op op, std::string_view path) const;
  bool DiskFull(std::string_view path) const;

  std::vector<Rule> rules_;
  std::vector<std::string> full_;
};

}  // namespace dorvesta

#endif  // DORVESTA_PLATFORM_FILES_FILE_SYSTEM_H_
