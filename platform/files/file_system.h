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
// size and time alone decide.
struct FileInfo {
  FileKind kind = FileKind::kRegular;
  std::int64_t size = 0;
  LocalTime last_write;
  std::uint64_t file_id = 0;
  friend bool operator==(const FileInfo&, const FileInfo&) = default;
};

struct DirEntry {
  std::string name;  // without folder
  LocalTime last_write;
  FileKind kind = FileKind::kRegular;
  std::int64_t size = 0;
  std::uint64_t file_id = 0;  // as FileInfo's

  bool is_directory() const { return kind == FileKind::kDirectory; }
  bool is_regular() const { return kind == FileKind::kRegular; }
  FileInfo info() const { return {kind, size, last_write, file_id}; }
};

// Sorts entries by NameLess(), the order every listing is given in.
void SortByName(std::vector<DirEntry>& entries);

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The whole content of a regular file, as bytes. Anything else (a folder,
  // a FIFO, a device) is refused without blocking. kBusy when another
  // program holds the file open for writing, where the system can tell
  // (Windows): its content is not final yet.
  virtual Result<std::string> ReadFile(std::string_view path) = 0;
  // Creates or replaces a file with `bytes`, in place. Files that someone
  // else reads are written through WriteFileAtomically() instead.
  virtual Status WriteFile(std::string_view path, std::string_view bytes) = 0;
  // Adds `bytes` at the end of a file, creating it when missing.
  virtual Status AppendFile(std::string_view path, std::string_view bytes) = 0;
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

// Writes `bytes` under a temporary name in the same folder ("<name>.part"),
// then renames it to `path`: a reader of the folder sees the file whole or
// not at all. The temporary file is removed when a step fails.
Status WriteFileAtomically(FileSystem& fs, std::string_view path, std::string_view bytes);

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

// How a file system compares names: exactly (Linux), or ignoring the case
// of letters as Windows does ("case.txt" and "Case.txt" are one file, which
// keeps the spelling it was created with until a rename gives it another).
enum class NameCase { kExact, kIgnored };

// A file system in memory, for tests. Paths are normalised ("\" to "/",
// "./" and duplicate separators dropped) and compared as `names` says.
// Writing a file creates its folders. Each file created gets a file id of
// its own, which a rewrite in place keeps and a rename carries. Time stamps come from the clock
// given, else 0. Safe to use from several threads, as the real one is.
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
  Status Rename(std::string_view from, std::string_view to) override;
  Status RemoveFile(std::string_view path) override;
  Status CreateDirectory(std::string_view path) override;
  bool FileExists(std::string_view path) override;
  bool DirectoryExists(std::string_view path) override;
  Result<FileInfo> Stat(std::string_view path) override;
  Result<std::vector<DirEntry>> List(std::string_view dir, std::string_view pattern) override;
  Result<std::vector<std::string>> ListFileNames(std::string_view dir,
                                                 std::string_view pattern) override;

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
    std::uint64_t id = 0;
  };
  // The normalised path, as written.
  static std::string Normalize(std::string_view path);
  // What the maps are keyed by: the normalised path, folded when names
  // ignore case.
  std::string Key(std::string_view path) const;
  LocalTime Stamp() const { return clock_ ? clock_->Now() : LocalTime{}; }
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
// the given text.
class FaultyFileSystem final : public FileSystemWrapper {
 public:
  enum class Op { kRead, kWrite, kRename, kRemove, kCreateDirectory, kList };
  explicit FaultyFileSystem(FileSystem& base) : FileSystemWrapper(base) {}

  void FailWhen(Op op, std::string path_part) { rules_.push_back({op, std::move(path_part)}); }
  void ClearFaults() { rules_.clear(); }

  Result<std::string> ReadFile(std::string_view path) override;
  Status WriteFile(std::string_view path, std::string_view bytes) override;
  Status AppendFile(std::string_view path, std::string_view bytes) override;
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

  std::vector<Rule> rules_;
};

}  // namespace dorvesta

#endif  // DORVESTA_PLATFORM_FILES_FILE_SYSTEM_H_
