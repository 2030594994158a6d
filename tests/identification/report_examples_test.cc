// The report on the panels of the example workspace, as the panel loader
// builds their grids, for cases the example run does not show by itself: the
// anti-E + anti-K sample with its screen alone, and the anti-Fya sample whose
// screen's evidence was lost. (The example run's own reports are checked by
// tests/app/report_test.sh.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "identification/exclusion.h"
#include "identification/report.h"
#include "panel/panel_layout.h"
#include "panel/panel_loader.h"
#include "platform/os/env.h"
#include "platform/text/codepage.h"
#include "testing/result_file_writer.h"
#include "tests/analysis/example_result_files.h"

namespace dorvesta::report {
namespace {

using Names = std::vector<std::string>;

// The panel grid of an example lot with the grades a sample holding
// `antibodies` gives in result column `column` (1 "Scr", 2 "PnC").
StringGrid ExampleGrid(const std::string& kit, const Names& antibodies, int column) {
  // The example files are read from the source tree, so the test does not depend on the working
  // directory.
  RealFileSystem fs;
  const Result<std::string> bytes = fs.ReadFile(std::string(DORVESTA_SOURCE_DIR) +
                                                "/examples/workspace/GridSource/" + kit + ".xml");
  EXPECT_TRUE(bytes.ok());
  // The loader takes its result column headings from this grid; Scr and PnC are the two the tests
  // use.
  StringGrid codes(10, 1);
  codes.SetText(3, 0, "Scr");
  codes.SetText(4, 0, "PnC");
  StringGrid grid = MakePanelGrid();
  PanelLoad load;
  EXPECT_TRUE(LoadPanelGrid(DecodeFileText(bytes.value_or("")), codes, grid, load).ok());
  const Result<std::vector<std::string>> values =
      ComputeReactions(*ExamplePanelDocument(kit), antibodies);
  EXPECT_TRUE(values.ok());
  // The computed values come in donor order from 0, while DonorRow counts from 1.
  for (std::size_t i = 0; i < values->size(); ++i) {
    const std::string& value = (*values)[i];
    grid.SetText(panel::ResultColumn(column), panel::DonorRow(static_cast<int>(i) + 1),
                 value == "0" ? "0" : value.substr(0, 1) + "+");
  }
  return grid;
}

// Uses the kit name as the lot, so the labels in the expected results read like "RC7310/5".
EvidencePanel ExamplePanel(const std::string& kit, const std::string& type, const Names& antibodies,
                           int column, const std::string& run) {
  return SnapshotPanel(ExampleGrid(kit, antibodies, column), run, kit, type);
}

// The order matters: the tests address the screen lot as library[0] and the panel lot as
// library[1].
Library ExampleLibrary() {
  return {std::make_shared<const LibraryLot>(LibraryLotOf(*ExamplePanelDocument("8SS5512"))),
          std::make_shared<const LibraryLot>(LibraryLotOf(*ExamplePanelDocument("RC7310")))};
}

// The chain is passed in separately from the panels, so a test can pair a list with cells that do
// not account for it, as the lost-evidence case does.
ReportInput ExampleInput(std::vector<EvidencePanel> panels, std::string conso_chain) {
  ReportInput input;
  input.panels = std::move(panels);
  input.conso_chain = std::move(conso_chain);
  input.library = std::make_shared<const Library>(ExampleLibrary());
  input.analysis_date = "20250318103115";
  return input;
}

Names NamesOf(const std::vector<int>& antigens) {
  Names names;
  for (const int antigen : antigens) names.emplace_back(AntigenName(antigen));
  return names;
}

// Returns a reference into the report, which must outlive it. A missing antigen is recorded as a
// failure; the first entry is returned only because the function has to return something.
const CandidateStatistics& Of(const Report& report, const char* antigen) {
  for (const CandidateStatistics& s : report.statistics) {
    if (AntigenName(s.antigen) == antigen) return s;
  }
  ADD_FAILURE() << "no statistics for " << antigen;
  return report.statistics.front();
}

// Works like Of, but on the suggestions, and needs at least one candidate for its fallback.
const Suggestion& SuggestionFor(const Report& report, const char* antigen) {
  for (const Suggestion& s : report.suggestions.candidates) {
    if (AntigenName(s.antigen) == antigen) return s;
  }
  ADD_FAILURE() << "no suggestion for " << antigen;
  return report.suggestions.candidates.front();
}

// "RC7310/5 heterozygous K" per suggested cell.
Names Described(const Suggestion& suggestion) {
  Names cells;
  for (const SuggestedCell& cell : suggestion.cells) {
    std::string text = Label(cell.lot, cell.cell) + " " + std::string(ZygosityName(cell.zygosity));
    // The confounders follow the zygosity, so a cell that has none ends with the zygosity name.
    for (const std::string& name : NamesOf(cell.confounders)) text += " " + name;
    cells.push_back(text);
  }
  return cells;
}

TEST(ExampleReports, AntiEAndAntiKOnTheScreenAlone) {
  StringGrid screen = ExampleGrid("8SS5512", {"E", "K"}, 1);
  // The snapshot is taken before the grid is handed to ExcludeAntibodies, so the evidence holds
  // the grid as it was loaded.
  const EvidencePanel panel = SnapshotPanel(screen, "RE5.tra", "8SS5512", "SURGISCREEN");
  std::string conso_chain(kFullAntigenList);
  // Starts from the full list and strikes out what the screen excludes; the twelve antibodies left
  // become the report's candidates.
  ExcludeAntibodies(screen, conso_chain);
  EXPECT_EQ(conso_chain, ",E,Cw,V,K,Kpa,Jsa,Fyb,Jka,Lea,s,M,Lua,");
  const Report report = BuildReport(ExampleInput({panel}, conso_chain));

  const Explanation& e = report.explanation;
  EXPECT_EQ(NamesOf(e.set), Names{"E"});
  EXPECT_EQ(e.covered, Names{"8SS5512/2"});
  // Six other sets explain the reactive cell, but only five are listed below; M, last in order, is
  // the one left out.
  EXPECT_EQ(e.alternatives_total, 6);
  std::vector<Names> alternatives;
  for (const AntibodySet& set : e.alternatives) alternatives.push_back(NamesOf(set));
  // K and Lea contradict no cell, Fyb, Jka, s and M one each.
  EXPECT_EQ(alternatives, (std::vector<Names>{{"K"}, {"Lea"}, {"Fyb"}, {"Jka"}, {"s"}}));
  // One reactive positive cell and two non-reactive negative ones: 1 / C(3, 1) = 1/3.
  EXPECT_EQ(FractionText(*Of(report, "E").p), "1/3");
  EXPECT_EQ(Of(report, "E").d, 2);

  const Suggestion& confirm_e = SuggestionFor(report, "E");
  EXPECT_TRUE(confirm_e.confirm);
  EXPECT_EQ(confirm_e.eligible, 2);
  EXPECT_EQ(Described(confirm_e),
            (Names{"RC7310/5 heterozygous K", "RC7310/3 homozygous Fyb Jka s M"}));
  const Suggestion& rule_out_k = SuggestionFor(report, "K");
  EXPECT_FALSE(rule_out_k.confirm);
  // E is the set that explains the screen, so cells meant to rule out K must not carry E, or a
  // reaction could not be told apart.
  EXPECT_EQ(NamesOf(rule_out_k.avoid), Names{"E"});
  const Names k_cells = Described(rule_out_k);
  ASSERT_EQ(k_cells.size(), 3u);
  // Only the start is compared, 22 characters for a two-digit cell number and 21 for a one-digit
  // one; the confounders after it are not checked.
  EXPECT_EQ(k_cells[0].substr(0, 22), "RC7310/11 heterozygous");
  EXPECT_EQ(k_cells[1].substr(0, 21), "RC7310/2 heterozygous");
  EXPECT_EQ(k_cells[2].substr(0, 21), "RC7310/8 heterozygous");
  // The screen has been tested and the panel has not, which is why the cells suggested above come
  // from RC7310.
  EXPECT_EQ(report.suggestions.library[0].used, true);
  EXPECT_EQ(report.suggestions.library[1].used, false);
}

TEST(ExampleReports, AntiFyaPanelWhoseScreenEvidenceWasLost) {
  const EvidencePanel panel =
      ExamplePanel("RC7310", "PANEL C", {"Fya"}, 2, "RE20250317101233_0003.tra");
  // E is absent from this list, but no cell of the panel excludes it, so the audit has to mark it
  // as carried.
  ReportInput input = ExampleInput({panel}, ",Cw,K,Kpa,Jsa,Fya,N,Lua,");
  input.analysis_date = "20250317100900";
  const Report report = BuildReport(std::move(input));

  const AuditEntry& e = report.audit[*AntigenIndex("E")];
  EXPECT_TRUE(e.excluded);
  EXPECT_TRUE(e.carried);  // by the screen of the earlier file
  // The other exclusions must be backed by the panel's own cells, so E is the only carried entry.
  for (const AuditEntry& entry : report.audit) {
    if (entry.antigen != *AntigenIndex("E")) {
      EXPECT_FALSE(entry.carried) << entry.antigen;
    }
  }
  const CandidateStatistics& fya = Of(report, "Fya");
  EXPECT_EQ(fya.a, 6);
  EXPECT_EQ(fya.d, 5);
  // Six reactive positive and five non-reactive negative cells: 1 / C(11, 6) = 1/462.
  EXPECT_EQ(FractionText(*fya.p), "1/462");
  EXPECT_EQ(fya.level, Level::kRuleOfThree);

  // Now the panel is the used lot, so the suggestions come from the screen, the cell with one
  // confounder before the cell with two.
  EXPECT_EQ(Described(SuggestionFor(report, "Fya")),
            (Names{"8SS5512/1 homozygous N", "8SS5512/3 heterozygous N Lua"}));
  EXPECT_EQ(Described(SuggestionFor(report, "K")), Names{"8SS5512/2 heterozygous"});
  EXPECT_TRUE(report.warnings.empty());
}

TEST(ExampleReports, AntiEAndAntiKOnScreenAndPanel) {
  const Report report =
      BuildReport(ExampleInput({ExamplePanel("8SS5512", "SURGISCREEN", {"E", "K"}, 1, "RE5.tra"),
                                ExamplePanel("RC7310", "PANEL C", {"E", "K"}, 2, "RE5.tra")},
                               ",E,K,Kpa,Jsa,Lua,"));
  EXPECT_EQ(NamesOf(report.explanation.set), (Names{"E", "K"}));
  EXPECT_TRUE(report.explanation.complete);
  const CandidateStatistics& k = Of(report, "K");
  // 8SS5512/2 and RC7310/5 carry both E and K, so their reactions prove neither antibody and they
  // are missing from both a lists.
  EXPECT_EQ(k.cells.a, (Names{"RC7310/2", "RC7310/8", "RC7310/11"}));
  // Of the 14 cells, 3 speak for K alone, 1 for E alone and 2 carry both, which leaves 8
  // negatives: 1 / C(11, 3) = 1/165. For E it is 1 / C(9, 1) = 1/9.
  EXPECT_EQ(FractionText(*k.p), "1/165");
  const CandidateStatistics& e = Of(report, "E");
  EXPECT_EQ(e.cells.a, Names{"RC7310/3"});
  EXPECT_EQ(FractionText(*e.p), "1/9");
  EXPECT_EQ(e.level, Level::kNotConfirmed);
  // Two more positive cells would bring E from one to three.
  EXPECT_EQ(e.needed_positive, 2);
  // The 8 negatives split by column into 6 in PnC and 2 in Scr.
  ASSERT_EQ(e.by_column.size(), 2u);
  EXPECT_EQ(FractionText(*e.by_column[0].p), "1/7");  // PnC: 1 + 6
  EXPECT_EQ(e.by_column[1].d, 2);                     // Scr
  for (const char* antigen : {"Kpa", "Jsa", "Lua"}) {
    // No reactive cell counts for these three, and with a = 0 the probability is 1.
    EXPECT_EQ(FractionText(*Of(report, antigen).p), "1/1") << antigen;
  }
  // Both lots of the library have been used, so no cell is left to suggest.
  for (const Suggestion& suggestion : report.suggestions.candidates) {
    EXPECT_TRUE(suggestion.cells.empty()) << suggestion.antigen;
  }
}

TEST(ReportCellsSetting, IsAWholeNumberFrom0To20) {
  // Blanks around the number are accepted, but a sign, trailing text or leading zeros are not:
  // "007" is refused although 7 lies in the range.
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"3", 3},
      {" 0 ", 0},
      {"20", 20},
      {"21", std::nullopt},
      {"-1", std::nullopt},
      {"", std::nullopt},
      {"3 cells", std::nullopt},
      {"$10", std::nullopt},
      {"007", std::nullopt},
  };
  for (const auto& [text, cells] : cases) EXPECT_EQ(ReadCellsPerCandidate(text), cells) << text;
}

}  // namespace
}  // namespace dorvesta::report
