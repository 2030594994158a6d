#include "core/input_ledger.h"

#include <utility>

namespace dorvesta {

void InputLedger::BeginCheck() {
  listed_this_check_.clear();
  said_this_check_.clear();
}

void InputLedger::EndCheck() {
  listed_last_check_ = std::move(listed_this_check_);
  listed_this_check_.clear();
  const auto forgotten = [&](const auto& item) { return !listed_last_check_.count(item.first); };
  std::erase_if(refused_, forgotten);
  std::erase_if(incomplete_, forgotten);
}

std::optional<FileInfo> InputLedger::List(const std::string& path, const FileInfo& version) {
  listed_this_check_[path] = version;
  const auto last = listed_last_check_.find(path);
  if (last == listed_last_check_.end()) return std::nullopt;
  return last->second;
}

bool InputLedger::RefusedAsIs(const std::string& path, const FileInfo& version) {
  const auto refused = refused_.find(path);
  if (refused == refused_.end()) return false;
  if (refused->second == version) return true;
  refused_.erase(refused);
  return false;
}

void InputLedger::Refuse(const std::string& path, const FileInfo& version) {
  refused_[path] = version;
}

bool InputLedger::IncompleteAsIs(const std::string& path, const FileInfo& version, bool overdue) {
  const auto incomplete = incomplete_.find(path);
  if (incomplete == incomplete_.end()) return false;
  if (incomplete->second == version && !overdue) return true;
  incomplete_.erase(incomplete);
  return false;
}

void InputLedger::MarkIncomplete(const std::string& path, const FileInfo& version) {
  incomplete_[path] = version;
}

bool InputLedger::FirstFailureOf(const std::string& path, const FileInfo& version) {
  const auto shown = failures_shown_.find(path);
  if (shown != failures_shown_.end() && shown->second == version) return false;
  failures_shown_[path] = version;
  return true;
}

bool InputLedger::FirstWaitFor(const std::string& path, const std::string& reason) {
  std::string& noted = waiting_noted_[path];
  if (noted == reason) return false;
  noted = reason;
  return true;
}

void InputLedger::Done(const std::string& path) {
  failures_shown_.erase(path);
  waiting_noted_.erase(path);
}

bool InputLedger::FirstTime(const std::string& text) { return said_once_.insert(text).second; }

bool InputLedger::FirstOfCheck(const std::string& what) {
  return said_this_check_.insert(what).second;
}

}  // namespace dorvesta
