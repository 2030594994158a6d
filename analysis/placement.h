// Placing the reactions of a result file beside the antigram: which rows of
// TempGrid can be placed at all, and writing one of them into the panel grid.
#ifndef DORVESTA_ANALYSIS_PLACEMENT_H_
#define DORVESTA_ANALYSIS_PLACEMENT_H_

#include <string>
#include <vector>

#include "platform/text/string_grid.h"

namespace dorvesta {

// The rows of TempGrid that carry a reaction of a test whose program has a
// panel document, in file order, and the programs the code table does not
// list, as a text for the person in charge (empty when there is none).
// Rows of unknown programs load, close and place nothing.
struct PlaceableRows {
  std::vector<int> rows;
  std::string unknown;
};
PlaceableRows FindPlaceableRows(const StringGrid& TempGrid);

// Writes the grade of TempGrid row `r` into the panel grid at the test's
// result column and the cell's donor row (cell number + 1), on a red
// background for "?" and white for every other grade. False, and nothing
// written, when the reaction has no donor row or result column in the
// panel (see ReactionFits in panel/panel_loader.h) or its numbers are not
// numbers.
bool PlaceReaction(const StringGrid& TempGrid, int r, StringGrid& AdvStringGrid1);

}  // namespace dorvesta

#endif  // DORVESTA_ANALYSIS_PLACEMENT_H_
