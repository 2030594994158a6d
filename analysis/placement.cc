/*
 * Sorts the graded rows of TempGrid into placeable ones and unknown programs, then writes single
 * reactions into the panel grid. The row numbers returned by the first function are those the
 * second takes as `r`, so TempGrid must not be reordered in between.
 */
#include "analysis/placement.h"

#include <set>

#include "analysis/result_parser.h"
#include "panel/panel_loader.h"
#include "platform/base/color.h"
#include "platform/base/numbers.h"

namespace dorvesta {

PlaceableRows FindPlaceableRows(const StringGrid& TempGrid) {
  PlaceableRows found;
  // The set names each program once and in sorted order, however many rows it has.
  std::set<std::string> programs;
  for (int r = 1; r < TempGrid.RowCount(); ++r) {
    if (TempGrid.Text(kTempGrade, r).empty()) continue;  // no result line in this row
    if (TempGrid.Text(kTempDocument, r).empty()) {
      programs.insert(TempGrid.Text(kTempProgram, r));
    } else {
      found.rows.push_back(r);
    }
  }
  if (programs.empty()) return found;
  std::string names;
  for (const std::string& program : programs) {
    names += (names.empty() ? "\"" : ", \"") + program + "\"";
  }
  found.unknown = (programs.size() == 1 ? "the test program " + names + " is"
                                        : "the test programs " + names + " are") +
                  " not in the code table \"Code programme.xls\"";
  return found;
}

bool PlaceReaction(const StringGrid& TempGrid, int r, StringGrid& AdvStringGrid1) {
  const Result<int> column = StrToInt(TempGrid.Text(kTempResultColumn, r));
  const Result<int> cell = StrToInt(TempGrid.Text(kTempCell, r));
  // The conversions are tested first because `*cell` and `*column` may be read only when both
  // succeeded.
  if (!column.ok() || !cell.ok() || !ReactionFits(AdvStringGrid1, *cell, *column)) return false;
  const std::string& grade = TempGrid.Text(kTempGrade, r);
  AdvStringGrid1.SetText(*column, *cell + 1, grade);
  // White is written explicitly, so a red background left by an earlier "?" in this cell does not
  // stay.
  AdvStringGrid1.SetBackground(*column, *cell + 1, grade == "?" ? kRed : kWhite);
  return true;
}

}  // namespace dorvesta
