#include "identification/report_evidence.h"

#include <algorithm>
#include <set>
#include <unordered_map>

namespace dorvesta::report {
namespace {

// The partner of each antigen (index in kAntigenNames), -1 for none.
constexpr std::array<int, kAntigens> kPartners = {
    -1, 3,  4,  1,  2,  -1, -1, -1, 9,  8,  11, 10, 13, 12,
    15, 14, 17, 16, -1, 20, 19, 22, 21, 24, 23, -1, 27, 26,
};

constexpr std::array<std::string_view, kAntigens> kSystems = {
    "RH", "RH", "RH", "RH", "RH", "RH", "RH", "RH",  "KEL", "KEL", "KEL", "KEL",  "KEL", "KEL",
    "FY", "FY", "JK", "JK", "YT", "LE", "LE", "MNS", "MNS", "MNS", "MNS", "P1PK", "LU",  "LU",
};

bool IsReactiveGrade(std::string_view grade) {
  if (grade == "0.5") return true;
  return grade.size() == 2 && grade[0] >= '1' && grade[0] <= '5' && grade[1] == '+';
}

}  // namespace

EvidencePanel SnapshotPanel(const StringGrid& grid, std::string run, std::string lot,
                            std::string type) {
  using namespace panel;
  EvidencePanel snapshot{std::move(run), std::move(lot), std::move(type), {}};
  std::array<int, kAntigens> column_of;
  column_of.fill(-1);
  for (int col = kLastAntigenColumn; col >= kFirstAntigenColumn; --col) {
    // The first column naming an antigen gives its typing.
    const std::optional<int> antigen = AntigenIndex(grid.Text(col, kColumnHeadingRow));
    if (antigen) column_of[*antigen] = col;
  }
  // Two result columns may carry one heading (two runs of one program): the
  // later, or one without a heading, is named by its column, so that each
  // grade keeps a name of its own in the report.
  std::array<std::string, kResultCount> headings;
  std::set<std::string> taken;
  for (int col = kFirstResultColumn; col <= kLastResultColumn; ++col) {
    std::string heading = grid.Text(col, kColumnHeadingRow);
    if (heading.empty() || taken.contains(heading)) heading = "column " + std::to_string(col);
    taken.insert(heading);
    headings[col - kFirstResultColumn] = std::move(heading);
  }
  const int last_row = grid.RowCount() - 2;
  for (int row = kFirstDonorRow; row <= last_row; ++row) {
    Occurrence cell;
    cell.cell = row - 1;
    cell.rh = grid.Text(kRhColumn, row);
    cell.donor = grid.Text(kDonorColumn, row);
    cell.special = grid.Text(kSpecialColumn, row);
    bool typed = false;
    for (int i = 0; i < kAntigens; ++i) {
      if (column_of[i] >= 0) cell.typing[i] = grid.Text(column_of[i], row);
      typed = typed || !cell.typing[i].empty();
    }
    for (int col = kFirstResultColumn; col <= kLastResultColumn; ++col) {
      const std::string& grade = grid.Text(col, row);
      if (!grade.empty()) cell.reactions.push_back({headings[col - kFirstResultColumn], grade});
    }
    if (grid.Text(kCellNumberColumn, row).empty() && cell.donor.empty() && !typed &&
        cell.reactions.empty()) {
      continue;
    }
    snapshot.cells.push_back(std::move(cell));
  }
  return snapshot;
}

std::optional<int> AntigenIndex(std::string_view name) {
  for (int i = 0; i < kAntigens; ++i) {
    if (panel::kAntigenNames[i] == name) return i;
  }
  return std::nullopt;
}

std::string_view AntigenName(int antigen) { return panel::kAntigenNames.at(antigen); }

std::optional<int> PartnerOf(int antigen) {
  const int partner = kPartners.at(antigen);
  return partner < 0 ? std::nullopt : std::optional<int>(partner);
}

std::string_view SystemOf(int antigen) { return kSystems.at(antigen); }

Typing ReadTyping(std::string_view text) {
  if (text == "+") return Typing::kPresent;
  if (text == "0") return Typing::kAbsent;
  return Typing::kUntyped;
}

Zygosity ZygosityOf(const Typings& typing, int antigen) {
  const std::optional<int> partner = PartnerOf(antigen);
  if (!partner) return Zygosity::kSingle;
  switch (TypingOf(typing, *partner)) {
    case Typing::kAbsent:
      return Zygosity::kHomozygous;
    case Typing::kPresent:
      return Zygosity::kHeterozygous;
    case Typing::kUntyped:
      break;
  }
  return Zygosity::kPartnerUntyped;
}

int ZygosityRank(Zygosity zygosity) {
  switch (zygosity) {
    case Zygosity::kSingle:
    case Zygosity::kHomozygous:
      return 0;
    case Zygosity::kHeterozygous:
      return 1;
    case Zygosity::kPartnerUntyped:
      break;
  }
  return 2;
}

std::string_view ZygosityName(Zygosity zygosity) {
  switch (zygosity) {
    case Zygosity::kSingle:
      return "single";
    case Zygosity::kHomozygous:
      return "homozygous";
    case Zygosity::kHeterozygous:
      return "heterozygous";
    case Zygosity::kPartnerUntyped:
      break;
  }
  return "partner_untyped";
}

CellStatus StatusOfGrades(const std::vector<std::string>& grades) {
  bool other = false;
  bool zero = false;
  for (const std::string& grade : grades) {
    if (IsReactiveGrade(grade)) return CellStatus::kReactive;
    if (grade == "0") zero = true;
    if (!grade.empty() && grade != "0") other = true;
  }
  if (other) return CellStatus::kIndeterminate;
  return zero ? CellStatus::kNonreactive : CellStatus::kUntested;
}

CellStatus StatusOf(const std::vector<Reaction>& reactions) {
  std::vector<std::string> grades;
  for (const Reaction& reaction : reactions) grades.push_back(reaction.grade);
  return StatusOfGrades(grades);
}

std::string_view StatusName(CellStatus status) {
  switch (status) {
    case CellStatus::kReactive:
      return "reactive";
    case CellStatus::kIndeterminate:
      return "indeterminate";
    case CellStatus::kNonreactive:
      return "nonreactive";
    case CellStatus::kUntested:
      break;
  }
  return "untested";
}

std::string Label(std::string_view lot, int cell) {
  return std::string(lot) + "/" + std::to_string(cell);
}

MergedEvidence MergeOccurrences(const std::vector<EvidencePanel>& panels) {
  MergedEvidence merged;
  std::unordered_map<std::string, std::size_t> index_of;  // key -> merged cell
  // Per merged cell: whether an occurrence reacted, and whether one did not.
  std::vector<std::pair<bool, bool>> seen;
  for (const EvidencePanel& panel : panels) {
    for (const Occurrence& occurrence : panel.cells) {
      const std::string label = Label(panel.lot, occurrence.cell);
      const std::string key = occurrence.donor.empty() ? "\n" + label : occurrence.donor;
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
      MergedCell& cell = merged.cells[at->second];
      if (!inserted) {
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
    cell.status = StatusOfGrades(all);
    if (seen[i].first && seen[i].second) merged.runs_disagree.push_back(cell.label);
  }
  return merged;
}

}  // namespace dorvesta::report
