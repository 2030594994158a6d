// A file system that tells of every output written: each file created or
// replaced, by its final name (a temporary "<name>.part" counts only once
// renamed to its name). The assistant logs them in the operations log.
#ifndef DORVESTA_CORE_OUTPUT_JOURNAL_H_
#define DORVESTA_CORE_OUTPUT_JOURNAL_H_

#include <functional>
#include <string_view>
#include <utility>

#include "platform/files/file_system.h"

namespace dorvesta {

class OutputJournal final : public FileSystemWrapper {
 public:
  using Listener = std::function<void(std::string_view path)>;
  OutputJournal(FileSystem& base, Listener on_written)
      : FileSystemWrapper(base), on_written_(std::move(on_written)) {}

  Status WriteFile(std::string_view path, std::string_view bytes) override {
    Status status = FileSystemWrapper::WriteFile(path, bytes);
    if (status.ok() && !IsTemporaryPath(path)) on_written_(path);
    return status;
  }
  Status Rename(std::string_view from, std::string_view to) override {
    Status status = FileSystemWrapper::Rename(from, to);
    if (status.ok()) on_written_(to);
    return status;
  }

 private:
  Listener on_written_;
};

}  // namespace dorvesta

#endif  // DORVESTA_CORE_OUTPUT_JOURNAL_H_
