#include "core/candidate_list_file.h"

#include <algorithm>
#include <set>
#include <vector>

#include "identification/exclusion.h"

namespace dorvesta {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kBy = "by ";
constexpr std::string_view kBefore = "before ";
constexpr std::string_view kNone = "none";

// The names of a text of names between commas; nullopt when it is not one.
std::optional<std::vector<std::string_view>> Names(std::string_view list) {
  if (list.size() < 1 || list.front() != ',' || list.back() != ',') return std::nullopt;
  std::vector<std::string_view> names;
  for (std::size_t at = 1; at < list.size();) {
    const std::size_t end = list.find(',', at);
    if (end == at) return std::nullopt;  // ",,"
    names.push_back(list.substr(at, end - at));
    at = end + 1;
  }
  return names;
}

}  // namespace

bool IsCandidateList(std::string_view list) {
  static const std::vector<std::string_view> known = *Names(kFullAntigenList);
  const std::optional<std::vector<std::string_view>> names = Names(list);
  if (!names) return false;
  std::set<std::string_view> seen;
  for (const std::string_view name : *names) {
    if (std::find(known.begin(), known.end(), name) == known.end()) return false;
    if (!seen.insert(name).second) return false;
  }
  return true;
}

Result<CandidateListFile> ParseCandidateListFile(std::string_view text) {
  const auto damaged = [](const std::string& why) {
    return CorruptError("damaged candidate list: " + why);
  };
  if (text.empty()) return damaged("the file is empty");
  if (!text.ends_with(kLineEnd)) return damaged("it does not end with a whole line");
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find(kLineEnd, at);
    lines.push_back(text.substr(at, end - at));
    at = end + kLineEnd.size();
  }
  CandidateListFile file;
  file.list = std::string(lines[0]);
  if (!IsCandidateList(file.list)) {
    return damaged("\"" + std::string(lines[0].substr(0, 60)) +
                   "\" is not a list of antigen names between commas");
  }
  if (lines.size() == 1) return file;
  if (lines.size() != 3 || !lines[1].starts_with(kBy) || !lines[2].starts_with(kBefore)) {
    return damaged("its lines are not those of a candidate list");
  }
  file.written_by = std::string(lines[1].substr(kBy.size()));
  const std::string_view before = lines[2].substr(kBefore.size());
  if (before != kNone) {
    if (!IsCandidateList(before)) return damaged("the list before it is not a candidate list");
    file.before = std::string(before);
  }
  return file;
}

std::string FormatCandidateListFile(const CandidateListFile& file) {
  return file.list + std::string(kLineEnd) + std::string(kBy) + file.written_by +
         std::string(kLineEnd) + std::string(kBefore) +
         (file.before ? *file.before : std::string(kNone)) + std::string(kLineEnd);
}

}  // namespace dorvesta
