// The file-system seam. Everything the system reads, writes, lists or
// deletes goes through a FileSystem, so that tests can run on memory and make
// any operation fail.
//
// Paths may use "\" or "/" as folder separators; implementations treat both
// alike. Relative paths are relative to the current working directory.
#ifndef DORVESTA_PLATFORM_FILE_SYSTEM_H_
#define DORVESTA_PLATFORM_FILE_SYSTEM_H_

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/local_time.h"
#include "platform/status.h"

namespace dorvesta {

struct DirEntry {
  std::string name;  // without folder
  LocalTime last_write;
  bool is_directory = false;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The whole content of a file, as bytes.
  virtual Result<std::string> ReadFile(std::string_view path) = 0;
  // Creates or replaces a file with `bytes`, in place. Files that someone
  // else reads are written through WriteFileAtomically() instead.
  virtual Status WriteFile(std::string_view path, std::string_view bytes) = 0;
  // Renames a file, replacing `to` if it exists.
  virtual Status Rename(std::string_view from, std::string_view to) = 0;
  virtual Status RemoveFile(std::string_view path) = 0;
  virtual Status CreateDirectory(std::string_view path) = 0;
  virtual bool FileExists(std::string_view path) = 0;
  virtual bool DirectoryExists(std::string_view path) = 0;
  // The entries of `dir` (files and folders, hidden ones included, never
  // "." or "..") whose names match the wildcard `pattern`, in name order
  // ignoring case. A folder that does not exist lists nothing.
  virtual Result<std::vector<DirEntry>> List(std::string_view dir, std::string_view pattern) = 0;
};

// Writes `bytes` under a temporary name in the same folder ("<name>.part"),
// then renames it to `path`: a reader of the folder sees the file whole or
// not at all. The temporary file is removed when a step fails.
Status WriteFileAtomically(FileSystem& fs, std::string_view path, std::string_view bytes);

// The real file system of this machine.
class RealFileSystem final : public FileSystem {
 public:
  Result<std::string> ReadFile(std::string_view path) override;
  Status WriteFile(std::string_view path, std::string_view bytes) override;
  Status Rename(std::string_view from, std::string_view to) override;
  Status RemoveFile(std::string_view path) override;
  Status CreateDirectory(std::string_view path) override;
  bool FileExists(std::string_view path) override;
  bool DirectoryExists(std::string_view path) override;
  Result<std::vector<DirEntry>> List(std::string_view dir, std::string_view pattern) override;
};

// A file system in memory, for tests. Paths are normalised ("\" to "/",
// "./" and duplicate separators dropped) and compared exactly. Writing a file
// creates its folders. Time stamps come from the clock given, else 0.
class MemoryFileSystem final : public FileSystem {
 public:
  explicit MemoryFileSystem(const Clock* clock = nullptr) : clock_(clock) {}

  Result<std::string> ReadFile(std::string_view path) override;
  Status WriteFile(std::string_view path, std::string_view bytes) override;
  Status Rename(std::string_view from, std::string_view to) override;
  Status RemoveFile(std::string_view path) override;
  Status CreateDirectory(std::string_view path) override;
  bool FileExists(std::string_view path) override;
  bool DirectoryExists(std::string_view path) override;
  Result<std::vector<DirEntry>> List(std::string_view dir, std::string_view pattern) override;

  void SetLastWrite(std::string_view path, LocalTime time);
  // Every file, by normalised path.
  std::vector<std::string> Files() const;

 private:
  struct File {
    std::string bytes;
    LocalTime last_write;
  };
  static std::string Key(std::string_view path);
  LocalTime Stamp() const { return clock_ ? clock_->Now() : LocalTime{}; }
  void AddParents(const std::string& key);

  const Clock* clock_;
  std::map<std::string, File> files_;
  std::map<std::string, bool> dirs_;
};

// Wraps another file system and makes chosen operations fail, for tests.
// A rule fails every operation of its kind whose (normalised) path contains
// the given text.
class FaultyFileSystem final : public FileSystem {
 public:
  enum class Op { kRead, kWrite, kRename, kRemove, kCreateDirectory, kList };
  explicit FaultyFileSystem(FileSystem& base) : base_(base) {}

  void FailWhen(Op op, std::string path_part) { rules_.push_back({op, std::move(path_part)}); }
  void ClearFaults() { rules_.clear(); }

  Result<std::string> ReadFile(std::string_view path) override;
  Status WriteFile(std::string_view path, std::string_view bytes) override;
  Status Rename(std::string_view from, std::string_view to) override;
  Status RemoveFile(std::string_view path) override;
  Status CreateDirectory(std::string_view path) override;
  bool FileExists(std::string_view path) override { return base_.FileExists(path); }
  bool DirectoryExists(std::string_view path) override { return base_.DirectoryExists(path); }
  Result<std::vector<DirEntry>> List(std::string_view dir, std::string_view pattern) override;

 private:
  struct Rule {
    Op op;
    std::string path_part;
  };
  bool Fails(Op op, std::string_view path) const;

  FileSystem& base_;
  std::vector<Rule> rules_;
};

}  // namespace dorvesta

#endif  // DORVESTA_PLATFORM_FILE_SYSTEM_H_
