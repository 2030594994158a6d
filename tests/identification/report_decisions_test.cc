// The decisions the report's writers render: the outcome, what remains to be
// done, the marks of the grid, and the warnings' table.
#include "identification/report_decisions.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "identification/report.h"
#include "identification/report_json.h"
#include "identification/report_warnings.h"
#include "tests/identification/report_fixtures.h"

namespace dorvesta::report {
namespace {

int A(const char* name) { return *AntigenIndex(name); }

TEST(ReportDecision, SaysWhatIsProposedAndWhatRemainsToBeDone) {
  struct Case {
    const char* name;
    std::vector<Occurrence> cells;
    std::vector<std::string> chain;
    Outcome outcome;
    AntibodySet proposed, confirmed, to_confirm, to_rule_out;
  };
  const Case cases[] = {
      {"no reaction",
       {Cell(1, "K+ k+", "0")},
       {"K", "E"},
       Outcome::kNoReaction,
       {},
       {},
       {},
       {A("E"), A("K")}},
      {"every cell reacted",
       {Cell(1, "K+ k+", "2+"), Cell(2, "K0 k+", "1+")},
       {"K", "k"},
       Outcome::kPanReactive,
       {},
       {},
       {},
       {}},
      {"anti-K met by 3 + 3, E still to rule out",
       {Cell(1, "K+ E0", "2+"), Cell(2, "K+ E0", "2+"), Cell(3, "K+ E0", "2+"),
        Cell(4, "K0 E0", "0"), Cell(5, "K0 E0", "0"), Cell(6, "K0 E0", "0")},
       {"K", "E"},
       Outcome::kExplained,
       {A("K")},
       {A("K")},
       {},
       {A("E")}},
      {"anti-K on one cell only",
       {Cell(1, "K+ k+", "2+"), Cell(2, "K0 k+", "0")},
       {"K"},
       Outcome::kExplained,
       {A("K")},
       {},
       {A("K")},
       {}},
      {"a reaction no candidate explains",
       {Cell(1, "K0 E0", "2+"), Cell(2, "K0 E0", "0")},
       {"K", "E"},
       Outcome::kUnexplained,
       {},
       {},
       {},
       {A("E"), A("K")}},
      {"one of two reactions explained",
       {Cell(1, "K+ E0", "2+"), Cell(2, "K0 E0", "2+"), Cell(3, "K0 E0", "0")},
       {"K", "E"},
       Outcome::kPartlyExplained,
       {A("K")},
       {},
       {A("K")},
       {A("E")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportInput input;
    input.panels = {Panel(c.cells)};
    input.conso_chain = Chain(c.chain);
    const Report report = BuildReport(std::move(input));
    EXPECT_EQ(report.decision.outcome, c.outcome) << OutcomeName(report.decision.outcome);
    EXPECT_EQ(report.decision.proposed, c.proposed);
    EXPECT_EQ(report.decision.confirmed, c.confirmed);
    EXPECT_EQ(report.decision.to_confirm, c.to_confirm);
    EXPECT_EQ(report.decision.to_rule_out, c.to_rule_out);
    // The grid outlines what is proposed, nothing else.
    for (int antigen = 0; antigen < kAntigens; ++antigen) {
      const bool proposed =
          std::find(c.proposed.begin(), c.proposed.end(), antigen) != c.proposed.end();
      EXPECT_EQ(report.grid.in_explanation[antigen], proposed) << AntigenName(antigen);
    }
  }
}

TEST(ReportGrid, MarksTheFirstExcludingCellOfEachPanelAndEveryGrade) {
  // K is excluded by cells 2 and 3 of the screen and cell 1 of the panel;
  // Jka remains, met on a heterozygous non-reactive cell.
  const std::vector<EvidencePanel> panels = {
      Panel({Cell(1, "K0 k+ Jka+ Jkb0", "2+"), Cell(2, "K+ k0 Jka+ Jkb+", "0"),
             Cell(3, "K+ k0", "0")},
            "SCR", "RE1.tra"),
      Panel({Cell(1, "K+ k0", "0"), Cell(2, "K0 k+", "?")}, "PNL", "RE1.tra")};
  const std::vector<AuditEntry> audit = AuditRuleOuts(panels, Chain({"k", "Jka"}));
  const CellGrid grid = LayOutGrid(panels, audit, {A("Jka")});
  EXPECT_EQ(grid.headings, (std::vector<std::string>{"PnC"}));
  EXPECT_EQ(grid.marks[A("K")], HeadingMark::kExcluded);
  EXPECT_EQ(grid.marks[A("Jka")], HeadingMark::kMetOnHeterozygous);
  EXPECT_EQ(grid.marks[A("k")], HeadingMark::kNone);
  ASSERT_EQ(grid.rows.size(), 5u);
  const auto first_k = [&](std::size_t row) {
    const std::vector<int>& first = grid.rows[row].first_excluding;
    return std::find(first.begin(), first.end(), A("K")) != first.end();
  };
  EXPECT_EQ((std::vector<bool>{first_k(0), first_k(1), first_k(2), first_k(3), first_k(4)}),
            (std::vector<bool>{false, true, false, true, false}));
  EXPECT_TRUE(grid.rows[0].reactive);
  EXPECT_TRUE(grid.rows[4].reactive);  // "?" is a reaction for the exclusion
  EXPECT_EQ(grid.rows[0].statuses, (std::vector<CellStatus>{CellStatus::kReactive}));
  EXPECT_EQ(grid.rows[4].statuses, (std::vector<CellStatus>{CellStatus::kIndeterminate}));
  EXPECT_EQ(grid.rows[4].grades, (std::vector<std::string>{"?"}));
}

TEST(ReportWarnings, EachCodeHasItsOwnNameBadgeAndSentence) {
  std::set<std::string_view> names, badges;
  for (int code = 0; code <= static_cast<int>(WarningCode::kPolicy); ++code) {
    Warning warning;
    warning.code = static_cast<WarningCode>(code);
    warning.antigen = A("K");
    warning.cells = {"L1/1"};
    EXPECT_TRUE(names.insert(WarningName(warning.code)).second) << code;
    EXPECT_TRUE(badges.insert(WarningBadge(warning.code)).second) << code;
    EXPECT_FALSE(WarningText(warning).empty());
  }
}

TEST(ReportWarnings, KeepTheirShapeInTheJson) {
  Report report;
  report.audit = AuditRuleOuts({}, "");
  Warning differs;
  differs.code = WarningCode::kTypingDiffers;
  differs.cells = {"L1/2"};
  differs.other = "L2/5";
  differs.run = "RE2.tra";
  Warning expired;
  expired.code = WarningCode::kExpiredLot;
  expired.lot = "RC1";
  expired.detail = "2025-01-31";
  report.warnings = {differs, expired};
  const std::string json = WriteReportJson({}, report);
  EXPECT_NE(json.find("{\"code\": \"typing_differs\", \"cell\": \"L1/2\", \"other\": \"L2/5\", "
                      "\"run\": \"RE2.tra\"}"),
            std::string::npos);
  EXPECT_NE(json.find("{\"code\": \"expired_lot\", \"lot\": \"RC1\", \"expiry\": \"2025-01-31\"}"),
            std::string::npos);
  EXPECT_NE(json.find("\"decision\": {\"outcome\": \"no_reaction\", \"proposed\": [], "
                      "\"confirmed\": [], \"to_confirm\": [], \"to_rule_out\": []}"),
            std::string::npos);
}

}  // namespace
}  // namespace dorvesta::report
