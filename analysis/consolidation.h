// The 14-cell view: a sample's three screen cells and eleven panel cells in
// one panel grid, built from the two historical workbooks of the sample.
#ifndef DORVESTA_ANALYSIS_CONSOLIDATION_H_
#define DORVESTA_ANALYSIS_CONSOLIDATION_H_

#include <string>
#include <string_view>

#include "platform/text/string_grid.h"

namespace dorvesta {

// The caption of Conso_lb that marks a consolidated panel grid.
inline constexpr const char kFourteenDonors[] = "14 donors";
// Grid and window heights of the consolidated view.
inline constexpr int kConsolidatedGridHeight = 378;
inline constexpr int kConsolidatedWindowHeight = 511;

// Whether a historical workbook of the sample is kept for a panel type
// (HistoricalWorkbookPath): only for "SURGISCREEN" and "PANEL C" (exact,
// case-sensitive).
bool KeepsHistoricalWorkbook(std::string_view Typec);

// Puts a workbook's cells into `grid` from its top-left cell, keeping the
// grid's size, column widths and row heights. Every cell of the grid is
// replaced, so nothing of the panel shown before stays behind.
void ImportKeepingSize(StringGrid& grid, const StringGrid& workbook);

// Builds the 14-cell view in `grid`, which holds the three-cell screen as
// imported from its workbook (donor rows 2 to 4, footer row 5), from
// `panel`, the eleven-cell panel's workbook (donor rows 2 to 12):
//  - the grid gets 17 rows and the screen's footer moves to row 16;
//  - rows 5 to 15 take the panel cells' texts, formatted like the last
//    screen cell above them and centred, renumbered 4 to 14 in columns 0
//    and 32;
//  - a black separator row of 2 pixels is inserted at row 5.
// Afterwards rows 2 to 4 hold the screen cells, 6 to 16 the panel cells and
// 17 the footer. Columns beyond the grid's are ignored.
void BuildFourteenCellView(StringGrid& grid, const StringGrid& panel);

// Inserts a black separator row of 2 pixels at `row`. A grid too short for
// it (a panel without antigram) first gets empty rows up to `row`.
void InsertSeparatorRow(StringGrid& grid, int row);

// The panel grid as the final picture shows it, after the last
// identification of a file. A 14-cell view (`fourteen_donors`) gets a second
// black separator row at row 5 (the first one, of the consolidation, moves
// down to row 6). Any other grid gets an empty row at 5 that is taken away
// again after the grid is cut or grown to 15 rows, so that it ends with 14:
// its rows from 14 on are cut, and a shorter grid gets empty rows.
void FinishFinalView(StringGrid& grid, bool fourteen_donors);

}  // namespace dorvesta

#endif  // DORVESTA_ANALYSIS_CONSOLIDATION_H_
