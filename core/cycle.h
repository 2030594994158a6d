// The pure parts of the processing cycle: which old files the purge deletes,
// which folders a scan visits, which result files are analysed.
#ifndef DORVESTA_CORE_CYCLE_H_
#define DORVESTA_CORE_CYCLE_H_

#include <string>
#include <string_view>
#include <vector>

#include "core/config.h"
#include "platform/file_system.h"
#include "platform/local_time.h"
#include "platform/text_list.h"

namespace dorvesta {

inline constexpr int kFirstTickMs = 1000;
inline constexpr int kTickPeriodMs = 15000;
inline constexpr std::int64_t kPurgeAgeSeconds = 7 * 24 * 3600;

// Files last written before `now` minus seven days (local time); a file
// written exactly at the cut-off is kept.
LocalTime PurgeCutoff(LocalTime now);
std::vector<std::string> ExpiredNames(const std::vector<DirEntry>& entries, LocalTime cutoff);

struct FolderScan {
  std::string folder;  // may be empty: a folder that is not configured
  bool sort = false;   // the screen test is moved first before the analysis
};

// The folders one result-file scan visits, in order. Single-analyser mode
// (instrCount empty): Source, sorted. Multi-analyser mode: lines 0 to
// instrnumber of the folder list, unsorted, and none at all unless
// instrnumber > 0. A line past the end of the list reads as empty.
std::vector<FolderScan> ScanPlan(const Config& config, const TextList& Memo10);

// The result-file prefix test: at position 1, exact and case-sensitive.
inline bool HasPrefix(std::string_view name, std::string_view prefix) {
  return !prefix.empty() && name.substr(0, prefix.size()) == prefix;
}

}  // namespace dorvesta

#endif  // DORVESTA_CORE_CYCLE_H_
