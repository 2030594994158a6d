#include "identification/tested_cell.h"

#include <algorithm>
#include <set>

namespace dorvesta::report {
namespace {

bool IsReactiveGrade(std::string_view grade) {
  if (grade == "0.5") return true;
  return grade.size() == 2 && grade[0] >= '1' && grade[0] <= '5' && grade[1] == '+';
}

}  // namespace

EvidencePanel SnapshotPanel(const StringGrid& grid, std::string run, std::string lot,
                            std::string type) {
  using namespace panel;
  EvidencePanel snapshot{std::move(run), std::move(lot), std::move(type), {}};
  const std::array<int, kAntigens> column_of = AntigenColumns(grid);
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

std::optional<int> AntigenIndex(std::string_view name) { return panel::FindAntigen(name); }

std::string_view AntigenName(int antigen) { return panel::kAntigenNames.at(antigen); }

std::string AntibodyName(int antigen) { return "anti-" + std::string(AntigenName(antigen)); }

std::optional<int> PartnerOf(int antigen) {
  const int partner = panel::kAntigens.at(antigen).partner;
  return partner < 0 ? std::nullopt : std::optional<int>(partner);
}

std::string_view SystemOf(int antigen) { return panel::kAntigens.at(antigen).system; }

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

std::array<int, kAntigens> AntigenColumns(const StringGrid& grid) {
  using namespace panel;
  std::array<int, kAntigens> column_of;
  column_of.fill(-1);
  for (int col = kLastAntigenColumn; col >= kFirstAntigenColumn; --col) {
    // The first column naming an antigen gives its typing.
    const std::optional<int> antigen = AntigenIndex(grid.Text(col, kColumnHeadingRow));
    if (antigen) column_of[*antigen] = col;
  }
  return column_of;
}

std::vector<std::string> UnknownAntigenHeadings(const StringGrid& grid) {
  using namespace panel;
  std::vector<std::string> unknown;
  for (int col = kFirstAntigenColumn; col <= kLastAntigenColumn; ++col) {
    const std::string& heading = grid.Text(col, kColumnHeadingRow);
    if (heading.empty() || AntigenIndex(heading)) continue;
    if (std::find(unknown.begin(), unknown.end(), heading) == unknown.end()) {
      unknown.push_back(heading);
    }
  }
  return unknown;
}

}  // namespace dorvesta::report
