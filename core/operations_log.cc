#include "core/operations_log.h"

#include "platform/text/codepage.h"

namespace dorvesta {

std::string FormatLogLine(LocalTime time, std::string_view event) {
  std::string line = FormatDateTime(time) + "  ";
  for (const char ch : event) {
    const auto byte = static_cast<unsigned char>(ch);
    line += byte < 0x20 || byte == 0x7F ? ' ' : ch;
  }
  return Utf8ToCp1252(line) + "\r\n";
}

void OperationsLog::Write(std::string_view event) {
  std::string line = FormatLogLine(clock_.Now(), event);
  if (!size_) {
    const Result<FileInfo> info = fs_.Stat(kLogFile);
    size_ = info.ok() ? info->size : 0;
  }
  Status status;
  if (may_roll_over_ && *size_ > 0 &&
      *size_ + static_cast<std::int64_t>(line.size()) > kLogRolloverBytes) {
    status = fs_.Rename(kLogFile, kOlderLogFile);
    if (status.ok()) size_ = 0;
  } else if (cut_from_ && *size_ > *cut_from_) {
    // The failed write put part of its line: that line is ended, and this
    // one starts on its own.
    line.insert(0, "\r\n");
  }
  if (status.ok()) status = fs_.AppendFile(kLogFile, line);
  if (status.ok()) {
    *size_ += static_cast<std::int64_t>(line.size());
    cut_from_.reset();
    failing_ = false;
    return;
  }
  // Where the line began, to tell at the next one whether part of it was
  // written; reported once per spell of failures; the next line tries again.
  cut_from_ = size_;
  size_.reset();
  if (!failing_) failure_ = "the operations log cannot be written: " + status.message();
  failing_ = true;
}

void OperationsLog::Sync() {
  const Status status = fs_.SyncFile(kLogFile);
  if (status.ok()) {
    sync_failing_ = false;
    return;
  }
  if (!sync_failing_ && !failure_) {
    failure_ = "the operations log cannot be put on the disk: " + status.message();
  }
  sync_failing_ = true;
}

}  // namespace dorvesta
