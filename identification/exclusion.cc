#include "identification/exclusion.h"

#include <array>

#include "identification/rule_out.h"
#include "panel/panel_layout.h"
#include "platform/base/color.h"

namespace dorvesta {
namespace {

// The panel grid as the exclusion reads it, as the panel loader lays it out.
constexpr int kHeaderRow = panel::kColumnHeadingRow;
constexpr int kFirstCellRow = panel::kFirstDonorRow;
constexpr int kCellNumberColumn = panel::kCellNumberColumn;
constexpr int kFirstShadedColumn = panel::kRhColumn;
constexpr int kReactiveMarkColumn = panel::kMarkColumn;
constexpr int kFirstResultColumn = panel::kFirstResultColumn;
constexpr int kLastResultColumn = panel::kLastResultColumn;
constexpr int kD = 0;  // D's index in the catalogue

// Colours a cell when the grid has it; a grid read back from a workbook may
// be narrower than the loader lays it out.
void Paint(StringGrid& grid, int col, int row, Rgb color) {
  if (grid.Contains(col, row)) grid.SetBackground(col, row, color);
}

void MarkReactiveRows(StringGrid& grid, int last_row) {
  for (int row = kFirstCellRow; row <= last_row; ++row) {
    for (int col = kFirstResultColumn; col <= kLastResultColumn; ++col) {
      const std::string& grade = grid.Text(col, row);
      if (grade.empty() || grade == "0") continue;
      for (int shaded = kFirstShadedColumn; shaded <= kLastResultColumn; ++shaded) {
        Paint(grid, shaded, row, k3DLight);
      }
      // The number shown in column 0: in the consolidated 14-cell view the
      // row number no longer tells the cell number.
      if (grid.Contains(kReactiveMarkColumn, row)) {
        grid.SetText(kReactiveMarkColumn, row, grid.Text(kCellNumberColumn, row) + "+");
      }
    }
  }
}

// The marks of one antigen's decision: an excluded antigen's heading turns
// red with white text and so does the typing of the first cell that excluded
// it (D is shown in the heading only); an antigen met only on non-reactive
// cells that do not exclude it turns dark orange.
void MarkDecision(const report::RuleOutDecision& decision, const report::EvidencePanel& panel,
                  int col, StringGrid& grid) {
  if (decision.excluded) {
    Paint(grid, col, kHeaderRow, kRed);
    if (decision.antigen != kD)
      Paint(grid, col, panel::DonorRow(panel.cells[decision.by.front()].cell), kRed);
    if (grid.Contains(col, kHeaderRow)) grid.SetFontColor(col, kHeaderRow, kWhite);
  } else if (decision.unaccepted) {
    Paint(grid, col, kHeaderRow, kWebDarkOrange);
  }
}

}  // namespace

void RemoveCandidate(std::string& conso_chain, std::string_view antigen) {
  const std::string needle = "," + std::string(antigen) + ",";
  std::string result;
  std::size_t from = 0;
  for (std::size_t at = conso_chain.find(needle); at != std::string::npos;
       at = conso_chain.find(needle, from)) {
    result.append(conso_chain, from, at - from);
    result += ',';
    from = at + needle.size();
  }
  result.append(conso_chain, from, std::string::npos);
  conso_chain = std::move(result);
}

void ExcludeAntibodies(StringGrid& AdvStringGrid1, std::string& conso_chain,
                       const report::RuleOutPolicy& policy) {
  const int last_row = AdvStringGrid1.RowCount() - 2;  // the last row is the legend
  MarkReactiveRows(AdvStringGrid1, last_row);
  const report::EvidencePanel panel = report::SnapshotPanel(AdvStringGrid1, "", "", "");
  const std::array<int, panel::kAntigenCount> columns = report::AntigenColumns(AdvStringGrid1);
  for (int antigen = 0; antigen < panel::kAntigenCount; ++antigen) {
    // An antigen no column names is typed on no cell: nothing excludes it.
    if (columns[antigen] < 0) continue;
    const report::RuleOutDecision decision = report::DecideRuleOut(antigen, panel.cells, policy);
    MarkDecision(decision, panel, columns[antigen], AdvStringGrid1);
    if (decision.excluded) RemoveCandidate(conso_chain, panel::kAntigenNames[antigen]);
  }
}

bool ExclusionApplies(std::string_view Autores, bool no_document) {
  return !no_document && (Autores == "YES" || Autores == "BOTH");
}

bool ConsolidatesPerSample(std::string_view Phases) {
  return Phases.find("ABCD") != std::string_view::npos;
}

StartingList ChooseStartingList(std::string_view Phases,
                                const std::optional<std::string>& consolidation_file,
                                std::string_view type_label) {
  StartingList start;
  start.run_exclusion = Phases.find('A') != std::string_view::npos;
  start.conso_chain = std::string(kFullAntigenList);
  if (!ConsolidatesPerSample(Phases)) return start;
  if (!consolidation_file) {
    start.conso_lb = ConsoLabel::kHide;
    start.create_file = true;
    return start;
  }
  start.conso_chain.clear();
  for (const char ch : *consolidation_file) {
    if (ch != '\r' && ch != '\n') start.conso_chain += ch;
  }
  // The screen's own view never shows the consolidation marker.
  if (type_label != " SURGISCREEN") start.conso_lb = ConsoLabel::kShow;
  return start;
}

Status SaveConsolidation(FileSystem& fs, std::string_view path, std::string_view conso_chain) {
  return WriteFileAtomically(fs, path, std::string(conso_chain) + "\r\n");
}

Result<std::string> LoadFileToStr(FileSystem& fs, std::string_view path) {
  DV_ASSIGN_OR_RETURN(std::string bytes, fs.ReadFile(path));
  for (char& ch : bytes) {
    if (static_cast<unsigned char>(ch) > 0x7F) ch = '?';
  }
  return bytes;
}

}  // namespace dorvesta
