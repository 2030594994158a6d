// The panel grid `AdvStringGrid1`: one row per red cell of the loaded reagent
// panel, one column per antigen, and seven test-result columns beside the
// antigram. The loader builds it; result placement, exclusion, workbooks and
// pictures address it by the column numbers below and by
// row = cell number + 1.
//
//   column 0        cell number (header column)
//   column 1, 2     Rh phenotype, donor identifier
//   columns 3..30   the 28 antigens, in the order of kAntigenNames
//   column 31       special antigen typing
//   column 32       cell number again (exclusion writes its marks here)
//   columns 33..39  test results; result column n (1..7) is column 32 + n
//
//   row 0           group headings
//   row 1           column headings (antigen names)
//   row k + 1       the donor row of cell k
//   last row        footer: the legend of the reactivity modes
#ifndef DORVESTA_PANEL_PANEL_LAYOUT_H_
#define DORVESTA_PANEL_PANEL_LAYOUT_H_

#include <array>
#include <string_view>

#include "panel/antigens.h"
#include "platform/base/color.h"
#include "platform/text/string_grid.h"

namespace dorvesta::panel {

inline constexpr int kColumnCount = 40;
inline constexpr int kRowsBeforeLoad = 2;

inline constexpr int kCellNumberColumn = 0;
inline constexpr int kRhColumn = 1;
inline constexpr int kDonorColumn = 2;
inline constexpr int kFirstAntigenColumn = 3;
inline constexpr int kLastAntigenColumn = kFirstAntigenColumn + kAntigenCount - 1;  // 30
inline constexpr int kSpecialColumn = 31;
inline constexpr int kMarkColumn = 32;  // cell number; exclusion marks
inline constexpr int kResultCount = 7;
inline constexpr int kFirstResultColumn = 33;
inline constexpr int kLastResultColumn = kFirstResultColumn + kResultCount - 1;  // 39

inline constexpr int kGroupHeadingRow = 0;
inline constexpr int kColumnHeadingRow = 1;
inline constexpr int kFirstDonorRow = 2;

// The antigens of columns 3 to 30 are those of kAntigenNames (panel/antigens.h).

// Grid column of antigen `i` (0..27) of kAntigenNames.
constexpr int AntigenColumn(int i) { return kFirstAntigenColumn + i; }
// Grid column of test-result column n (1..7) of the code table.
constexpr int ResultColumn(int n) { return kMarkColumn + n; }
// Donor row of cell number k.
constexpr int DonorRow(int cell_number) { return cell_number + 1; }
// Cell number of a panel document's cell index: the cells of a second panel
// sheet are indexed 13 to 23 and take the places 2 to 12.
constexpr int CellNumberOfIndex(int index) {
  return index >= 13 && index <= 23 ? index - 11 : index;
}
// Grid height in pixels when the last donor row placed is `last_donor_row`:
// 22 pixels per row and 4 more (312 for 11 cells).
constexpr int GridHeight(int last_donor_row) { return 22 * (last_donor_row - 1) + 70; }

// Widths in pixels; every other column keeps kDefaultColumnWidth.
inline constexpr int kDefaultColumnWidth = 23;
inline constexpr int kRowHeight = 22;
inline constexpr int kCellNumberWidth = 35;  // columns 0 and 32
inline constexpr int kRhWidth = 42;
inline constexpr int kDonorWidth = 47;
inline constexpr int kSpecialWidth = 100;
inline constexpr int kFontSize = 9;

inline constexpr Rgb kHeadingBackground = kRed;  // group headings, cell numbers
inline constexpr Rgb kHeadingText = kWhite;
inline constexpr Rgb kShadedBackground = kSalmon;  // Fy, Yga and MNS columns

// A text over `span` columns of one row, starting at `column`.
struct Span {
  int column;
  int span;
  std::string_view text;
};

// Row 0: the blood-group systems over their antigen columns (red, white text).
inline constexpr std::array<Span, 9> kGroupHeadings = {{{3, 8, "Rh-hr"},
                                                        {11, 6, "KELL"},
                                                        {17, 2, "DUFFY"},
                                                        {19, 2, "KIDD"},
                                                        {21, 1, "Sx"},
                                                        {22, 2, "LEWIS"},
                                                        {24, 4, "MNS"},
                                                        {28, 1, "P"},
                                                        {29, 2, "LUTHERAN"}}};
inline constexpr Span kSpecialHeading = {31, 1, "Special Ag Typing"};
inline constexpr Span kResultsHeading = {33, 7, "Test Results"};

// The footer row: the usual reactivity mode of each group of columns, then an
// empty block over the special typing and result columns.
inline constexpr std::array<Span, 6> kFooter = {{{0, 3, "Mode of Reactivity"},
                                                 {3, 8, "37°C/Antiglobulin"},
                                                 {11, 11, "Antiglobulin"},
                                                 {22, 4, "Variable"},
                                                 {26, 3, "Cold"},
                                                 {29, 2, "Var."}}};
inline constexpr Span kFooterBlank = {31, 9, ""};

// Fya, Fyb, Yga, S, s, M, N: shaded in the donor rows.
inline constexpr std::array<int, 7> kShadedColumns = {17, 18, 21, 24, 25, 26, 27};

}  // namespace dorvesta::panel

namespace dorvesta {

// The empty panel grid as the window builds it: 40 columns, 2 rows, fixed
// header row 0 and column 0 (bold), default width 23, row height 22, 9-pixel
// font, centred, white.
StringGrid MakePanelGrid();

}  // namespace dorvesta

#endif  // DORVESTA_PANEL_PANEL_LAYOUT_H_
