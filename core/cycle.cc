#include "core/cycle.h"

namespace dorvesta {

LocalTime PurgeCutoff(LocalTime now) { return {now.seconds - kPurgeAgeSeconds}; }

std::vector<std::string> ExpiredNames(const std::vector<DirEntry>& entries, LocalTime cutoff) {
  std::vector<std::string> names;
  for (const DirEntry& entry : entries) {
    if (entry.name == "." || entry.name == ".." || entry.is_directory) continue;
    if (entry.last_write < cutoff) names.push_back(entry.name);
  }
  return names;
}

std::vector<FolderScan> ScanPlan(const Config& config, const TextList& Memo10) {
  std::vector<FolderScan> plan;
  if (config.instrCount.empty()) {
    plan.push_back({config.Source, true});
    return plan;
  }
  for (int n = 0; n <= config.instrnumber && config.instrnumber > 0; ++n) {
    plan.push_back({Memo10.Line(n), false});
  }
  return plan;
}

}  // namespace dorvesta
