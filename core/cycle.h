// The pure parts of the processing cycle: which old files the purge deletes,
// which folders a scan visits, which result files are analysed.
#ifndef DORVESTA_CORE_CYCLE_H_
#define DORVESTA_CORE_CYCLE_H_

#include <string>
#include <string_view>
#include <vector>

#include "core/config.h"
#include "platform/base/calendar.h"
#include "platform/files/file_system.h"
#include "platform/text/text_list.h"

namespace dorvesta {

inline constexpr int kFirstTickMs = 1000;
inline constexpr int kTickPeriodMs = 15000;
inline constexpr std::int64_t kPurgeAgeSeconds = 7 * 24 * 3600;

// Files last written before `now` minus seven days (local time); a file
// written exactly at the cut-off is kept.
LocalTime PurgeCutoff(LocalTime now);
std::vector<std::string> ExpiredNames(const std::vector<DirEntry>& entries, LocalTime cutoff);

// Folders of the working folder where input files are kept rather than
// deleted: result files whose name lacks the prefix, and result files that
// wait for the antigram of one of their lots. Both are purged after seven
// days like the other dated files.
inline constexpr std::string_view kIgnoredFolder = "Ignored";
inline constexpr std::string_view kAwaitingPanelFolder = "AwaitingPanel";

// The name under which a file named `name` is put into a folder that already
// holds `taken` names: `name` itself when it is free, otherwise the stem
// followed by " (2)", " (3)"... before the extension.
std::string FreeName(std::string_view name, const std::vector<std::string>& taken);

struct FolderScan {
  std::string folder;  // may be empty: a folder that is not configured
  bool sort = false;   // the screen test is moved first before the analysis
};

// The folders one result-file scan visits, in order. Single-analyser mode
// (instrCount empty): Source, sorted. Multi-analyser mode: lines 0 to
// instrnumber of the folder list, unsorted, and none at all unless
// instrnumber > 0. A line past the end of the list reads as empty.
std::vector<FolderScan> ScanPlan(const Config& config, const TextList& Memo10);

// A folder that the settings make the cycle read or write.
enum class FolderRole {
  kWatched,  // input files are looked for in it
  kOutput,   // the analysis writes into it (or reads its panel documents)
};
struct ConfiguredFolder {
  std::string path;
  std::string setting;  // "setting Source", "the working folder"...
  FolderRole role = FolderRole::kWatched;
};

// The folders the settings put in use, in the order of the settings: the
// result folders the scan visits, the antigram data folder, the panel folder,
// and the folders the analysis writes into under the settings Autores and
// ResizeFactor. Empty values are left out (they are reported on their own).
std::vector<ConfiguredFolder> FoldersInUse(const Config& config, const TextList& Memo10);

// One line for the operations log: the settings file's folders as in use.
std::string DescribeFolders(const Config& config, const TextList& Memo10);

// The result-file prefix test: at position 1, exact and case-sensitive.
inline bool HasPrefix(std::string_view name, std::string_view prefix) {
  return !prefix.empty() && name.substr(0, prefix.size()) == prefix;
}

}  // namespace dorvesta

#endif  // DORVESTA_CORE_CYCLE_H_
