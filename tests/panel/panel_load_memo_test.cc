#include "panel/panel_load_memo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel/panel_layout.h"
#include "panel/panel_loader.h"
#include "platform/os/env.h"
#include "platform/text/codepage.h"

namespace dorvesta {
namespace {

std::string Document(const char* name) {
  RealFileSystem real;
  return DecodeFileText(
      real.ReadFile(std::string(DORVESTA_SOURCE_DIR) + "/examples/workspace/GridSource/" + name)
          .value_or(""));
}

// The seven result column headings come from cells (2..8, 0).
StringGrid CodeTable(const std::string& heading) {
  StringGrid table(10, 1);
  for (int n = 0; n < 7; ++n) table.SetText(2 + n, 0, heading + std::to_string(n));
  return table;
}

TEST(PanelLoadMemo, GivesWhatTheLoaderGivesForEveryDocumentCodeTableAndStartingGrid) {
  const std::string screen = Document("8SS5512.xml");
  const std::string panel = Document("RC7310.xml");
  ASSERT_FALSE(screen.empty());
  ASSERT_FALSE(panel.empty());
  const StringGrid fresh(panel::kColumnCount, panel::kRowsBeforeLoad);
  StringGrid taller = fresh;
  taller.SetRowHeight(0, 40);
  StringGrid longer = fresh;
  longer.SetRowCount(panel::kRowsBeforeLoad + 9);
  const StringGrid codes = CodeTable("Scr"), other_codes = CodeTable("PnC");
  struct Case {
    const std::string* document;
    const StringGrid* code_table;
    const StringGrid* start;
  };
  const std::vector<Case> cases = {{&screen, &codes, &fresh},       {&panel, &codes, &fresh},
                                   {&screen, &other_codes, &fresh}, {&screen, &codes, &taller},
                                   {&screen, &codes, &longer},      {&panel, &codes, &taller}};
  PanelLoadMemo memo;
  // Every case twice: the second round comes from the memo, where the first
  // found a load of other inputs.
  for (int round = 0; round < 2; ++round) {
    for (std::size_t n = 0; n < cases.size(); ++n) {
      SCOPED_TRACE("case " + std::to_string(n) + ", round " + std::to_string(round));
      const Case& c = cases[n];
      StringGrid expected = *c.start;
      PanelLoad expected_load;
      ASSERT_TRUE(LoadPanelGrid(*c.document, *c.code_table, expected, expected_load).ok());
      StringGrid grid = *c.start;
      PanelLoad load;
      ASSERT_TRUE(memo.Load(*c.document, *c.code_table, grid, load).ok());
      EXPECT_TRUE(grid == expected);
      ASSERT_TRUE(load.reagent.has_value());
      EXPECT_EQ(load.reagent->Type_Lb, expected_load.reagent->Type_Lb);
      EXPECT_EQ(load.reagent->Lot_Lb, expected_load.reagent->Lot_Lb);
      EXPECT_EQ(load.grid_height, expected_load.grid_height);
    }
  }
}

TEST(PanelLoadMemo, AFailedLoadIsMadeAndToldAgain) {
  std::string cut = Document("RC7310.xml");
  ASSERT_GT(cut.size(), 2000u);
  cut.resize(cut.size() / 2);
  const StringGrid codes = CodeTable("PnC");
  PanelLoadMemo memo;
  for (int round = 0; round < 2; ++round) {
    StringGrid expected(panel::kColumnCount, panel::kRowsBeforeLoad);
    PanelLoad expected_load;
    const Status expected_status = LoadPanelGrid(cut, codes, expected, expected_load);
    ASSERT_FALSE(expected_status.ok());
    StringGrid grid(panel::kColumnCount, panel::kRowsBeforeLoad);
    PanelLoad load;
    const Status status = memo.Load(cut, codes, grid, load);
    EXPECT_EQ(status.message(), expected_status.message());
    EXPECT_TRUE(grid == expected);
  }
}

}  // namespace
}  // namespace dorvesta
