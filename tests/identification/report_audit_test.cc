#include "identification/report_audit.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/identification/report_fixtures.h"

namespace dorvesta::report {
namespace {

// Reduces the excluding rows to "lot/cell" labels, so a case can state them as plain strings;
// their order is kept and therefore checked too.
std::vector<std::string> Labels(const std::vector<Excluder>& excluders) {
  std::vector<std::string> labels;
  for (const Excluder& excluder : excluders) labels.push_back(Label(excluder.lot, excluder.cell));
  return labels;
}

TEST(RuleOutAudit, ReconcilesTheEvidenceWithTheCandidateListAndGivesTheReason) {
  struct Case {
    const char* name;
    std::vector<Occurrence> cells;
    bool listed;  // K is still in the system's list
    // Excluded means that K is gone from the list. Carried is added when no cell given here
    // accounts for that, so the exclusion must come from earlier evidence.
    bool excluded, carried;
    // The same kind of cell lands in one list or the other: in by when K is off the list, in
    // would_exclude when the list still holds K.
    std::vector<std::string> by, would_exclude;
    // Empty when K is excluded; each case that keeps K in the list expects a reason.
    std::optional<Reason> reason;
  };
  const Case cases[] = {
      {"a homozygous non-reactive cell",
       {Cell(1, "K+ k0", "0"), Cell(2, "K+ k+", "0")},
       false,
       true,
       false,
       {"L1/1"},
       {},
       std::nullopt},
      {"every non-reactive cell excludes",
       {Cell(1, "K+ k0", "0"), Cell(3, "K+ k0", "0")},
       false,
       true,
       false,
       {"L1/1", "L1/3"},
       {},
       std::nullopt},
      {"excluded by an earlier file",
       {Cell(1, "K0 k+", "0")},
       false,
       true,
       true,
       {},
       {},
       std::nullopt},
      {"the list keeps what the cells exclude",
       {Cell(1, "K+ k0", "0")},
       true,
       false,
       false,
       {},
       {"L1/1"},
       Reason::kEvidenceNotApplied},
      {"only reactive cells",
       {Cell(1, "K+ k0", "2+"), Cell(2, "K0 k+", "?")},
       true,
       false,
       false,
       {},
       {},
       Reason::kNoNonreactiveCell},
      {"heterozygous only",
       {Cell(1, "K+ k+", "0"), Cell(2, "K0 k+", "0")},
       true,
       false,
       false,
       {},
       {},
       Reason::kNoHomozygousNonreactiveCell},
      {"partner untyped",
       {Cell(1, "K+ k?", "0")},
       true,
       false,
       false,
       {},
       {},
       Reason::kNoHomozygousNonreactiveCell},
      // "?" is reactive for the exclusion: that K+ k0 cell excludes nothing.
      {"antigen-positive cells reacted",
       {Cell(1, "K+ k0", "?"), Cell(2, "K0 k+", "0")},
       true,
       false,
       false,
       {},
       {},
       Reason::kAntigenPositiveCellsAllReactive},
      {"no antigen-positive cell",
       {Cell(1, "K0 k+", "0"), Cell(2, "K0 k+", "1+")},
       true,
       false,
       false,
       {},
       {},
       Reason::kNoAntigenPositiveCell},
      {"antigen untyped",
       {Cell(1, "K? k+", "0")},
       true,
       false,
       false,
       {},
       {},
       Reason::kAntigenUntyped},
  };
  const int k = *AntigenIndex("K");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<AuditEntry> audit =
        AuditRuleOuts({Panel(c.cells)}, c.listed ? Chain({"E", "K"}) : Chain({"E"}));
    // Stops the test before audit[k] could read past the end.
    ASSERT_EQ(audit.size(), 28u);
    const AuditEntry& entry = audit[k];
    EXPECT_EQ(entry.antigen, k);
    EXPECT_FALSE(entry.single);
    EXPECT_EQ(entry.excluded, c.excluded);
    EXPECT_EQ(entry.carried, c.carried);
    EXPECT_EQ(Labels(entry.by), c.by);
    EXPECT_EQ(Labels(entry.would_exclude), c.would_exclude);
    EXPECT_EQ(entry.reason, c.reason);
  }
}

TEST(RuleOutAudit, ListsEveryExcludingRowWithItsColumnsAndCountsEachKindOfCell) {
  Occurrence untested = Cell(4, "D+ E0 e+", "");
  Occurrence two_columns = Cell(2, "D+ E+ e0", "0");
  two_columns.reactions.insert(two_columns.reactions.begin(), {"Scr", "0"});
  const std::vector<EvidencePanel> panels = {
      Panel({Cell(1, "D0 E+ e+", "0"), two_columns, Cell(3, "D+ E+ e0", "3+"), untested}, "RC1",
            "RE2.tra")};
  const std::vector<AuditEntry> audit = AuditRuleOuts(panels, Chain({"E"}));

  const AuditEntry& d = audit[*AntigenIndex("D")];
  EXPECT_TRUE(d.single);
  EXPECT_EQ(d.rule, RuleUsed::kSingle);
  ASSERT_EQ(d.by.size(), 1u);
  EXPECT_EQ(d.by[0].run, "RE2.tra");
  EXPECT_EQ(d.by[0].lot, "RC1");
  EXPECT_EQ(d.by[0].cell, 2);
  EXPECT_EQ(d.by[0].columns, (std::vector<std::string>{"PnC", "Scr"}));
  EXPECT_FALSE(d.by[0].untested);
  // Cell 4 has no grade: it excludes nothing and is named as set aside.
  ASSERT_EQ(d.set_aside.size(), 1u);
  EXPECT_EQ(d.set_aside[0].cell, 4);
  EXPECT_TRUE(d.set_aside[0].untested);
  EXPECT_EQ(d.set_aside[0].role, CellRole::kUntested);

  // The list keeps E although cell 2 excludes it.
  const AuditEntry& e = audit[*AntigenIndex("E")];
  EXPECT_EQ(e.reason, Reason::kEvidenceNotApplied);
  EXPECT_EQ(Labels(e.would_exclude), (std::vector<std::string>{"RC1/2"}));
  EXPECT_TRUE(e.by.empty());
  EXPECT_EQ(e.counts.nonreactive_heterozygous, 1);
  EXPECT_EQ(e.counts.nonreactive_excluding, 1);
  EXPECT_EQ(e.counts.nonreactive_negative, 0);  // cell 4 is untested, counted nowhere
  EXPECT_EQ(e.counts.reactive_positive, 1);

  const AuditEntry& kpa = audit[*AntigenIndex("Kpa")];
  EXPECT_EQ(kpa.counts.nonreactive_untyped, 2);
  EXPECT_EQ(kpa.counts.reactive_untyped, 1);
}

TEST(RuleOutAudit, SaysWhatThePolicyStillNeeds) {
  struct Case {
    const char* name;
    const char* profile;
    const char* antigen;
    std::vector<Occurrence> cells;
    Reason reason;
    std::string needs;
  };
  const Case cases[] = {
      {"K heterozygous, system",
       "system",
       "K",
       {Cell(1, "K+ k+", "0")},
       Reason::kNoHomozygousNonreactiveCell,
       "1 heterozygous non-reactive cell (L1/1); this policy needs 1 homozygous"},
      {"D, one of two cells",
       "two-cells",
       "D",
       {Cell(1, "D+", "0"), Cell(2, "D+", "1+")},
       Reason::kPolicyNeedsMore,
       "1 single non-reactive cell (L1/1); this policy needs 2"},
      {"K, one of two heterozygous cells",
       "two-cells",
       "K",
       {Cell(1, "K+ k+", "0"), Cell(2, "K+ k0", "")},
       Reason::kPolicyNeedsMore,
       "1 heterozygous non-reactive cell (L1/1); this policy needs 1 homozygous or 2 of any "
       "zygosity"},
      {"C without an anti-D",
       "aabb",
       "C",
       {Cell(1, "D+ C+ c+", "0")},
       Reason::kNoHomozygousNonreactiveCell,
       "1 heterozygous non-reactive cell (L1/1); this policy needs 1 homozygous or, beside an "
       "anti-D, 1 counting heterozygous D\u2212 ones"},
      {"nothing met", "system", "K", {Cell(1, "K0 k+", "0")}, Reason::kNoAntigenPositiveCell, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<AuditEntry> audit =
        AuditRuleOuts({Panel(c.cells)}, Chain({c.antigen}), *ProfilePolicy(c.profile));
    const AuditEntry& entry = audit[*AntigenIndex(c.antigen)];
    EXPECT_FALSE(entry.excluded);
    EXPECT_EQ(entry.reason, c.reason);
    EXPECT_EQ(NeedsText(entry), c.needs);
    EXPECT_TRUE(entry.unaccepted || c.needs.empty());
  }
}

}  // namespace
}  // namespace dorvesta::report
