/*
 * Builds the comment grid and fills it with candidate antibodies. The headings and the candidate
 * rows copy the same stretch of columns from the antigen table, so the two have to be changed
 * together. The order of the candidates comes from the sequence text, while the chain of names
 * decides which of them appear.
 */
#include "identification/conclusion.h"

#include <array>

#include "reference/antigen_table.h"

namespace dorvesta {
namespace {

constexpr int kRowHeight = 14;
constexpr int kTallRow = 3;
constexpr int kTallRowHeight = 18;
constexpr int kFontSize = 8;

bool IsBlankOrLineBreak(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlankOrLineBreak(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlankOrLineBreak(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

StringGrid MakeCommentGrid() {
  GridLook look;
  look.fixed_rows = 1;
  look.fixed_cols = 1;
  look.default_row_height = kRowHeight;
  look.font_size = kFontSize;
  StringGrid grid(kCommentColumns, kCommentRows, look);
  for (int col = 0; col < kCommentColumns; ++col) grid.SetColWidth(col, kCommentWidths[col]);
  // Row 3 alone is taller, which makes the grid 11 * 14 + 18 = 172 pixels of rows.
  grid.SetRowHeight(kTallRow, kTallRowHeight);
  return grid;
}

void WriteConclusionHeadings(const StringGrid& table_antigènes, StringGrid& Comment_grid) {
  Comment_grid.SetText(0, 0, "Ab");
  for (int col = 1; col <= 5; ++col) {
    Comment_grid.SetText(col, 0,
                         table_antigènes.Text(kFirstReferenceCol + col - 1, kAntigenHeadingRow));
  }
  Comment_grid.SetText(6, 0, "%compat. Caucas");
  Comment_grid.SetText(7, 0, "%compat. Black");
  Comment_grid.SetText(8, 0, "%compat. Asians");
  Comment_grid.SetText(9, 0, table_antigènes.Text(kFirstReferenceCol + 8, kAntigenHeadingRow));
}

std::vector<std::string> SequenceNames(std::string_view sequence) {
  std::vector<std::string> names;
  for (std::size_t comma = sequence.find(','); comma != std::string_view::npos;
       comma = sequence.find(',')) {
    names.emplace_back(sequence.substr(0, comma));
    sequence.remove_prefix(comma + 1);
  }
  // Only the tail is trimmed: "D,C,\r\n" gives "D" and "C", while "D, C," gives "D" and " C",
  // which matches only a table name with that blank.
  const std::string_view tail = Trimmed(sequence);
  if (!tail.empty()) names.emplace_back(tail);
  return names;
}

int ListCandidates(const StringGrid& table_antigènes, std::string_view sequence,
                   std::string_view conso_chain, StringGrid& Comment_grid) {
  int found = 0;
  // Row 0 holds the headings. Rows below the last candidate are not cleared, so text from an
  // earlier call stays unless the caller empties the grid.
  int next_row = 1;
  for (const std::string& name : SequenceNames(sequence)) {
    // The commas on both sides stop "C" from matching inside ",Cw,". The chain must therefore
    // begin and end with a comma for its first and last names to be found.
    if (conso_chain.find("," + name + ",") == std::string_view::npos) continue;
    for (int row = kFirstAntigenRow; row <= kLastAntigenRow; ++row) {
      if (table_antigènes.Text(kAntigenNameCol, row) != name) continue;
      // Counted before the check for room, so the result can exceed the 11 rows the grid can show.
      ++found;
      if (next_row >= Comment_grid.RowCount()) continue;  // not shown
      Comment_grid.SetText(0, next_row, name);
      for (int col = 1; col < kCommentColumns; ++col) {
        Comment_grid.SetText(col, next_row,
                             table_antigènes.Text(kFirstReferenceCol + col - 1, row));
      }
      ++next_row;
    }
  }
  return found;
}

}  // namespace dorvesta
