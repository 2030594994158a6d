#include "core/cycle.h"

#include <algorithm>

namespace dorvesta {

LocalTime PurgeCutoff(LocalTime now) { return {now.seconds - kPurgeAgeSeconds}; }

std::vector<std::string> ExpiredNames(const std::vector<DirEntry>& entries, LocalTime cutoff) {
  std::vector<std::string> names;
  for (const DirEntry& entry : entries) {
    if (entry.name == "." || entry.name == ".." || !entry.is_regular()) continue;
    // With `now` at 1,000,000 the cut-off is 395,200: a file written at 395,199 is listed, one at
    // 395,200 is not.
    if (entry.last_write < cutoff) names.push_back(entry.name);
  }
  return names;
}

std::string FreeName(std::string_view name, const std::vector<std::string>& taken) {
  const auto is_taken = [&](const std::string& candidate) {
    return std::find(taken.begin(), taken.end(), candidate) != taken.end();
  };
  std::string candidate(name);
  const std::size_t dot = name.rfind('.');
  const std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot);
  for (int n = 2; is_taken(candidate); ++n) {
    candidate = std::string(stem) + " (" + std::to_string(n) + ")" + std::string(extension);
  }
  return candidate;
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

std::vector<ConfiguredFolder> FoldersInUse(const Config& c, const TextList& Memo10) {
  std::vector<ConfiguredFolder> folders;
  const auto add = [&](const std::string& path, std::string setting, FolderRole role) {
    if (!path.empty()) folders.push_back({path, std::move(setting), role});
  };
  if (c.instrCount.empty()) {
    add(c.Source, "setting Source", FolderRole::kWatched);
  } else {
    // Lines 1 onward of the folder list are the traVision folders that are
    // set, in order.
    int line = 0;
    add(c.Source, "setting Source", FolderRole::kWatched);
    for (std::size_t i = 0; i < c.traVision.size() && line < c.instrnumber; ++i) {
      if (c.traVision[i].empty()) continue;
      ++line;
      add(Memo10.Line(line), "setting traVision" + std::to_string(i + 1), FolderRole::kWatched);
    }
    // Has to run before the folders below are added: at this point the list holds only scanned
    // folders.
    if (c.instrnumber <= 0) folders.clear();  // nothing is scanned at all
  }
  add(c.dat_Source, "setting DAT_Source", FolderRole::kWatched);
  add(c.GridSource, "setting GridSource", FolderRole::kOutput);
  const bool identifies = c.Autores == "YES" || c.Autores == "BOTH";
  if (c.Autores == "NO" || identifies) add(c.GridDest, "setting GridDest", FolderRole::kOutput);
  if (identifies) add(c.ResolvDest, "setting ResolvDest", FolderRole::kOutput);
  if (identifies) add(c.Consolidated, "setting Consolidated", FolderRole::kOutput);
  add(c.InfoToLis, "setting InfoToLis", FolderRole::kOutput);
  if (c.ResizeFactor != "100" && !c.GridDest.empty()) {
    add(c.ResizedImageDest, "setting ResizedImageDest", FolderRole::kOutput);
  }
  add("Historical_grid", "the working folder", FolderRole::kOutput);
  return folders;
}

std::string DescribeFolders(const Config& config, const TextList& Memo10) {
  std::string text = "folders in use:";
  for (const ConfiguredFolder& folder : FoldersInUse(config, Memo10)) {
    text += " " + folder.path + " (" + folder.setting +
            (folder.role == FolderRole::kWatched ? ", watched)" : ")") + ";";
  }
  // The working folder is in every list, so the last character is a semicolon to drop.
  text.pop_back();
  return text;
}

}  // namespace dorvesta
