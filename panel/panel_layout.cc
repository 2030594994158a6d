/*
 * Gathers the look of the empty grid and passes it on with the starting size; two rows are enough
 * because PlaceCell() adds donor rows as records need them.
 */
#include "panel/panel_layout.h"

namespace dorvesta {

StringGrid MakePanelGrid() {
  GridLook look;
  look.fixed_rows = 1;
  look.fixed_cols = 1;
  look.default_col_width = panel::kDefaultColumnWidth;
  look.default_row_height = panel::kRowHeight;
  look.font_size = panel::kFontSize;
  look.background = kWhite;
  look.font_color = kBlack;
  look.alignment = Align::kCenter;
  look.fixed_background = kButtonFace;
  look.fixed_font_style = FontStyle{.bold = true};
  return StringGrid(panel::kColumnCount, panel::kRowsBeforeLoad, look);
}

}  // namespace dorvesta
