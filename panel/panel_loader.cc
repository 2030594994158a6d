/*
 * Turns the text of a panel document into grid rows and reagent fields, and answers questions
 * about the filled grid. LoadPanelGrid() empties the grid, writes the headings, reads the header,
 * hands the records one by one to PlaceCell(), and adds footer and colours last, so an error on
 * the way leaves the rows already placed. The grid itself tells which cells exist: ReactionFits()
 * and CountDonorRows() take a filled cell number column as the sign of a donor row and the last
 * row as the footer. FindPanelDocument() picks the document's path from a folder listing.
 */
#include "panel/panel_loader.h"

#include "panel/panel_document.h"
#include "panel/panel_layout.h"
#include "platform/base/abandon.h"
#include "platform/files/paths.h"

namespace dorvesta {
namespace {

// No panel has this many cells; a larger index is a damaged document and
// would otherwise grow the grid without bound.
constexpr int kMaxCellNumber = 999;

void SetHeading(StringGrid& grid, int col, int row, std::string_view text) {
  grid.SetText(col, row, std::string(text));
}

// Headings of rows 0 and 1, in the order the window has always built them.
void BuildHeadings(const StringGrid& codes, StringGrid& grid) {
  using namespace panel;
  // Row 1 gets no antigen names here; PlaceCell() writes them from the records, so without records
  // those headings stay blank.
  SetHeading(grid, kCellNumberColumn, kColumnHeadingRow, "Cell#");
  grid.SetFontColor(kCellNumberColumn, kColumnHeadingRow, kHeadingText);
  grid.SetColWidth(kCellNumberColumn, kCellNumberWidth);
  SetHeading(grid, kRhColumn, kColumnHeadingRow, "Rh-hr");
  SetHeading(grid, kDonorColumn, kColumnHeadingRow, "Donor");
  for (const Span& group : kGroupHeadings) {
    SetHeading(grid, group.column, kGroupHeadingRow, group.text);
    grid.SetBackground(group.column, kGroupHeadingRow, kHeadingBackground);
  }
  SetHeading(grid, kSpecialHeading.column, kGroupHeadingRow, kSpecialHeading.text);
  SetHeading(grid, kResultsHeading.column, kGroupHeadingRow, kResultsHeading.text);
  grid.SetColWidth(kRhColumn, kRhWidth);
  grid.SetColWidth(kDonorColumn, kDonorWidth);
  grid.SetColWidth(kSpecialColumn, kSpecialWidth);
  SetHeading(grid, kMarkColumn, kColumnHeadingRow, "Cell#");
  grid.SetFontColor(kMarkColumn, kColumnHeadingRow, kHeadingText);
  grid.SetColWidth(kMarkColumn, kCellNumberWidth);
  // Result 1 takes its heading from code table column 3 and puts it in grid column 33; result 7
  // goes from column 9 to 39.
  for (int n = 1; n <= kResultCount; ++n) {
    SetHeading(grid, ResultColumn(n), kColumnHeadingRow, codes.Text(2 + n, 0));
  }
  for (const Span& group : kGroupHeadings) {
    grid.Merge(group.column, kGroupHeadingRow, group.span);
    grid.SetFontColor(group.column, kGroupHeadingRow, kHeadingText);
  }
  grid.Merge(kResultsHeading.column, kGroupHeadingRow, kResultsHeading.span);
  grid.SetBackground(kCellNumberColumn, kColumnHeadingRow, kHeadingBackground);
}

PanelReagent ReagentOf(const PanelHeader& header) {
  PanelReagent reagent;
  reagent.Expiry_Lb = header.expiry;
  reagent.Lot_Lb = header.name;
  if (header.subtype) {
    reagent.SubType_Lb = *header.subtype;
    reagent.SubType = *header.subtype + " ";
  }
  constexpr std::string_view kMaker = "OCD ";
  // A type without the maker text is kept whole.
  const std::size_t maker = header.type.find(kMaker);
  reagent.Typec =
      maker == std::string::npos ? header.type : header.type.substr(maker + kMaker.size());
  reagent.Type_Lb = reagent.SubType + reagent.Typec;
  return reagent;
}

// Places one record; returns its donor row.
Result<int> PlaceCell(const PanelCell& cell, StringGrid& grid) {
  using namespace panel;
  // The range is tested on the mapped number: index 13 becomes cell 2 and goes to row 3, while
  // index 24 stays cell 24.
  const int k = CellNumberOfIndex(cell.index);
  if (k < 1 || k > kMaxCellNumber) {
    // Cell 0 would overwrite the headings, a negative one fall outside.
    return CorruptError("panel document: the index " + std::to_string(cell.index) + " of donor " +
                        cell.donor + " is not a cell number of 1 to " +
                        std::to_string(kMaxCellNumber));
  }
  const int row = DonorRow(k);
  // Rows are only ever added, so records may come in any order. If cell 5 comes first, row 6 needs
  // 7 rows, and rows 2 to 5 stay blank until their own records arrive.
  if (grid.RowCount() < row + 1) grid.SetRowCount(row + 1);
  grid.SetText(kRhColumn, row, cell.rh);
  grid.SetText(kDonorColumn, row, cell.donor);
  int antigens = 0;
  for (const PanelItem& item : cell.items) {
    // Only antigens advance the column. After 28 of them a special text lands in column 3 + 28 =
    // 31, the special typing column; a second special text there would replace the first.
    const int col = kFirstAntigenColumn + antigens;
    // Items past the last column of the grid have nowhere to go.
    if (col < kColumnCount) {
      // Each record writes the names again, so the heading of a column is the name given by the
      // last record that reached it.
      if (item.kind == PanelItem::Kind::kAntigen) grid.SetText(col, kColumnHeadingRow, item.name);
      grid.SetText(col, row, item.value);
    }
    if (item.kind == PanelItem::Kind::kAntigen) ++antigens;
  }
  // Written after the items, so the cell number replaces whatever a record with more than 28
  // antigens put in column 32.
  for (const int col : {kCellNumberColumn, kMarkColumn}) {
    grid.SetText(col, row, std::to_string(k));
    grid.SetFontColor(col, row, kHeadingText);
  }
  return row;
}

void BuildFooter(StringGrid& grid) {
  using namespace panel;
  // The footer is appended below the present last row, so it must come after the last record: 11
  // cells fill rows 2 to 12 and the footer becomes row 13.
  grid.SetRowCount(grid.RowCount() + 1);
  const int footer = grid.RowCount() - 1;
  for (const Span& mode : kFooter) {
    grid.SetText(mode.column, footer, std::string(mode.text));
    grid.Merge(mode.column, footer, mode.span);
    grid.SetAlignment(mode.column, footer, Align::kCenter);
  }
  grid.Merge(kFooterBlank.column, footer, kFooterBlank.span);
}

void Colour(int last_row, StringGrid& grid) {
  using namespace panel;
  // Column 0 is coloured from row 1 but column 32 from row 0. With no records last_row is 1, and
  // the shading loop below does not run.
  for (int row = kColumnHeadingRow; row <= last_row; ++row) {
    grid.SetBackground(kCellNumberColumn, row, kHeadingBackground);
  }
  for (int row = kGroupHeadingRow; row <= last_row; ++row) {
    grid.SetBackground(kMarkColumn, row, kHeadingBackground);
  }
  for (const int col : kShadedColumns) {
    for (int row = kFirstDonorRow; row <= last_row; ++row)
      grid.SetBackground(col, row, kShadedBackground);
  }
  for (int row = kGroupHeadingRow; row <= last_row; ++row) {
    grid.SetAlignment(kCellNumberColumn, row, Align::kCenter);
    grid.SetAlignment(kMarkColumn, row, Align::kCenter);
  }
  for (const Span& group : kGroupHeadings)
    grid.SetAlignment(group.column, kGroupHeadingRow, Align::kCenter);
  grid.SetAlignment(kSpecialHeading.column, kGroupHeadingRow, Align::kCenter);
  grid.SetAlignment(kResultsHeading.column, kGroupHeadingRow, Align::kCenter);
}

}  // namespace

Status LoadPanelGrid(std::string_view document, const StringGrid& Grille_colonnes,
                     StringGrid& AdvStringGrid1, PanelLoad& load) {
  CHECK(AdvStringGrid1.ColCount() == panel::kColumnCount);
  // Cleared first, so that a failed load cannot leave the reagent or height of an earlier panel.
  load = PanelLoad();
  StringGrid& grid = AdvStringGrid1;
  grid.Clear();
  // Drops the donor rows and footer of the previous panel; PlaceCell() never removes rows.
  grid.SetRowCount(panel::kRowsBeforeLoad);
  BuildHeadings(Grille_colonnes, grid);

  PanelDocumentReader reader(document);
  DV_ASSIGN_OR_RETURN(const PanelHeader header, reader.ReadHeader());
  // Stored before any record is read, so the fields survive a failure further on.
  load.reagent = ReagentOf(header);

  int last_row = panel::kColumnHeadingRow;  // no record: L = 1
  while (true) {
    DV_ASSIGN_OR_RETURN(const std::optional<PanelCell> cell, reader.NextCell());
    if (!cell) break;
    DV_ASSIGN_OR_RETURN(last_row, PlaceCell(*cell, grid));
  }
  BuildFooter(grid);
  // With cells 1 to 11 in order last_row is 12, giving 22 x 11 + 70 = 312; with no records it is
  // 1, giving 70.
  load.grid_height = panel::GridHeight(last_row);
  Colour(last_row, grid);
  return Status::Ok();
}

bool ReactionFits(const StringGrid& AdvStringGrid1, int cell, int column) {
  const int row = cell + 1;
  const int footer = AdvStringGrid1.RowCount() - 1;
  // The footer has its legend in column 0, so the text test alone would accept it; the test for an
  // empty text rejects rows left blank by a gap in the cell numbers.
  return row >= panel::kFirstDonorRow && row < footer &&
         !AdvStringGrid1.Text(panel::kCellNumberColumn, row).empty() &&
         column >= panel::kFirstResultColumn && column <= panel::kLastResultColumn;
}

int CountDonorRows(const StringGrid& AdvStringGrid1) {
  int count = 0;
  for (int row = panel::kFirstDonorRow; row < AdvStringGrid1.RowCount() - 1; ++row) {
    // Gaps are not counted: cells 1 and 3 alone give 2, although they span three rows.
    if (!AdvStringGrid1.Text(panel::kCellNumberColumn, row).empty()) ++count;
  }
  return count;
}

Result<std::vector<std::string>> ListPanelFolder(FileSystem& fs, std::string_view folder) {
  if (!fs.DirectoryExists(folder)) {
    return NotFoundError("the panel folder \"" + std::string(folder) + "\" does not exist");
  }
  return fs.ListFileNames(folder, "*");
}

std::optional<std::string> FindPanelDocument(const std::vector<std::string>& names,
                                             std::string_view folder, std::string_view prefix) {
  // Compared here, not by a wildcard pattern: a lot may hold "*" or "?".
  constexpr std::string_view kExtension = ".xml";
  const std::string* first = nullptr;  // in name order
  for (const std::string& name : names) {
    const std::string_view text = name;
    // Prefix and extension may not share characters: prefix "A.x" does not match "A.xml". The test
    // also keeps the subtraction below from wrapping on names shorter than the extension.
    if (text.size() < prefix.size() + kExtension.size()) continue;
    if (EqualsIgnoringCase(text.substr(0, prefix.size()), prefix) &&
        EqualsIgnoringCase(text.substr(text.size() - kExtension.size()), kExtension) &&
        (first == nullptr || NameLess(name, *first))) {
      // Points into `names`, so nothing is copied until the path is joined.
      first = &name;
    }
  }
  if (first == nullptr) return std::nullopt;
  return JoinPath(folder, *first);
}

Result<std::optional<std::string>> FindPanelDocument(FileSystem& fs, std::string_view folder,
                                                     std::string_view prefix) {
  // A missing folder returns here as an error, which keeps it apart from the empty result for a
  // lot without a document.
  DV_ASSIGN_OR_RETURN(const std::vector<std::string> names, ListPanelFolder(fs, folder));
  return FindPanelDocument(names, folder, prefix);
}

}  // namespace dorvesta
