// The panel loader remembered. The analysis loads the same few panel
// documents into its panel grid for one result file after another, and a
// load depends only on the document, the code table and the grid it starts
// from: a load made before from the same three is copied, not parsed again.
#ifndef DORVESTA_PANEL_PANEL_LOAD_MEMO_H_
#define DORVESTA_PANEL_PANEL_LOAD_MEMO_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "panel/panel_loader.h"
#include "platform/base/status.h"
#include "platform/text/string_grid.h"

namespace dorvesta {

class PanelLoadMemo {
 public:
  // What LoadPanelGrid(document, Grille_colonnes, AdvStringGrid1, load)
  // does, with the same grid, `load` and status. Only whole loads are kept:
  // a failed one is made again each time, and says why each time.
  Status Load(std::string_view document, const StringGrid& Grille_colonnes,
              StringGrid& AdvStringGrid1, PanelLoad& load);

  // The latest loads kept; the oldest is forgotten first.
  static constexpr std::size_t kKeptLoads = 4;

 private:
  struct Entry {
    std::string document;
    StringGrid code_table;
    StringGrid before;  // the grid the load started from
    StringGrid after;
    PanelLoad load;
  };
  std::vector<Entry> entries_;  // oldest first
};

}  // namespace dorvesta

#endif  // DORVESTA_PANEL_PANEL_LOAD_MEMO_H_
