#include "identification/report_evidence.h"

#include <algorithm>
#include <unordered_map>

namespace dorvesta::report {

std::string Label(std::string_view lot, int cell) {
  return std::string(lot) + "/" + std::to_string(cell);
}

Occurrence AsOccurrence(const MergedCell& cell) {
  Occurrence occurrence;
  occurrence.cell = cell.cell;
  occurrence.donor = cell.donor;
  occurrence.special = cell.special;
  occurrence.typing = cell.typing;
  for (const auto& [heading, grades] : cell.grades) {
    for (const std::string& grade : grades) occurrence.reactions.push_back({heading, grade});
  }
  return occurrence;
}

MergedEvidence MergeOccurrences(const std::vector<EvidencePanel>& panels) {
  MergedEvidence merged;
  std::unordered_map<std::string, std::size_t> index_of;  // key -> merged cell
  // Per merged cell: whether an occurrence reacted, and whether one did not.
  std::vector<std::pair<bool, bool>> seen;
  for (const EvidencePanel& panel : panels) {
    for (const Occurrence& occurrence : panel.cells) {
      const std::string label = Label(panel.lot, occurrence.cell);
      // The leading line feed keeps a label used as key apart from a donor id that happens to be
      // spelled the same.
      const std::string key = occurrence.donor.empty() ? "\n" + label : occurrence.donor;
      // The size before the push is the index the new cell will get, so the push below has to
      // follow directly. For a known key the offered index is ignored.
      auto [at, inserted] = index_of.try_emplace(key, merged.cells.size());
      if (inserted) {
        merged.cells.push_back({label,
                                panel.lot,
                                occurrence.cell,
                                occurrence.donor,
                                occurrence.special,
                                occurrence.typing,
                                {},
                                {}});
        seen.emplace_back(false, false);
      }
      // Taken only after the push, which may move the vector's elements; the map holds indices for
      // the same reason.
      MergedCell& cell = merged.cells[at->second];
      if (!inserted) {
        // Compares what the typings mean, not their text, and against the first occurrence: "nt"
        // and an empty text agree, "+" and "nt" differ.
        const bool differs =
            !std::equal(cell.typing.begin(), cell.typing.end(), occurrence.typing.begin(),
                        [](const std::string& a, const std::string& b) {
                          return ReadTyping(a) == ReadTyping(b);
                        });
        if (differs) merged.typing_differs.push_back({cell.label, label, panel.run});
      }
      for (const Reaction& reaction : occurrence.reactions) {
        cell.grades[reaction.heading].push_back(reaction.grade);
      }
      // Judged per occurrence, before pooling hides it. Indeterminate and untested occurrences set
      // neither flag.
      const CellStatus status = StatusOf(occurrence.reactions);
      if (status == CellStatus::kReactive) seen[at->second].first = true;
      if (status == CellStatus::kNonreactive) seen[at->second].second = true;
    }
  }
  for (std::size_t i = 0; i < merged.cells.size(); ++i) {
    MergedCell& cell = merged.cells[i];
    std::vector<std::string> all;
    for (const auto& [heading, grades] : cell.grades)
      all.insert(all.end(), grades.begin(), grades.end());
    // A cell with "2+" in one run and "0" in another ends up reactive and is also listed in
    // runs_disagree.
    cell.status = StatusOfGrades(all);
    if (seen[i].first && seen[i].second) merged.runs_disagree.push_back(cell.label);
  }
  return merged;
}

}  // namespace dorvesta::report
