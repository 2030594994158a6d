// StringGrid: a rectangular table of text cells with per-cell colours, font
// and alignment, merges to the right, column widths and row heights. Every
// grid of the system is one: the panel grid, the comment grid, the work
// tables and the reference tables.
//
// Columns and rows count from 0, column first. Cell attributes that are not
// set fall back to the grid's look (GridLook): the fixed header row and
// column are drawn in the header style, other cells in the plain style.
#ifndef DORVESTA_PLATFORM_TEXT_STRING_GRID_H_
#define DORVESTA_PLATFORM_TEXT_STRING_GRID_H_

#include <optional>
#include <string>
#include <vector>

#include "platform/base/color.h"

namespace dorvesta {

enum class Align { kLeft, kCenter, kRight };

struct FontStyle {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  friend bool operator==(const FontStyle&, const FontStyle&) = default;
};

struct Cell {
  std::string text;  // UTF-8
  std::optional<Rgb> background;
  std::optional<Rgb> font_color;
  std::optional<FontStyle> font_style;
  std::optional<int> font_size;  // character height in pixels
  std::optional<Align> alignment;
  // Number of columns this cell covers, itself included; 1 when not merged.
  // The covered cells keep their own contents, which are not shown.
  int merge_span = 1;

  bool IsPlain() const;  // no text, no attribute, no merge
  friend bool operator==(const Cell&, const Cell&) = default;
};

// What a cell looks like once the grid's look fills in what the cell does
// not set.
struct CellLook {
  Rgb background;
  Rgb font_color;
  FontStyle font_style;
  int font_size = 0;
  Align alignment = Align::kLeft;
};

// What a cell that sets nothing looks like.
struct GridLook {
  int fixed_rows = 0;  // header rows at the top (0 or 1)
  int fixed_cols = 0;  // header columns at the left (0 or 1)
  int default_col_width = 64;
  int default_row_height = 24;
  int font_size = 11;
  Rgb background = kWhite;
  Rgb font_color = kBlack;
  FontStyle font_style;
  Align alignment = Align::kLeft;
  Rgb fixed_background = kButtonFace;
  FontStyle fixed_font_style;
  friend bool operator==(const GridLook&, const GridLook&) = default;
};

class StringGrid {
 public:
  StringGrid() = default;
  StringGrid(int cols, int rows, GridLook look = {});

  int ColCount() const { return static_cast<int>(col_widths_.size()); }
  int RowCount() const { return static_cast<int>(row_heights_.size()); }
  const GridLook& look() const { return look_; }
  GridLook& look() { return look_; }

  // Grows (new columns empty, default width) or shrinks the grid.
  void SetColCount(int cols);
  // Grows (new rows empty, default height) or shrinks (last rows dropped).
  void SetRowCount(int rows);
  // Inserts an empty row of default height before `row` (0..RowCount()).
  void InsertRow(int row);
  // Removes `row` (0..RowCount()-1); the rows below move up.
  void RemoveRow(int row);
  // Removes every cell's text, colours, font settings, alignment and merge;
  // the grid keeps its size, column widths and row heights.
  void Clear();

  bool Contains(int col, int row) const {
    return col >= 0 && row >= 0 && col < ColCount() && row < RowCount();
  }
  // The text of a cell; empty outside the grid, as reading past the end of a
  // table gives nothing.
  const std::string& Text(int col, int row) const;
  // REQUIRES: Contains(col, row) for the mutators below.
  void SetText(int col, int row, std::string text);
  const Cell& At(int col, int row) const;
  Cell& At(int col, int row);
  // Replaces the whole cell, attributes included.
  void SetCell(int col, int row, Cell cell);

  void SetBackground(int col, int row, Rgb color) { At(col, row).background = color; }
  void SetFontColor(int col, int row, Rgb color) { At(col, row).font_color = color; }
  void SetFontStyle(int col, int row, FontStyle style) { At(col, row).font_style = style; }
  void SetFontSize(int col, int row, int size) { At(col, row).font_size = size; }
  void SetAlignment(int col, int row, Align align) { At(col, row).alignment = align; }
  // Merges `span` cells of `row` from `col` rightwards (cut at the last
  // column); a span of 1 undoes a merge.
  void Merge(int col, int row, int span);
  // The first cell of the merge that covers (col, row), or col itself.
  int MergeStart(int col, int row) const;

  bool IsFixed(int col, int row) const { return row < look_.fixed_rows || col < look_.fixed_cols; }
  // Attributes as drawn: the cell's own, else the grid's look. A drawing or
  // a workbook needs all of them for every cell: EffectiveLook() takes them
  // from one look-up of the cell.
  CellLook EffectiveLook(int col, int row) const;
  Rgb EffectiveBackground(int col, int row) const;
  Rgb EffectiveFontColor(int col, int row) const;
  FontStyle EffectiveFontStyle(int col, int row) const;
  int EffectiveFontSize(int col, int row) const;
  Align EffectiveAlignment(int col, int row) const;

  int ColWidth(int col) const { return col_widths_.at(col); }
  void SetColWidth(int col, int width) { col_widths_.at(col) = width; }
  int RowHeight(int row) const { return row_heights_.at(row); }
  void SetRowHeight(int row, int height) { row_heights_.at(row) = height; }
  // Sum of the widths, or of the heights.
  int TotalWidth() const;
  int TotalHeight() const;

  // The same look, sizes and cells.
  friend bool operator==(const StringGrid&, const StringGrid&) = default;

 private:
  GridLook look_;
  std::vector<int> col_widths_;
  std::vector<int> row_heights_;
  std::vector<std::vector<Cell>> rows_;  // rows_[row][col]
};

}  // namespace dorvesta

#endif  // DORVESTA_PLATFORM_TEXT_STRING_GRID_H_
