#include "panel/panel_load_memo.h"

#include <utility>

namespace dorvesta {

Status PanelLoadMemo::Load(std::string_view document, const StringGrid& Grille_colonnes,
                           StringGrid& AdvStringGrid1, PanelLoad& load) {
  for (const Entry& entry : entries_) {
    if (entry.document == document && entry.before == AdvStringGrid1 &&
        entry.code_table == Grille_colonnes) {
      AdvStringGrid1 = entry.after;
      load = entry.load;
      return Status::Ok();
    }
  }
  Entry entry{std::string(document), Grille_colonnes, AdvStringGrid1, {}, {}};
  const Status status = LoadPanelGrid(document, Grille_colonnes, AdvStringGrid1, load);
  if (!status.ok()) return status;
  entry.after = AdvStringGrid1;
  entry.load = load;
  if (entries_.size() >= kKeptLoads) entries_.erase(entries_.begin());
  entries_.push_back(std::move(entry));
  return status;
}

}  // namespace dorvesta
