#include "identification/report_cells.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files/output_names.h"
#include "tests/identification/report_fixtures.h"

namespace dorvesta::report {
namespace {

// The lot RC7310 occurs in two runs, so a reader that grouped by lot alone would merge two panels
// and fail the round trip.
std::vector<EvidencePanel> TwoRuns() {
  Occurrence screen = Cell(2, "D+ C0 E+ K+ k+", "2+", "S5512-2");
  screen.rh = "R2R2";
  screen.special = "@ & HLA+";
  screen.reactions = {{"Scr", "2+"}, {"A=B", "?"}};  // a heading may hold "="
  return {Panel({Cell(1, "D+ K0", "0", "S5512-1"), screen}, "8SS5512", "RE1.tra"),
          Panel({Cell(1, "D+ K0", "", "C7310-01")}, "RC7310", "RE1.tra"),
          Panel({Cell(3, "Lua+ Lub?", "1+", "C7310-03")}, "RC7310", "RE2.tra")};
}

TEST(EvidenceFile, ReadsBackWhatItWrites) {
  const std::vector<EvidencePanel> panels = TwoRuns();
  const std::string text = WriteEvidenceFile(panels);
  EXPECT_EQ(text.substr(0, text.find('\n') + 1), "identification-report-cells/1\r\n");
  EXPECT_EQ(ReadEvidenceFile(text), panels);

  // Lines ending in LF alone read the same.
  std::string lf = text;
  // The search runs again after each erase, until no carriage return is left.
  for (std::size_t at; (at = lf.find('\r')) != std::string::npos;) lf.erase(at, 1);
  EXPECT_EQ(ReadEvidenceFile(lf), panels);
}

// Tabs separate the fields and line breaks the rows, so either one inside a value would shift or
// split the row. Each character becomes one blank, so "\r\n" leaves two.
TEST(EvidenceFile, WritesLineBreaksAndTabsInsideValuesAsBlanks) {
  Occurrence cell = Cell(1, "D+", "0", "C\t1");
  cell.special = "Fy(a-b-)\r\nweak";
  const std::vector<EvidencePanel> read =
      ReadEvidenceFile(WriteEvidenceFile({Panel({cell}, "RC\n7310")}));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].lot, "RC 7310");
  ASSERT_EQ(read[0].cells.size(), 1u);
  EXPECT_EQ(read[0].cells[0].donor, "C 1");
  EXPECT_EQ(read[0].cells[0].special, "Fy(a-b-)  weak");
}

TEST(EvidenceFile, SkipsWhatItCannotRead) {
  // The 28 typings, one per antigen. The string starts with a tab, and together with the tab after
  // "rr" this leaves the special-typing field empty.
  const std::string typings =
      "\t+\t0\t0\t+\t+\t0\t0\t0\t0\t+\t0\t+\t0\t+\t+\t+\t0\t+\t+\t0\t0\t+\t+"
      "\t0\t+\t+\t+\t+";
  // Field order: run, lot, panel type, cell number, donor, Rh, special typing, the typings, then
  // one heading=grade field per reaction.
  const std::string line = "RE1.tra\tRC7310\tPANEL C\t3\tC-3\trr\t" + typings + "\tPnC=0\n";
  struct Case {
    const char* name;
    std::string text;
    int cells;
  };
  // A bad row costs only itself: after the row cut at 40 characters, inside the typings, the good
  // row still counts. A wrong or absent format line drops everything.
  const Case cases[] = {
      {"a good line", "identification-report-cells/1\n" + line, 1},
      {"another format", "identification-report-cells/2\n" + line, 0},
      {"no format line", line, 0},
      {"a line cut short", "identification-report-cells/1\n" + line.substr(0, 40) + "\n" + line, 1},
      {"a cell that is no number",
       "identification-report-cells/1\nRE1.tra\tRC7310\tPANEL C\tx\tC-3\trr\t" + typings + "\n", 0},
      {"an empty file", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int cells = 0;
    for (const EvidencePanel& panel : ReadEvidenceFile(c.text)) cells += panel.cells.size();
    EXPECT_EQ(cells, c.cells);
  }
}

TEST(EvidenceFile, KeepsBothGradesOfAHeadingRepeatedOnALine) {
  const std::string typings(kAntigens, '\t');
  const std::vector<EvidencePanel> read =
      ReadEvidenceFile("identification-report-cells/1\nRE1.tra\tRC7310\tPANEL C\t3\tC-3\trr\t" +
                       typings + "\tPnC=3+\tPnC=1+\tPnC=0\n");
  ASSERT_EQ(read.size(), 1u);
  ASSERT_EQ(read[0].cells.size(), 1u);
  EXPECT_EQ(read[0].cells[0].reactions,
            (std::vector<Reaction>{{"PnC", "3+"}, {"PnC (2)", "1+"}, {"PnC (3)", "0"}}));
}

TEST(EvidenceFile, CarriesTheEarlierRunsBeforeThisAnalysis) {
  const std::vector<EvidencePanel> earlier = TwoRuns();
  const std::vector<EvidencePanel> now = {Panel({Cell(5, "K+", "3+")}, "RC7310", "RE2.tra")};
  // RE2.tra analysed again: its earlier panel is replaced by this analysis's.
  const std::vector<EvidencePanel> panels = CarryOver(earlier, "RE2.tra", now);
  ASSERT_EQ(panels.size(), 3u);
  EXPECT_EQ(panels[0], earlier[0]);
  EXPECT_EQ(panels[1], earlier[1]);
  EXPECT_EQ(panels[2], now[0]);
  EXPECT_EQ(EvidenceFilePath("Reports", "25B0012448").value(), "Reports/25B0012448.cells.txt");
}

}  // namespace
}  // namespace dorvesta::report
