#include "panel/panel_changes.h"

#include <algorithm>
#include <map>

namespace dorvesta {
namespace {

std::string Shown(const std::string& value) { return value.empty() ? "empty" : value; }

void Compare(std::vector<std::string>& changes, const std::string& what, const std::string& before,
             const std::string& after) {
  if (before != after) changes.push_back(what + " " + Shown(before) + " became " + Shown(after));
}

std::string CellName(const PanelCell& cell) {
  return "cell " + std::to_string(cell.index) + " (donor " + cell.donor + ")";
}

// The antigen values of a cell by name (the first of a name counts, as the
// loader places it), and its special typings in order.
struct CellTypings {
  std::vector<std::string> order;
  std::map<std::string, std::string> antigens;
  std::vector<std::string> specials;
};

CellTypings TypingsOf(const PanelCell& cell) {
  CellTypings typings;
  for (const PanelItem& item : cell.items) {
    if (item.kind == PanelItem::Kind::kSpecial) {
      typings.specials.push_back(item.value);
    } else if (typings.antigens.emplace(item.name, item.value).second) {
      typings.order.push_back(item.name);
    }
  }
  return typings;
}

std::string SpecialText(const std::vector<std::string>& specials) {
  if (specials.empty()) return "none";
  std::string text;
  for (const std::string& special : specials)
    text += (text.empty() ? "\"" : ", \"") + special + "\"";
  return text;
}

void CompareCells(std::vector<std::string>& changes, const PanelCell& before,
                  const PanelCell& after) {
  const std::string cell = CellName(after);
  if (before.index != after.index) {
    changes.push_back("cell " + std::to_string(before.index) + ": number " +
                      std::to_string(before.index) + " became " + std::to_string(after.index));
  }
  if (before.donor != after.donor) {
    changes.push_back("cell " + std::to_string(after.index) + ": donor " + before.donor +
                      " became " + after.donor);
  }
  Compare(changes, cell + ": Rh", before.rh, after.rh);
  const CellTypings old_typings = TypingsOf(before);
  const CellTypings new_typings = TypingsOf(after);
  for (const std::string& name : new_typings.order) {
    const auto old_value = old_typings.antigens.find(name);
    const std::string& now = new_typings.antigens.at(name);
    if (old_value == old_typings.antigens.end()) {
      changes.push_back(cell + ": " + name + " " + Shown(now) + " added");
    } else {
      Compare(changes, cell + ": " + name, old_value->second, now);
    }
  }
  for (const std::string& name : old_typings.order) {
    if (!new_typings.antigens.count(name)) {
      changes.push_back(cell + ": " + name + " " + Shown(old_typings.antigens.at(name)) +
                        " removed");
    }
  }
  if (old_typings.specials != new_typings.specials) {
    changes.push_back(cell + ": special typing " + SpecialText(old_typings.specials) + " became " +
                      SpecialText(new_typings.specials));
  }
}

}  // namespace

std::vector<std::string> DescribePanelChanges(const PanelDocument& before,
                                              const PanelDocument& after) {
  std::vector<std::string> changes;
  Compare(changes, "kit identifier", before.header.name, after.header.name);
  Compare(changes, "expiry", before.header.expiry, after.header.expiry);
  Compare(changes, "type", before.header.type, after.header.type);
  Compare(changes, "subtype", before.header.subtype.value_or(""),
          after.header.subtype.value_or(""));
  // The cells in document order, which is the order of their numbers: a
  // document that repeats a number is compared cell by cell all the same.
  const std::size_t common = std::min(before.cells.size(), after.cells.size());
  for (std::size_t i = 0; i < common; ++i) CompareCells(changes, before.cells[i], after.cells[i]);
  for (std::size_t i = common; i < before.cells.size(); ++i) {
    changes.push_back(CellName(before.cells[i]) + " removed");
  }
  for (std::size_t i = common; i < after.cells.size(); ++i) {
    changes.push_back(CellName(after.cells[i]) + " added");
  }
  return changes;
}

}  // namespace dorvesta
