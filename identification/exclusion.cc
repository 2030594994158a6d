#include "identification/exclusion.h"

#include <array>

#include "panel/panel_layout.h"
#include "platform/base/color.h"

namespace dorvesta {
namespace {

// The panel grid as the exclusion reads it, as the panel loader lays it out.
constexpr int kHeaderRow = panel::kColumnHeadingRow;
constexpr int kFirstCellRow = panel::kFirstDonorRow;
constexpr int kCellNumberColumn = panel::kCellNumberColumn;
constexpr int kFirstShadedColumn = panel::kRhColumn;
constexpr int kFirstAntigenColumn = panel::kFirstAntigenColumn;
constexpr int kLastAntigenColumn = panel::kLastAntigenColumn;
constexpr int kReactiveMarkColumn = panel::kMarkColumn;
constexpr int kFirstResultColumn = panel::kFirstResultColumn;
constexpr int kLastResultColumn = panel::kLastResultColumn;
constexpr int kColumnFlags = 31;  // one exclusion flag per column 0 to 30

struct Antigen {
  std::string_view name;
  int partner;  // column of the antithetical antigen, 0 when it has none
};

// Columns 3 to 30, in the order of kFullAntigenList.
constexpr std::array<Antigen, 28> kAntigens = {{
    {"D", 0},    {"C", 6},    {"E", 7},    {"c", 4},    {"e", 5},    {"f", 0},    {"Cw", 0},
    {"V", 0},    {"K", 12},   {"k", 11},   {"Kpa", 14}, {"Kpb", 13}, {"Jsa", 16}, {"Jsb", 15},
    {"Fya", 18}, {"Fyb", 17}, {"Jka", 20}, {"Jkb", 19}, {"Yga", 0},  {"Lea", 23}, {"Leb", 22},
    {"S", 25},   {"s", 24},   {"M", 27},   {"N", 26},   {"P1", 0},   {"Lua", 30}, {"Lub", 29},
}};
constexpr int kDColumn = 3;

const Antigen& AntigenAt(int column) { return kAntigens[column - kFirstAntigenColumn]; }

// Colours a cell when the grid has it; a grid read back from a workbook may
// be narrower than the loader lays it out.
void Paint(StringGrid& grid, int col, int row, Rgb color) {
  if (grid.Contains(col, row)) grid.SetBackground(col, row, color);
}

bool IsReactiveRow(const StringGrid& grid, int row) {
  return grid.Text(kReactiveMarkColumn, row).find('+') != std::string::npos;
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

void MarkHeterozygousPairs(StringGrid& grid, int last_row) {
  for (int row = kFirstCellRow; row <= last_row; ++row) {
    if (IsReactiveRow(grid, row)) continue;
    for (int col = kFirstAntigenColumn; col <= kLastAntigenColumn; ++col) {
      const int partner = AntigenAt(col).partner;
      if (partner == 0 || partner < col) continue;  // each pair once
      if (grid.Text(col, row) == "+" && grid.Text(partner, row) == "+") {
        Paint(grid, col, kHeaderRow, kWebDarkOrange);
        Paint(grid, partner, kHeaderRow, kWebDarkOrange);
      }
    }
  }
}

bool Excludes(const StringGrid& grid, int col, int row) {
  if (grid.Text(col, row) != "+") return false;
  const int partner = AntigenAt(col).partner;
  return partner == 0 || grid.Text(partner, row) == "0";
}

void ExcludeOnNonReactiveRows(StringGrid& grid, int last_row, std::string& conso_chain) {
  std::array<std::string, kColumnFlags> ColorPlus;  // "1": a cell of the column is marked
  for (int row = kFirstCellRow; row <= last_row; ++row) {
    if (IsReactiveRow(grid, row)) continue;
    for (int col = kFirstAntigenColumn; col <= kLastAntigenColumn; ++col) {
      if (!Excludes(grid, col, row)) continue;
      Paint(grid, col, kHeaderRow, kRed);
      // Only the first row that excludes an antigen gets the red cell; D is
      // shown in the header only.
      if (col != kDColumn && ColorPlus[col] != "1") {
        Paint(grid, col, row, kRed);
        ColorPlus[col] = "1";
      }
      RemoveCandidate(conso_chain, AntigenAt(col).name);
      if (grid.Contains(col, kHeaderRow)) grid.SetFontColor(col, kHeaderRow, kWhite);
    }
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

void ExcludeAntibodies(StringGrid& AdvStringGrid1, std::string& conso_chain) {
  const int last_row = AdvStringGrid1.RowCount() - 2;  // the last row is the legend
  MarkReactiveRows(AdvStringGrid1, last_row);
  MarkHeterozygousPairs(AdvStringGrid1, last_row);
  ExcludeOnNonReactiveRows(AdvStringGrid1, last_row, conso_chain);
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
