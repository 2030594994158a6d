#include "identification/exclusion.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "identification/tested_cell.h"
#include "platform/base/color.h"
#include "platform/files/output_names.h"

namespace dorvesta {
namespace {

const std::vector<std::string>& Names() {
  static const std::vector<std::string> names = {
      "D",   "C",   "E",   "c",   "e",   "f",   "Cw",  "V", "K", "k", "Kpa", "Kpb", "Jsa", "Jsb",
      "Fya", "Fyb", "Jka", "Jkb", "Yga", "Lea", "Leb", "S", "s", "M", "N",   "P1",  "Lua", "Lub"};
  return names;
}

int ColumnOf(std::string_view antigen) {
  for (int i = 0; i < static_cast<int>(Names().size()); ++i) {
    if (Names()[i] == antigen) return 3 + i;
  }
  ADD_FAILURE() << "no antigen " << antigen;
  return 0;
}

using Typing = std::map<std::string, std::string>;

struct PanelCell {
  Typing typing;
  std::string grade;  // column 33
};

// A panel grid as the loader lays it out: headings in rows 0 and 1, one row
// per cell from row 2 (number in columns 0 and 32), the legend last.
StringGrid Panel(const std::vector<PanelCell>& cells) {
  StringGrid grid(40, static_cast<int>(cells.size()) + 3);
  for (int i = 0; i < static_cast<int>(Names().size()); ++i) grid.SetText(3 + i, 1, Names()[i]);
  for (int i = 0; i < static_cast<int>(cells.size()); ++i) {
    const int row = i + 2;
    grid.SetText(0, row, std::to_string(i + 1));
    grid.SetText(32, row, std::to_string(i + 1));
    for (const auto& [antigen, value] : cells[i].typing)
      grid.SetText(ColumnOf(antigen), row, value);
    grid.SetText(33, row, cells[i].grade);
  }
  return grid;
}

// Builds the expected chain with RemoveCandidate, the function under test in
// RemovesCandidatesCaseSensitively; if that test fails too, look there first.
std::string Without(std::vector<std::string> antigens) {
  std::string chain(kFullAntigenList);
  for (const auto& antigen : antigens) RemoveCandidate(chain, antigen);
  return chain;
}

// Antigen headers are in row 1. An empty optional means that no colour was set.
std::optional<Rgb> HeaderBackground(const StringGrid& grid, std::string_view antigen) {
  return grid.At(ColumnOf(antigen), 1).background;
}

TEST(Exclusion, AppliesTheSingleAndPairedRules) {
  struct Case {
    const char* name;
    Typing typing;
    std::vector<std::string> excluded;
  };
  // An antigen with a partner is excluded only when it is "+" and the partner is exactly "0": C
  // "+" with c "0" excludes C, while "+", "w" or no typing for the partner excludes nothing. D, f,
  // Cw, V, Yga and P1 need no partner.
  const Case cases[] = {
      {"C homozygous", {{"C", "+"}, {"c", "0"}}, {"C"}},
      {"C heterozygous", {{"C", "+"}, {"c", "+"}}, {}},
      {"partner not typed", {{"C", "+"}}, {}},
      {"partner typed neither + nor 0", {{"K", "+"}, {"k", "w"}}, {}},
      {"single antigens",
       {{"f", "+"}, {"Cw", "+"}, {"V", "+"}, {"Yga", "+"}, {"P1", "+"}},
       {"f", "Cw", "V", "Yga", "P1"}},
      {"absent antigens exclude nothing", {{"f", "0"}, {"K", "0"}, {"k", "0"}}, {}},
      {"several pairs",
       {{"M", "+"}, {"N", "0"}, {"S", "0"}, {"s", "+"}, {"Lua", "0"}, {"Lub", "+"}},
       {"M", "s", "Lub"}},
      {"D", {{"D", "+"}}, {"D"}},
      {"a typing with blanks is not +", {{"D", " +"}}, {}},
  };
  for (const Case& c : cases) {
    // Grade "0" makes the cell non-reactive, without which it could exclude nothing.
    StringGrid grid = Panel({{c.typing, "0"}});
    std::string chain(kFullAntigenList);
    ExcludeAntibodies(grid, chain);
    EXPECT_EQ(chain, Without(c.excluded)) << c.name;
    for (const auto& antigen : c.excluded) {
      EXPECT_EQ(HeaderBackground(grid, antigen), kRed) << c.name << " " << antigen;
      EXPECT_EQ(grid.At(ColumnOf(antigen), 1).font_color, kWhite) << c.name << " " << antigen;
      // D is marked in its header only.
      const std::optional<Rgb> cell = grid.At(ColumnOf(antigen), 2).background;
      EXPECT_EQ(cell, antigen == "D" ? std::nullopt : std::optional<Rgb>(kRed))
          << c.name << " " << antigen;
    }
    EXPECT_EQ(grid.Text(32, 2), "1") << c.name;
  }
}

TEST(Exclusion, MarksReactiveRowsAndExcludesNothingFromThemNorFromUntestedRows) {
  struct Case {
    std::string grade;
    bool reactive;
    bool excludes;
  };
  const Case cases[] = {{"0.5", true, false}, {"?", true, false}, {"1+", true, false},
                        {"4+", true, false},  {"0", false, true}, {"", false, false}};
  for (const Case& c : cases) {
    StringGrid grid = Panel({{{{"f", "+"}}, "0"}, {{{"D", "+"}, {"C", "+"}, {"c", "0"}}, c.grade}});
    std::string chain(kFullAntigenList);
    ExcludeAntibodies(grid, chain);
    EXPECT_EQ(chain, c.excludes ? Without({"f", "D", "C"}) : Without({"f"})) << c.grade;
    EXPECT_EQ(grid.Text(32, 3), c.reactive ? "2+" : "2") << c.grade;
    for (int col = 1; col <= 39; ++col) {
      EXPECT_EQ(grid.At(col, 3).background.has_value(),
                c.reactive || (c.excludes && col == ColumnOf("C")))
          << c.grade << " column " << col;
      if (c.reactive) {
        EXPECT_EQ(grid.At(col, 3).background, k3DLight) << c.grade;
      }
    }
    EXPECT_FALSE(grid.At(0, 3).background.has_value()) << c.grade;
  }
}

TEST(Exclusion, ReactiveMarkShowsTheCellNumberOfColumnZero) {
  // In the consolidated view the rows of the panel follow those of the
  // screen: row 5 shows panel cell 1.
  StringGrid grid = Panel({{{}, ""}, {{}, ""}, {{}, ""}, {{}, "2+"}, {{}, "?"}});
  // Column 32 still holds "4" and "5" here, so the expected "1+" and "2+" can only come from
  // column 0.
  grid.SetText(0, 5, "1");
  grid.SetText(0, 6, "2");
  std::string chain(kFullAntigenList);
  ExcludeAntibodies(grid, chain);
  EXPECT_EQ(grid.Text(32, 5), "1+");
  EXPECT_EQ(grid.Text(32, 6), "2+");
}

TEST(Exclusion, MarksOnlyTheFirstRowThatExcludesAnAntigen) {
  // Cells 2 and 3 both exclude K; the red mark goes to row 3 and row 4 stays unmarked.
  StringGrid grid = Panel(
      {{{{"Fya", "+"}}, "1+"}, {{{"K", "+"}, {"k", "0"}}, "0"}, {{{"K", "+"}, {"k", "0"}}, "0"}});
  std::string chain(kFullAntigenList);
  ExcludeAntibodies(grid, chain);
  EXPECT_EQ(chain, Without({"K"}));
  EXPECT_EQ(HeaderBackground(grid, "K"), kRed);
  EXPECT_EQ(grid.At(ColumnOf("K"), 3).background, kRed);
  EXPECT_FALSE(grid.At(ColumnOf("K"), 4).background.has_value());
  // The reactive first row neither excludes Fya nor takes the first mark.
  EXPECT_EQ(grid.At(ColumnOf("Fya"), 2).background, k3DLight);
}

TEST(Exclusion, RedHeaderWinsOverOrangeOnlyForExcludedAntigens) {
  // C and c are both "+" in the first cell, which alone would give orange headers. The second cell
  // then excludes C, whose header must turn red whatever the earlier cell did, while c keeps its
  // orange.
  StringGrid grid = Panel({{{{"C", "+"}, {"c", "+"}, {"Jka", "+"}, {"Jkb", "+"}}, "0"},
                           {{{"C", "+"}, {"c", "0"}}, "0"},
                           {{{"Jka", "+"}, {"Jkb", "+"}}, "3+"}});
  std::string chain(kFullAntigenList);
  ExcludeAntibodies(grid, chain);
  EXPECT_EQ(chain, Without({"C"}));
  EXPECT_EQ(HeaderBackground(grid, "C"), kRed);
  EXPECT_EQ(HeaderBackground(grid, "c"), kWebDarkOrange);
  // Orange leaves the font colour unset, whereas a red header also gets white text.
  EXPECT_FALSE(grid.At(ColumnOf("c"), 1).font_color.has_value());
  EXPECT_EQ(HeaderBackground(grid, "Jka"), kWebDarkOrange);
  EXPECT_EQ(HeaderBackground(grid, "Jkb"), kWebDarkOrange);
  EXPECT_FALSE(HeaderBackground(grid, "E").has_value());
}

TEST(Exclusion, ReadsTypingsByHeadingAndNeverAnUnknownHeadingAsAnotherAntigen) {
  StringGrid grid = Panel({{{{"Lua", "+"}, {"Lub", "0"}, {"K", "+"}, {"k", "0"}}, "0"}});
  grid.SetText(ColumnOf("Lua"), 1, "Lu(a)");
  // The K typing sits under a column headed "k" and the k typing under "K".
  grid.SetText(ColumnOf("K"), 1, "k");
  grid.SetText(ColumnOf("k"), 1, "K");
  std::string chain(kFullAntigenList);
  ExcludeAntibodies(grid, chain);
  EXPECT_EQ(chain, Without({"k"}));
  EXPECT_EQ(HeaderBackground(grid, "K"), kRed);  // the column headed "k"
  EXPECT_FALSE(HeaderBackground(grid, "k").has_value());
  EXPECT_FALSE(HeaderBackground(grid, "Lua").has_value());
  EXPECT_EQ(report::UnknownAntigenHeadings(grid), std::vector<std::string>{"Lu(a)"});
}

TEST(Exclusion, NeverReadsTheLegendRow) {
  // RowCount 3: no cell row at all; the legend row holds typings and grades.
  StringGrid empty(40, 3);
  empty.SetText(ColumnOf("D"), 2, "+");
  empty.SetText(33, 2, "2+");
  std::string chain(kFullAntigenList);
  ExcludeAntibodies(empty, chain);
  EXPECT_EQ(chain, kFullAntigenList);
  EXPECT_EQ(empty.Text(32, 2), "");
  for (int col = 0; col < 40; ++col) {
    EXPECT_TRUE(empty.At(col, 1).IsPlain()) << col;
    EXPECT_FALSE(empty.At(col, 2).background.has_value()) << col;
  }

  // Reuses the chain from the first half, still complete at this point. The one cell has no
  // typings, so a missing antigen could only come from the legend row.
  StringGrid panel = Panel({{{}, "0"}});
  panel.SetText(ColumnOf("f"), 3, "+");  // the legend row
  ExcludeAntibodies(panel, chain);
  EXPECT_EQ(chain, kFullAntigenList);
}

TEST(Exclusion, GivesTheSameResultWhenRunTwice) {
  StringGrid grid = Panel(
      {{{{"K", "+"}, {"k", "0"}, {"C", "+"}, {"c", "+"}}, "0"}, {{{"E", "+"}, {"e", "0"}}, "2+"}});
  std::string chain(kFullAntigenList);
  ExcludeAntibodies(grid, chain);
  const std::string first_chain = chain;
  const StringGrid first_grid = grid;
  // The second run starts from a chain that already lacks K and a grid already marked. K must keep
  // its red marks, and the reactive cell must stay "2+" and not become "2++".
  ExcludeAntibodies(grid, chain);
  EXPECT_EQ(chain, first_chain);
  for (int row = 0; row < grid.RowCount(); ++row) {
    for (int col = 0; col < grid.ColCount(); ++col) {
      EXPECT_EQ(grid.Text(col, row), first_grid.Text(col, row));
      EXPECT_EQ(grid.At(col, row).background, first_grid.At(col, row).background);
    }
  }
}

TEST(Exclusion, RemovesCandidatesCaseSensitively) {
  std::string chain = ",K,k,Kpa,";
  RemoveCandidate(chain, "K");
  EXPECT_EQ(chain, ",k,Kpa,");
  // A name must fill the whole space between two commas, so "Kp" does not touch Kpa.
  RemoveCandidate(chain, "Kp");
  EXPECT_EQ(chain, ",k,Kpa,");
  std::string stored;  // an empty stored list stays empty
  RemoveCandidate(stored, "D");
  EXPECT_EQ(stored, "");
}

TEST(StartingList, FollowsPhasesAndTheConsolidationFile) {
  const std::string full(kFullAntigenList);
  struct Case {
    const char* phases;
    std::optional<std::string> file;
    const char* type_label;
    std::string chain;
    ConsoLabel label;
    bool create;
    bool run;
  };
  // Phases containing "ABCD" use the stored list, with line breaks removed: ",D,\r\nK," becomes
  // ",D,K,". An empty file gives an empty list, but an absent one gives the full list and asks for
  // the file to be created. The type label affects only the consolidation label. "A" runs from the
  // full list without creating a file, and "BCD" or lower-case "abcd" does not run.
  const Case cases[] = {
      {"ABCD", ",D,K,\r\n", " PANEL C", ",D,K,", ConsoLabel::kShow, false, true},
      {"ABCD", ",D,\r\nK,", "RAI +  SURGISCREEN", ",D,K,", ConsoLabel::kShow, false, true},
      {"ABCD", ",D,K,\r\n", " SURGISCREEN", ",D,K,", ConsoLabel::kUnchanged, false, true},
      {"ABCD", "", " PANEL C", "", ConsoLabel::kShow, false, true},
      {"ABCD", std::nullopt, " PANEL C", full, ConsoLabel::kHide, true, true},
      {"xABCDx", std::nullopt, " PANEL C", full, ConsoLabel::kHide, true, true},
      {"A", std::nullopt, " PANEL C", full, ConsoLabel::kUnchanged, false, true},
      {"BCD", std::nullopt, " PANEL C", full, ConsoLabel::kUnchanged, false, false},
      {"abcd", std::nullopt, " PANEL C", full, ConsoLabel::kUnchanged, false, false},
  };
  for (const Case& c : cases) {
    const StartingList start = ChooseStartingList(c.phases, c.file, c.type_label);
    EXPECT_EQ(start.conso_chain, c.chain) << c.phases;
    EXPECT_EQ(start.conso_lb, c.label) << c.phases;
    EXPECT_EQ(start.create_file, c.create) << c.phases;
    EXPECT_EQ(start.run_exclusion, c.run) << c.phases;
  }
  EXPECT_TRUE(ConsolidatesPerSample("ABCD"));
  EXPECT_FALSE(ConsolidatesPerSample("A"));
  // The exclusion runs at all only with "YES" or "BOTH" and an antigram.
  EXPECT_TRUE(ExclusionApplies("YES", false));
  EXPECT_TRUE(ExclusionApplies("BOTH", false));
  // A missing antigram overrides the setting.
  EXPECT_FALSE(ExclusionApplies("BOTH", /*no_document=*/true));
  EXPECT_FALSE(ExclusionApplies("NO", false));
  EXPECT_FALSE(ExclusionApplies("yes", false));
}

TEST(ConsolidationFile, HoldsTheListOnOneLine) {
  MemoryFileSystem fs;
  const std::string path = CandidateListPath("Consolidated", "25B0012345").value();
  EXPECT_EQ(path, "Consolidated/25B0012345.txt");
  ASSERT_TRUE(SaveConsolidation(fs, path, ",D,K,").ok());
  // Saving adds a line break that loading keeps; ChooseStartingList is what strips it.
  EXPECT_EQ(fs.ReadFile(path).value(), ",D,K,\r\n");
  EXPECT_EQ(LoadFileToStr(fs, path).value(), ",D,K,\r\n");
  ASSERT_TRUE(fs.WriteFile("odd.txt", "K,\xE9,D,").ok());
  // The byte 0xE9 is not ASCII and loads as a single "?", leaving the names around it intact.
  EXPECT_EQ(LoadFileToStr(fs, "odd.txt").value(), "K,?,D,");
  // Absence is reported as an error and not as empty text, since the starting list treats an
  // absent file and an empty one differently.
  EXPECT_EQ(LoadFileToStr(fs, "missing.txt").status().code(), StatusCode::kNotFound);
}

}  // namespace
}  // namespace dorvesta
