#include "identification/patient_typing.h"

#include <gtest/gtest.h>

#include <string>

#include "identification/report.h"
#include "identification/report_html.h"
#include "identification/report_json.h"
#include "tests/identification/report_fixtures.h"

namespace dorvesta::report {
namespace {

// The calls as "D+ C+ E- c+ e+ K-", full-list order.
std::string CallsOf(const PatientTyping& typing) {
  std::string text;
  for (int antigen = 0; antigen < kAntigens; ++antigen) {
    const PatientCall call = typing.CallOf(antigen);
    if (call == PatientCall::kNotTyped) continue;
    if (!text.empty()) text += ' ';
    text += std::string(AntigenName(antigen)) + (call == PatientCall::kPositive ? "+" : "-");
  }
  return text;
}

TEST(PatientTyping, ReadsTheNotationsAndCallsNothingItCannotRead) {
  struct Case {
    const char* rh;
    const char* kell;
    const char* pheno;
    const char* calls;
    int notes;
  };
  const Case cases[] = {
      {"+", "Kell: NEG", "CcEe", "D+ C+ E+ c+ e+ K-", 0},
      {"-", "Kell: POS", "ccee", "D- C- E- c+ e+ K+", 0},
      {"", "", "CCee", "C+ E- c- e+", 0},
      {"", "", "ccEE", "C- E+ c+ e-", 0},
      {"", "", " CcEe ", "C+ E+ c+ e+", 0},
      {"", "", "CcDEe", "D+ C+ E+ c+ e+", 0},
      {"", "", "ccddee", "D- C- E- c+ e+", 0},
      {"", "", "ccdee", "D- C- E- c+ e+", 0},
      {"", "", "R1R2", "D+ C+ E+ c+ e+", 0},
      {"", "", "R1r", "D+ C+ E- c+ e+", 0},
      {"", "", "rr", "D- C- E- c+ e+", 0},
      {"", "", "r'r", "D- C+ E- c+ e+", 0},
      {"", "", "R2r''", "D+ C- E+ c+ e-", 0},
      {"", "", "C+c-E+e+", "C+ E+ c- e+", 0},
      {"", "", "C+ c+, K- Fya+", "C+ c+ K- Fya+", 0},
      {"", "", "", "", 0},
      // Read no other way: no call, and a note each.
      {"WEAK", "", "", "", 1},
      {"", "Kell: ?", "", "", 1},
      {"", "", "CcXe", "", 1},
      {"", "", "Ce", "", 1},
      {"", "", "cCEe", "", 1},
      {"", "", "C+C-", "", 1},
      {"", "", "C+c", "", 1},
      {"", "", "R1R2R0", "", 1},
      {"", "", "NT", "", 1},
      // Two results disagree about D: D stays not typed.
      {"+", "", "ccddee", "C- E- c+ e+", 1},
      {"+", "", "CcDEe", "D+ C+ E+ c+ e+", 0},
  };
  for (const Case& c : cases) {
    const PatientTyping typing = ReadPatientTyping(c.rh, c.kell, c.pheno);
    EXPECT_EQ(CallsOf(typing), c.calls) << c.rh << " | " << c.kell << " | " << c.pheno;
    EXPECT_EQ(static_cast<int>(typing.notes.size()), c.notes) << c.pheno;
  }
  EXPECT_EQ(ReadPatientTyping("", "", "CcXe").notes.front(),
            "the phenotype \"CcXe\" is not interpreted: no antigen called from it");
}

TEST(PatientTyping, EarlierCallsFillOnlyWhatThisFileDoesNotType) {
  PatientTyping now = ReadPatientTyping("+", "", "");
  const int d = *AntigenIndex("D"), e = *AntigenIndex("E"), k = *AntigenIndex("K");
  UseEarlierCalls({{d, PatientCall::kNegative, "S2", "20250318090000"},
                   {e, PatientCall::kPositive, "S2", "20250318090000"},
                   {e, PatientCall::kNegative, "S1", "20250301090000"},
                   {k, PatientCall::kNegative, "S1", "20250301090000"}},
                  now);
  EXPECT_EQ(CallsOf(now), "D+ E+ K-");
  EXPECT_EQ(now.antigens[d].earlier_sample, "");
  EXPECT_EQ(now.antigens[e], (PatientAntigen{PatientCall::kPositive, "S2", "20250318090000"}));
  EXPECT_EQ(now.antigens[k].earlier_sample, "S1");
}

Report ReportOf(std::vector<Occurrence> cells, const std::vector<std::string>& remaining,
                PatientContext patient) {
  ReportInput input;
  input.panels = {Panel(std::move(cells))};
  input.conso_chain = Chain(remaining);
  input.patient = std::move(patient);
  return BuildReport(std::move(input));
}

TEST(PatientReport, FlagsCandidatesThePatientCarriesAndRanksTheirSetsLast) {
  // E alone explains both reactive cells, Fya one of them.
  const std::vector<Occurrence> cells = {Cell(1, "E+ Fya+ K0", "2+"), Cell(2, "E+ Fya0 K0", "2+"),
                                         Cell(3, "E0 Fya0 K0", "0")};
  const Report untyped = ReportOf(cells, {"E", "Fya", "K"}, {});
  ASSERT_EQ(untyped.explanation.set, AntibodySet{*AntigenIndex("E")});

  PatientContext patient;
  patient.typing = ReadPatientTyping("", "Kell: NEG", "CcEe");
  const Report report = ReportOf(cells, {"E", "Fya", "K"}, patient);
  EXPECT_EQ(report.explanation.set, AntibodySet{*AntigenIndex("Fya")});
  EXPECT_FALSE(report.explanation.complete);
  // Never removed: the list and the remaining candidates are the system's.
  EXPECT_EQ(report.remaining, untyped.remaining);
  ASSERT_EQ(report.patient.candidates.size(), 3u);
  EXPECT_EQ(
      PatientSentence(report.patient.candidates[0].antigen, report.patient.candidates[0].patient),
      "the patient carries E: an anti-E would be an autoantibody, or follow a recent "
      "transfusion or a variant antigen");
  EXPECT_EQ(report.patient.candidates[1].patient.call, PatientCall::kNegative);  // K
  EXPECT_EQ(report.patient.candidates[2].patient.call, PatientCall::kNotTyped);  // Fya

  const std::string page = WriteReportPage({}, report);
  EXPECT_NE(page.find("the patient carries E: an anti-E would be an autoantibody"),
            std::string::npos);
  EXPECT_NE(page.find("patient not typed for Fya"), std::string::npos);
  EXPECT_NE(page.find("the patient lacks K"), std::string::npos);
}

TEST(PatientReport, APositiveAutocontrolWarnsFirstAndChangesNoExclusion) {
  const std::vector<Occurrence> cells = {Cell(1, "K+ k0", "2+"), Cell(2, "K0 k+", "0")};
  PatientContext patient;
  patient.autocontrol = ReadAutoControl("POS");
  const Report report = ReportOf(cells, {"K"}, patient);
  const Report without = ReportOf(cells, {"K"}, {});
  ASSERT_FALSE(report.warnings.empty());
  EXPECT_EQ(report.warnings.front().code, WarningCode::kAutocontrolPositive);
  EXPECT_EQ(report.remaining, without.remaining);
  EXPECT_EQ(report.explanation.set, without.explanation.set);
  const std::string page = WriteReportPage({}, report);
  const std::size_t warning = page.find(
      "own cells reacted: possible autoantibody or recent transfusion; the "
      "exclusions of this sample need review.");
  ASSERT_NE(warning, std::string::npos);
  EXPECT_LT(warning, page.find("<h2>Summary</h2>"));
  EXPECT_NE(WriteReportJson({}, report, nullptr).find("\"autocontrol\": \"positive\""),
            std::string::npos);

  for (const auto& [value, control] : {std::pair{"NEG", AutoControl::kNegative},
                                       {"", AutoControl::kNotDone},
                                       {"?", AutoControl::kNotInterpreted}}) {
    EXPECT_EQ(ReadAutoControl(value), control) << value;
  }
}

TEST(PatientReport, AnEarlierAntibodyThisSampleExcludesIsNotDetectedNowAndStaysAvoided) {
  // Jka+ cells that do not react exclude anti-Jka; the patient had it before.
  const std::vector<Occurrence> cells = {Cell(1, "Jka+ Jkb0 K+ k0", "2+"),
                                         Cell(2, "Jka+ Jkb0 K0 k+", "0")};
  PatientContext patient;
  patient.earlier = {{*AntigenIndex("Jka"), "S1", "20250301090000", "rule_of_three"}};
  ReportInput input;
  input.panels = {Panel(cells)};
  input.conso_chain = Chain({"K"});
  Library library = {
      std::make_shared<LibraryLot>(LibraryLot{"L2",
                                              "2099-01-01",
                                              {LibraryCellOf(1, "d1", Typed("K+ k0 Jka+ Jkb0")),
                                               LibraryCellOf(2, "d2", Typed("K+ k0 Jka0 Jkb+"))}})};
  input.library = std::make_shared<const Library>(library);
  input.analysis_date = "20250317000000";
  input.patient = patient;
  const Report report = BuildReport(std::move(input));
  ASSERT_EQ(report.patient.earlier.size(), 1u);
  EXPECT_TRUE(report.patient.earlier[0].not_detected_now);
  EXPECT_EQ(report.patient.not_detected_now, std::vector<int>{*AntigenIndex("Jka")});
  const std::string page = WriteReportPage({}, report);
  EXPECT_NE(page.find("anti-Jka: sample S1, 01/03/2025, rule_of_three; earlier antibody, not "
                      "detected now; antigen-negative blood stays required"),
            std::string::npos);
  // The audit never shows it as simply excluded.
  EXPECT_NE(page.find(">earlier antibody, not detected now</td>"), std::string::npos);
  EXPECT_NE(WriteReportJson({}, report, nullptr).find("\"status\": \"earlier_not_detected_now\""),
            std::string::npos);
  // Cells confirming anti-K must lack Jka: only the Jka-negative donor.
  ASSERT_EQ(report.suggestions.candidates.size(), 1u);
  ASSERT_EQ(report.suggestions.candidates[0].cells.size(), 1u);
  EXPECT_EQ(report.suggestions.candidates[0].cells[0].donor, "d2");
}

TEST(PatientReport, OnlyAConfirmedEarlierAntibodyKeepsAntigenNegativeBloodRequired) {
  const std::vector<Occurrence> cells = {Cell(1, "K+ k0", "2+"), Cell(2, "K0 k+", "0")};
  PatientContext patient;
  patient.earlier = {{*AntigenIndex("Jka"), "S1", "20250301090000", "rule_of_three"},
                     {*AntigenIndex("E"), "S1", "20250301090000", "p_le_0.05"},
                     {*AntigenIndex("Fya"), "S2", "20250310090000", "not_confirmed"},
                     {*AntigenIndex("Jka"), "S2", "20250310090000", "not_confirmed"}};
  const Report report = ReportOf(cells, {"K"}, patient);
  ASSERT_EQ(report.patient.earlier.size(), 3u);  // the first finding of each
  EXPECT_TRUE(report.patient.earlier[0].confirmed);
  EXPECT_EQ(report.patient.earlier[0].antibody.sample, "S1");
  EXPECT_TRUE(report.patient.earlier[1].confirmed);
  EXPECT_FALSE(report.patient.earlier[2].confirmed);
  const std::string page = WriteReportPage({}, report);
  // Excluded by this sample's list too: not detected now.
  EXPECT_NE(page.find("anti-Fya: sample S2, 10/03/2025, not_confirmed; earlier antibody, not "
                      "detected now; not confirmed then: whether antigen-negative blood is "
                      "required is to be reviewed"),
            std::string::npos);
}

}  // namespace
}  // namespace dorvesta::report
