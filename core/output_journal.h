// A file system that tells of every output written: each file created or
// replaced, by its final name (a temporary "<name>.part" counts only once
// renamed to its name). The assistant logs them in the operations log.
//
// It also keeps the folders whose entries the outputs changed, until they
// are synced: an input is deleted only once the names of its outputs are on
// the disk (SyncChangedFolders()), one sync per folder however many outputs
// went into it.
#ifndef DORVESTA_CORE_OUTPUT_JOURNAL_H_
#define DORVESTA_CORE_OUTPUT_JOURNAL_H_

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "platform/files/file_system.h"
#include "platform/files/paths.h"

namespace dorvesta {

class OutputJournal final : public FileSystemWrapper {
 public:
  using Listener = std::function<void(std::string_view path)>;
  OutputJournal(FileSystem& base, Listener on_written)
      : FileSystemWrapper(base), on_written_(std::move(on_written)) {}

  Status WriteFile(std::string_view path, std::string_view bytes) override {
    Status status = FileSystemWrapper::WriteFile(path, bytes);
    if (status.ok() && !path.ends_with(".part")) {
      Changed(path);
      on_written_(path);
    }
    return status;
  }
  Status Rename(std::string_view from, std::string_view to) override {
    Status status = FileSystemWrapper::Rename(from, to);
    if (status.ok()) {
      Changed(to);
      on_written_(to);
    }
    return status;
  }

  // Syncs every folder changed since the last call; the folders that could
  // not be synced stay for the next call. Safe from any thread.
  Status SyncChangedFolders() {
    std::set<std::string> folders;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      folders.swap(changed_folders_);
    }
    Status first;
    for (const std::string& folder : folders) {
      Status status = FileSystemWrapper::SyncFolder(folder);
      if (status.ok()) continue;
      if (first.ok()) first = std::move(status);
      std::lock_guard<std::mutex> lock(mutex_);
      changed_folders_.insert(folder);
    }
    return first;
  }

 private:
  void Changed(std::string_view path) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string_view folder = DirName(path);
    changed_folders_.emplace(folder.empty() ? "." : folder);
  }

  Listener on_written_;
  std::mutex mutex_;
  std::set<std::string> changed_folders_;
};

}  // namespace dorvesta

#endif  // DORVESTA_CORE_OUTPUT_JOURNAL_H_
