#include "panel/panel_changes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace dorvesta {
namespace {

PanelCell Cell(int index, std::string donor) {
  PanelCell cell;
  cell.index = index;
  cell.donor = std::move(donor);
  cell.rh = "R1R1";
  cell.items = {PanelItem::Antigen("D", "+"), PanelItem::Antigen("K", "0"),
                PanelItem::Antigen("Fya", "+")};
  return cell;
}

PanelDocument Panel() {
  PanelDocument document;
  document.header = {"2026-03-31", "RC7310", std::string("0.8%"), "OCD PANEL C"};
  document.cells = {Cell(1, "411207"), Cell(2, "411208"), Cell(3, "411209")};
  return document;
}

TEST(PanelChanges, NameEachDifferenceByCellDonorAndAntigen) {
  struct Case {
    const char* what;
    std::function<void(PanelDocument&)> change;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"nothing", [](PanelDocument&) {}, {}},
      {"a typing",
       [](PanelDocument& d) { d.cells[1].items[1].value = "+"; },
       {"cell 2 (donor 411208): K 0 became +"}},
      {"header and typings, in order",
       [](PanelDocument& d) {
         d.header.expiry = "2026-06-30";
         d.cells[2].items[2].value = "0";
         d.cells[0].items[0].value = "0";
       },
       {"expiry 2026-03-31 became 2026-06-30", "cell 1 (donor 411207): D + became 0",
        "cell 3 (donor 411209): Fya + became 0"}},
      {"a donor and the Rh",
       [](PanelDocument& d) {
         d.cells[0].donor = "500001";
         d.cells[0].rh = "rr";
       },
       {"cell 1: donor 411207 became 500001", "cell 1 (donor 500001): Rh R1R1 became rr"}},
      {"a cell fewer",
       [](PanelDocument& d) { d.cells.pop_back(); },
       {"cell 3 (donor 411209) removed"}},
      {"a cell more",
       [](PanelDocument& d) { d.cells.push_back(Cell(4, "411300")); },
       {"cell 4 (donor 411300) added"}},
      {"a cell numbered otherwise",
       [](PanelDocument& d) { d.cells[2].index = 4; },
       {"cell 3: number 3 became 4"}},
      {"an antigen typed or no longer typed, and a special typing",
       [](PanelDocument& d) {
         d.cells[1].items.erase(d.cells[1].items.begin() + 2);
         d.cells[1].items.push_back(PanelItem::Antigen("Lua", "0"));
         d.cells[1].items.push_back(PanelItem::Special("Bg(a+)"));
       },
       {"cell 2 (donor 411208): Lua 0 added", "cell 2 (donor 411208): Fya + removed",
        "cell 2 (donor 411208): special typing none became \"Bg(a+)\""}},
      {"an empty typing",
       [](PanelDocument& d) { d.cells[0].items[1].value = ""; },
       {"cell 1 (donor 411207): K 0 became empty"}},
  };
  for (const Case& c : cases) {
    PanelDocument after = Panel();
    c.change(after);
    EXPECT_EQ(DescribePanelChanges(Panel(), after), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace dorvesta
