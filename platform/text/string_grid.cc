#include "platform/text/string_grid.h"

#include <algorithm>
#include <numeric>

#include "platform/base/abandon.h"

namespace dorvesta {

bool Cell::IsPlain() const {
  return text.empty() && !background && !font_color && !font_style && !font_size && !alignment &&
         merge_span == 1;
}

StringGrid::StringGrid(int cols, int rows, GridLook look) : look_(look) {
  // Columns go first, so that the rows are then created at their full width.
  SetColCount(cols);
  SetRowCount(rows);
}

void StringGrid::SetColCount(int cols) {
  CHECK(cols >= 0);
  // Columns that remain keep their width; the default goes only to added ones.
  col_widths_.resize(cols, look_.default_col_width);
  for (auto& row : rows_) row.resize(cols);
}

void StringGrid::SetRowCount(int rows) {
  CHECK(rows >= 0);
  row_heights_.resize(rows, look_.default_row_height);
  rows_.resize(rows, std::vector<Cell>(ColCount()));
}

void StringGrid::InsertRow(int row) {
  CHECK(row >= 0 && row <= RowCount());
  row_heights_.insert(row_heights_.begin() + row, look_.default_row_height);
  rows_.insert(rows_.begin() + row, std::vector<Cell>(ColCount()));
}

void StringGrid::RemoveRow(int row) {
  CHECK(row >= 0 && row < RowCount());
  row_heights_.erase(row_heights_.begin() + row);
  rows_.erase(rows_.begin() + row);
}

void StringGrid::Clear() {
  for (auto& row : rows_) std::fill(row.begin(), row.end(), Cell());
}

const std::string& StringGrid::Text(int col, int row) const {
  // A reference is returned, so the empty text must outlive the call.
  static const std::string kEmpty;
  return Contains(col, row) ? rows_[row][col].text : kEmpty;
}

void StringGrid::SetText(int col, int row, std::string text) {
  At(col, row).text = std::move(text);
}

const Cell& StringGrid::At(int col, int row) const {
  CHECK(Contains(col, row));
  return rows_[row][col];
}

Cell& StringGrid::At(int col, int row) {
  CHECK(Contains(col, row));
  return rows_[row][col];
}

void StringGrid::SetCell(int col, int row, Cell cell) { At(col, row) = std::move(cell); }

void StringGrid::Merge(int col, int row, int span) {
  CHECK(span >= 1);
  // Only the first cell records the merge. In a grid of 5 columns, a span of 5 from column 3 is
  // stored as 2.
  At(col, row).merge_span = std::min(span, ColCount() - col);
}

// Walks left to the nearest cell whose span reaches past `col`. With a span of 3 at column 1,
// asking for column 3 passes column 2 (2 + 1 is not above 3) and stops at 1 (1 + 3 = 4).
int StringGrid::MergeStart(int col, int row) const {
  if (!Contains(col, row)) return col;
  for (int c = col; c >= 0; --c) {
    if (c + rows_[row][c].merge_span > col) {
      // An unmerged cell always reaches past itself, so it is no answer yet: a cell further left
      // may cover it.
      if (c < col || rows_[row][c].merge_span > 1) return c;
    }
  }
  return col;
}

CellLook StringGrid::EffectiveLook(int col, int row) const {
  const Cell& cell = At(col, row);
  const bool fixed = IsFixed(col, row);
  return CellLook{cell.background.value_or(fixed ? look_.fixed_background : look_.background),
                  cell.font_color.value_or(look_.font_color),
                  cell.font_style.value_or(fixed ? look_.fixed_font_style : look_.font_style),
                  cell.font_size.value_or(look_.font_size),
                  cell.alignment.value_or(look_.alignment)};
}

Rgb StringGrid::EffectiveBackground(int col, int row) const {
  return EffectiveLook(col, row).background;
}

Rgb StringGrid::EffectiveFontColor(int col, int row) const {
  return EffectiveLook(col, row).font_color;
}

FontStyle StringGrid::EffectiveFontStyle(int col, int row) const {
  return EffectiveLook(col, row).font_style;
}

int StringGrid::EffectiveFontSize(int col, int row) const {
  return EffectiveLook(col, row).font_size;
}

Align StringGrid::EffectiveAlignment(int col, int row) const {
  return EffectiveLook(col, row).alignment;
}

int StringGrid::TotalWidth() const {
  return std::accumulate(col_widths_.begin(), col_widths_.end(), 0);
}

int StringGrid::TotalHeight() const {
  return std::accumulate(row_heights_.begin(), row_heights_.end(), 0);
}

}  // namespace dorvesta
