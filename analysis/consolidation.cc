/*
 * Reshapes a panel grid in place by moving, inserting and cutting rows at fixed positions. The
 * 14-cell view starts from a screen already imported into the grid, adds the panel cells under it
 * and closes with a separator row. The finishing step comes later and relies on that layout, so a
 * change to one row constant shifts what the other functions find.
 */
#include "analysis/consolidation.h"

#include <algorithm>

#include "panel/panel_layout.h"

namespace dorvesta {
namespace {

constexpr int kScreenFooterRow = 5;  // after the three screen cells
constexpr int kConsolidatedRows = 17;
constexpr int kFirstPanelRow = panel::kFirstDonorRow;
constexpr int kLastPanelRow = panel::DonorRow(11);

void CopyRow(StringGrid& grid, int from, int to) {
  for (int c = 0; c < grid.ColCount(); ++c) grid.SetCell(c, to, grid.At(c, from));
}

}  // namespace

bool KeepsHistoricalWorkbook(std::string_view Typec) {
  return Typec == "SURGISCREEN" || Typec == "PANEL C";
}

void ImportKeepingSize(StringGrid& grid, const StringGrid& workbook) {
  grid.Clear();
  const int cols = std::min(grid.ColCount(), workbook.ColCount());
  const int rows = std::min(grid.RowCount(), workbook.RowCount());
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) grid.SetCell(c, r, workbook.At(c, r));
  }
}

void BuildFourteenCellView(StringGrid& grid, const StringGrid& panel) {
  grid.SetRowCount(kConsolidatedRows);
  // The footer has to leave row 5 before the loop below writes panel cells there. Growing the grid
  // to 17 rows first makes its new place, row 16, exist.
  CopyRow(grid, kScreenFooterRow, kConsolidatedRows - 1);
  CopyRow(grid, kConsolidatedRows - 2, kScreenFooterRow);

  for (int k = kFirstPanelRow; k <= kLastPanelRow; ++k) {
    for (int c = 0; c < grid.ColCount(); ++c) {
      // `above` is the row just over the target, so the format of row 4 is handed down: k = 2
      // reads row 4 and writes row 5, k = 3 reads row 5 and writes row 6. This needs ascending k.
      const Cell& above = grid.At(c, k + 2);
      Cell cell;
      cell.text = panel.Text(c, k);
      cell.font_style = above.font_style;
      cell.font_size = above.font_size;
      cell.font_color = above.font_color;
      cell.background = above.background;
      cell.alignment = Align::kCenter;
      grid.SetCell(c, k + 3, std::move(cell));
    }
  }
  for (int i = kFirstPanelRow; i <= kLastPanelRow; ++i) {
    grid.SetText(panel::kCellNumberColumn, i + 3, std::to_string(i + 2));
    grid.SetText(panel::kMarkColumn, i + 3, std::to_string(i + 2));
  }
  InsertSeparatorRow(grid, kScreenFooterRow);
}

void InsertSeparatorRow(StringGrid& grid, int row) {
  if (grid.RowCount() < row) grid.SetRowCount(row);
  grid.InsertRow(row);
  for (int c = 0; c < grid.ColCount(); ++c) grid.SetBackground(c, row, kBlack);
  grid.SetRowHeight(row, 2);
}

void FinishFinalView(StringGrid& grid, bool fourteen_donors) {
  constexpr int kSeparatorRow = 5;
  constexpr int kRowsOfTheFinalView = 15;
  if (fourteen_donors) {
    InsertSeparatorRow(grid, kSeparatorRow);
    return;
  }
  // With 18 rows the grid goes to 19, is cut to 15 and ends with 14, its first 14 rows unchanged.
  // With 3 rows nothing is inserted, and the row removed is one of the empty ones just added.
  if (grid.RowCount() >= kSeparatorRow) grid.InsertRow(kSeparatorRow);
  grid.SetRowCount(kRowsOfTheFinalView);
  grid.RemoveRow(kSeparatorRow);
}

}  // namespace dorvesta
