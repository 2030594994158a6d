#include "identification/rule_out.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os/env.h"
#include "tests/identification/report_fixtures.h"

namespace dorvesta::report {
namespace {

// A non-reactive cell of one result column.
Occurrence Negative(int number, const std::string& typing, const std::string& column = "PnC") {
  Occurrence cell = Cell(number, typing, "");
  cell.reactions.push_back({column, "0"});
  return cell;
}

RuleOutPolicy Profile(const char* name) {
  std::optional<RuleOutPolicy> policy = ProfilePolicy(name);
  EXPECT_TRUE(policy.has_value()) << name;
  policy->program_kinds = {{"Enz", ProgramKind::kEnzyme},
                           {"DTT", ProgramKind::kDtt},
                           {"RT", ProgramKind::kRoomTemperature}};
  return *policy;
}

struct Case {
  const char* name;
  const char* profile;
  const char* antigen;
  std::vector<Occurrence> cells;
  bool excluded;
  RuleUsed rule;
  std::vector<int> by;  // cell numbers
};

TEST(RuleOut, FollowsEachProfileRow) {
  const Occurrence d_reactive = Cell(9, "D+ C0 c+ E0 e+", "3+");
  const Case cases[] = {
      {"D, one cell", "system", "D", {Negative(1, "D+")}, true, RuleUsed::kSingle, {1}},
      {"D, one cell of two", "two-cells", "D", {Negative(1, "D+")}, false, RuleUsed::kNone, {}},
      {"D, two cells",
       "two-cells",
       "D",
       {Negative(1, "D+"), Negative(2, "D+")},
       true,
       RuleUsed::kSingle,
       {1, 2}},
      {"C homozygous", "aabb", "C", {Negative(1, "C+ c0")}, true, RuleUsed::kHomozygous, {1}},
      {"C heterozygous", "system", "C", {Negative(1, "D0 C+ c+")}, false, RuleUsed::kNone, {}},
      {"e, one homozygous of two",
       "two-cells",
       "e",
       {Negative(1, "E0 e+")},
       false,
       RuleUsed::kNone,
       {}},
      {"anti-D met: C on a heterozygous D- cell",
       "aabb",
       "C",
       {d_reactive, Negative(2, "D0 C+ c+")},
       true,
       RuleUsed::kAntiD,
       {2}},
      {"anti-D met, system: heterozygous C stays",
       "system",
       "C",
       {d_reactive, Negative(2, "D0 C+ c+")},
       false,
       RuleUsed::kNone,
       {}},
      {"anti-D not met: a D+ cell did not react",
       "aabb",
       "E",
       {Negative(1, "D+ E0 e+"), Negative(2, "D0 E+ e+")},
       false,
       RuleUsed::kNone,
       {}},
      {"anti-D not met: the heterozygous cell is D+",
       "aabb",
       "E",
       {d_reactive, Negative(2, "D+ E+ e+")},
       false,
       RuleUsed::kNone,
       {}},
      {"anti-D, two-cells: two heterozygous D- cells",
       "two-cells",
       "E",
       {d_reactive, Negative(2, "D0 E+ e+"), Negative(3, "D0 E+ e+")},
       true,
       RuleUsed::kAntiD,
       {2, 3}},
      {"anti-D, two-cells: one is not enough",
       "two-cells",
       "E",
       {d_reactive, Negative(2, "D0 E+ e+")},
       false,
       RuleUsed::kNone,
       {}},
      {"Cw single", "two-cells", "Cw", {Negative(1, "Cw+")}, true, RuleUsed::kSingle, {1}},
      {"K heterozygous, system", "system", "K", {Negative(1, "K+ k+")}, false, RuleUsed::kNone, {}},
      {"K heterozygous, aabb",
       "aabb",
       "K",
       {Negative(1, "K+ k+")},
       true,
       RuleUsed::kHeterozygous,
       {1}},
      {"K heterozygous, aabb, a K+k- cell reacted",
       "aabb",
       "K",
       {Cell(1, "K+ k0", "2+"), Negative(2, "K+ k+")},
       false,
       RuleUsed::kNone,
       {}},
      {"K, two-cells: one heterozygous",
       "two-cells",
       "K",
       {Negative(1, "K+ k+")},
       false,
       RuleUsed::kNone,
       {}},
      {"K, two-cells: two heterozygous",
       "two-cells",
       "K",
       {Negative(1, "K+ k+"), Negative(2, "K+ k+")},
       true,
       RuleUsed::kHeterozygous,
       {1, 2}},
      {"k heterozygous, aabb", "aabb", "k", {Negative(1, "K+ k+")}, false, RuleUsed::kNone, {}},
      {"k, two-cells: two heterozygous",
       "two-cells",
       "k",
       {Negative(1, "K+ k+"), Negative(2, "K+ k+")},
       true,
       RuleUsed::kHeterozygous,
       {1, 2}},
      {"Kpa heterozygous, aabb",
       "aabb",
       "Kpa",
       {Negative(1, "Kpa+ Kpb+")},
       true,
       RuleUsed::kHeterozygous,
       {1}},
      {"Lua heterozygous, two-cells",
       "two-cells",
       "Lua",
       {Negative(1, "Lua+ Lub+")},
       true,
       RuleUsed::kHeterozygous,
       {1}},
      {"Jsa heterozygous, system",
       "system",
       "Jsa",
       {Negative(1, "Jsa+ Jsb+")},
       false,
       RuleUsed::kNone,
       {}},
      {"Kpb on a Kpa- cell, aabb",
       "aabb",
       "Kpb",
       {Negative(1, "Kpa0 Kpb+")},
       true,
       RuleUsed::kHomozygous,
       {1}},
      {"Jkb, two-cells: two homozygous",
       "two-cells",
       "Jkb",
       {Negative(1, "Jka0 Jkb+"), Negative(2, "Jka+ Jkb+"), Negative(3, "Jka0 Jkb+")},
       true,
       RuleUsed::kHomozygous,
       {1, 3}},
      {"Lea with Leb+", "aabb", "Lea", {Negative(1, "Lea+ Leb+")}, false, RuleUsed::kNone, {}},
      {"Lea with Leb0",
       "two-cells",
       "Lea",
       {Negative(1, "Lea+ Leb0")},
       true,
       RuleUsed::kHomozygous,
       {1}},
      {"Yga single", "aabb", "Yga", {Negative(1, "Yga+")}, true, RuleUsed::kSingle, {1}},
      {"P1, aabb: two cells",
       "aabb",
       "P1",
       {Negative(1, "P1+"), Negative(2, "P1+")},
       false,
       RuleUsed::kNone,
       {}},
      {"P1, aabb: three cells",
       "aabb",
       "P1",
       {Negative(1, "P1+"), Negative(2, "P1+"), Negative(3, "P1+")},
       true,
       RuleUsed::kSingle,
       {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RuleOutDecision decision =
        DecideRuleOut(*AntigenIndex(c.antigen), c.cells, Profile(c.profile));
    EXPECT_EQ(decision.excluded, c.excluded);
    EXPECT_EQ(decision.rule, c.rule);
    std::vector<int> by;
    for (const int i : decision.by) by.push_back(c.cells[i].cell);
    EXPECT_EQ(by, c.by);
  }
}

TEST(RuleOut, EveryPolicySetsAsideUntestedCellsAndTreatmentsThatCannotDetect) {
  Occurrence enzyme_and_antiglobulin = Negative(1, "Fya+ Fyb0", "Enz");
  enzyme_and_antiglobulin.reactions.push_back({"PnC", "0"});
  const Case cases[] = {
      {"untested row", "system", "D", {Cell(1, "D+", "")}, false, RuleUsed::kNone, {}},
      {"enzyme only: Fya",
       "system",
       "Fya",
       {Negative(1, "Fya+ Fyb0", "Enz")},
       false,
       RuleUsed::kNone,
       {}},
      {"enzyme only: E",
       "system",
       "E",
       {Negative(1, "E+ e0", "Enz")},
       true,
       RuleUsed::kHomozygous,
       {1}},
      {"enzyme and antiglobulin: Fya",
       "system",
       "Fya",
       {enzyme_and_antiglobulin},
       true,
       RuleUsed::kHomozygous,
       {1}},
      {"DTT only: K", "aabb", "K", {Negative(1, "K+ k0", "DTT")}, false, RuleUsed::kNone, {}},
      {"DTT only: Jka",
       "system",
       "Jka",
       {Negative(1, "Jka+ Jkb0", "DTT")},
       true,
       RuleUsed::kHomozygous,
       {1}},
      {"room temperature only",
       "system",
       "Jka",
       {Negative(1, "Jka+ Jkb0", "RT")},
       false,
       RuleUsed::kNone,
       {}},
      {"room temperature only: D",
       "system",
       "D",
       {Negative(1, "D+", "RT")},
       false,
       RuleUsed::kNone,
       {}},
      {"a \"?\" makes the cell reactive",
       "system",
       "D",
       {Cell(1, "D+", "?")},
       false,
       RuleUsed::kNone,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RuleOutDecision decision =
        DecideRuleOut(*AntigenIndex(c.antigen), c.cells, Profile(c.profile));
    EXPECT_EQ(decision.excluded, c.excluded);
    EXPECT_EQ(decision.rule, c.rule);
    EXPECT_EQ(decision.by.size(), c.by.size());
  }
  const RuleOutPolicy policy = Profile("system");
  const int fya = *AntigenIndex("Fya");
  EXPECT_EQ(RoleOf(fya, Negative(1, "Fya+ Fyb0", "Enz"), policy), CellRole::kTreated);
  EXPECT_EQ(RoleOf(fya, Cell(1, "Fya+ Fyb0", ""), policy), CellRole::kUntested);
  // Treated and untested cells are no contradiction, but the treated one is
  // met on a non-reactive cell that did not exclude: orange.
  EXPECT_TRUE(DecideRuleOut(fya, std::vector{Negative(1, "Fya+ Fyb0", "Enz")}, policy).unaccepted);
  EXPECT_FALSE(DecideRuleOut(fya, std::vector{Cell(1, "Fya+ Fyb0", "")}, policy).unaccepted);
}

TEST(RuleOutPolicy, ReadsALaboratoryTable) {
  const std::string table =
      "# Our rule-out policy\r\n"
      "antigen;homozygous;heterozygous;unless homozygous reacted;anti-D;low incidence;fewer\r\n"
      "K;1;2;;;;\r\n"
      "Jka;2;;;;;\r\n"
      "E;1;;;1;;yes\r\n"
      "Kpa;1;1;yes;;yes;\r\n"
      "confirmation;2;2\r\n";
  const Result<RuleOutPolicy> policy = ReadPolicyTable(table, "lab.txt", "0a1b");
  ASSERT_TRUE(policy.ok()) << policy.status().message();
  EXPECT_EQ(PolicyTitle(*policy), "lab.txt (SHA-1 0a1b)");
  EXPECT_EQ(policy->rules[*AntigenIndex("K")], (AntigenRule{.homozygous = 1, .heterozygous = 2}));
  EXPECT_EQ(policy->rules[*AntigenIndex("Jka")], AntigenRule{.homozygous = 2});
  EXPECT_EQ(policy->rules[*AntigenIndex("E")], (AntigenRule{.homozygous = 1, .anti_d = 1}));
  EXPECT_EQ(policy->rules[*AntigenIndex("Kpa")], (AntigenRule{.homozygous = 1,
                                                              .heterozygous = 1,
                                                              .unless_homozygous_reacted = true,
                                                              .low_incidence = true}));
  EXPECT_EQ(policy->rules[*AntigenIndex("D")], AntigenRule{});  // as the system's
  EXPECT_EQ(policy->confirmation, (Confirmation{2, 2}));
}

TEST(RuleOutPolicy, ReadsTheFuzzSeedTable) {
  RealFileSystem fs;
  const Result<std::string> text =
      fs.ReadFile(std::string(DORVESTA_SOURCE_DIR) + "/tests/fixtures/rule-out-table.txt");
  ASSERT_TRUE(text.ok());
  const Result<RuleOutPolicy> policy = ReadPolicyTable(*text, "rule-out-table.txt", "");
  ASSERT_TRUE(policy.ok()) << policy.status().message();
  EXPECT_EQ(policy->rules[*AntigenIndex("C")], (AntigenRule{.homozygous = 2, .anti_d = 2}));
  EXPECT_EQ(policy->confirmation, (Confirmation{2, 2}));
}

TEST(RuleOutPolicy, RefusesATableThatIsWrongOrAsksLessWithoutSayingSo) {
  const std::string heading =
      "antigen;homozygous;heterozygous;unless homozygous reacted;anti-D;low incidence;fewer\n";
  struct Case {
    std::string text;
    std::string message;  // a part of the error
  };
  const Case cases[] = {
      {"K;1;2;;;;\n", "line 1: the heading must be"},
      {heading + "Lu(a);1;;;;;\n", "line 2: \"Lu(a)\" is not an antigen"},
      {heading + "K;1;;;;;\nK;2;;;;;\n", "line 3: antigen K is given twice"},
      {heading + "K;0;;;;;\n", "homozygous count must be a whole number from 1 to 9"},
      {heading + "K;1;12;;;;\n", "counts must be 0 to 9"},
      {heading + "K;1;;maybe;;;\n", "a mark is \"yes\" or empty"},
      {heading + "K;1;;;1;;\n", "the anti-D count applies to C and E only"},
      {heading + "Fya;1;1;;;;\n", "the rule for Fya accepts heterozygous cells"},
      {heading + "C;1;;;1;;\n", "the rule for C accepts heterozygous cells"},
      {heading + "K;1;2\n", "a rule has 7 fields"},
      {heading + "confirmation;3\n", "confirmation"},
      {"# nothing\n", "it holds no heading"},
  };
  for (const Case& c : cases) {
    const Result<RuleOutPolicy> policy = ReadPolicyTable(c.text, "lab.txt", "");
    ASSERT_FALSE(policy.ok()) << c.text;
    EXPECT_EQ(policy.status().code(), StatusCode::kInvalid);
    EXPECT_NE(policy.status().message().find(c.message), std::string::npos)
        << policy.status().message();
    EXPECT_NE(policy.status().message().find("lab.txt"), std::string::npos);
  }
}

}  // namespace
}  // namespace dorvesta::report
