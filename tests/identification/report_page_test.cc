// The report's two outputs: the page and the JSON text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "identification/report.h"
#include "identification/report_html.h"
#include "identification/report_json.h"
#include "panel/panel_layout.h"
#include "tests/identification/report_fixtures.h"

namespace dorvesta::report {
namespace {

// Plain substring search, case-sensitive, so a checked part must match the output byte for byte,
// including spaces and line breaks.
bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

int Count(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// The page's text as a reader sees it: the body without its tags.
std::string TextOf(const std::string& page) {
  std::string text;
  bool in_tag = false;
  for (const char ch : page.substr(page.find("<body>"))) {
    if (ch == '<') in_tag = true;
    if (!in_tag) text += ch;
    if (ch == '>') in_tag = false;
  }
  return text;
}

ReportHeader Header() {
  return {"20250318120000", "25B0012448", "P<1>",          "O'NEIL & <SONS> </style>",
          "\"Zoë\"",        "19730215",   "20250318102700"};
}

// One reactive cell (E+ K0), one indeterminate cell (K+) and one negative cell without E and K. E
// explains the single reaction; the "?" cell is counted on neither side, which leaves one cell for
// and one against: p = 1/2, the fraction expected in the JSON text. The negative cell also brings
// markup in its donor id and special typing.
Report Reactive() {
  ReportInput input;
  Occurrence hostile = Cell(3, "E0 K0", "0", "<img src=x onerror=alert(1)>");
  hostile.special = "Wr(a+) & \"HLA\"";
  input.panels = {Panel({Cell(1, "E+ e0 K0 k+", "2+"), Cell(2, "E0 e+ K+ k+", "?"), hostile})};
  input.conso_chain = Chain({"E", "K"});
  return BuildReport(std::move(input));
}

TEST(ReportPage, IsOneSelfContainedPageWithEveryTextEscaped) {
  const std::string page = WriteReportPage(Header(), Reactive());
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_TRUE(Has(page, "<meta charset=\"utf-8\">"));
  EXPECT_TRUE(Has(page, std::string(kReportNotice)));
  EXPECT_TRUE(Has(page, "@media print"));
  for (const char* outside : {"<script", "<link", "<img", "src=\"", "url(", "@import", "http"}) {
    EXPECT_FALSE(Has(page, outside)) << outside;
  }
  EXPECT_TRUE(Has(page, "&lt;img src=x onerror=alert(1)&gt;"));
  EXPECT_TRUE(Has(page, "Wr(a+) &amp; &quot;HLA&quot;"));
  EXPECT_TRUE(Has(page, "O&#39;NEIL &amp; &lt;SONS&gt; &lt;/style&gt; &quot;Zoë&quot;"));
  // The same names in the printed pages' running head, a string of the style
  // sheet: nothing in it may close the string or the style element.
  EXPECT_TRUE(Has(page, "O\\27 NEIL \\26  \\3C SONS\\3E  \\3C /style\\3E  \\22 Zoë\\22 "));
  EXPECT_EQ(page.find("</style>"), page.rfind("</style>"));
  EXPECT_TRUE(Has(page, ", born 15/02/1973"));
  EXPECT_TRUE(Has(page, "18/03/2025 10:27:00"));
}

TEST(ReportPage, EscapesTheFiveCharactersWhereverTheyStand) {
  struct Case {
    std::string text;
    std::string html;
  };
  const Case cases[] = {
      {"", ""},
      {"plain Zo\xC3\xAB", "plain Zo\xC3\xAB"},
      {"&start", "&amp;start"},
      {"mid<dle>", "mid&lt;dle&gt;"},
      {"end'", "end&#39;"},
      {std::string(300, '"'),
       [] {
         std::string quotes;
         for (int i = 0; i < 300; ++i) quotes += "&quot;";
         return quotes;
       }()},  // the longest escape for every character
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeHtml(c.text), c.html) << c.text;
}

Report PanReactive() {
  ReportInput input;
  input.panels = {
      Panel({Cell(1, "E+ K0 k+", "2+"), Cell(2, "E0 K+ k+", "1+"), Cell(3, "E0 K0 k+", "2+")})};
  input.conso_chain = Chain({"E", "K", "k"});
  input.patient.autocontrol = AutoControl::kPositive;
  return BuildReport(std::move(input));
}

Report Negative() {
  ReportInput input;
  input.panels = {Panel({Cell(1, "K+ k+", "0"), Cell(2, "K0 k+", "0")})};
  input.conso_chain = Chain({"K"});
  return BuildReport(std::move(input));
}

TEST(ReportPage, PutsTheDecisionFirstAndRanksNothingWhenEveryCellReacted) {
  struct Case {
    const char* name;
    Report report;
    const char* outcome;  // the first thing the proposal says
    bool ranked;          // probability, explanation and cells of other lots
  };
  const Case cases[] = {
      {"negative screen", Negative(), "No cell reacted", false},
      {"reactive", Reactive(), "Proposed: anti-E", true},
      {"pan-reactive", PanReactive(), "Pan-reactive: every tested cell reacted", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string page = WriteReportPage(Header(), c.report);
    const std::size_t proposal = page.find("<h2>Proposal</h2>");
    ASSERT_NE(proposal, std::string::npos);
    EXPECT_LT(proposal, page.find("<h2>Cells tested</h2>"));
    EXPECT_LT(page.find(c.outcome), page.find("<h3>Warnings</h3>"));
    EXPECT_LT(page.find("<h3>Next step</h3>"), page.find("<h2>Remaining candidates</h2>"));
    EXPECT_LT(page.find("<h2>Cells tested</h2>"), page.find("<h2>Excluded antibodies</h2>"));
    for (const char* section : {"<h2>Probability</h2>", "<h2>Explanation</h2>",
                                "<h2>Cells of other lots to test next</h2>"}) {
      EXPECT_EQ(Has(page, section), c.ranked) << section;
    }
    EXPECT_TRUE(Has(page, "<th>Performed by</th>"));
    EXPECT_TRUE(Has(page, "<th>Reviewed by</th>"));
  }
  const std::string pan = WriteReportPage(Header(), PanReactive());
  EXPECT_TRUE(Has(pan, "Autocontrol: POSITIVE."));
  EXPECT_TRUE(Has(pan, "direct antiglobulin test (DAT)"));
  EXPECT_TRUE(Has(pan, "Not ranked, as every cell reacted: anti-E, anti-K, anti-k."));
  EXPECT_FALSE(Has(pan, " set\""));  // no antibody's columns outlined
}

TEST(ReportPage, ShowsEveryCodeInWords) {
  // Every warning, the reasons a candidate remains and the levels.
  Report report = Reactive();
  for (int code = 0; code <= static_cast<int>(WarningCode::kPolicy); ++code) {
    Warning warning;
    warning.code = static_cast<WarningCode>(code);
    warning.antigen = 2;
    warning.cells = {"L1/1"};
    report.warnings.push_back(warning);
  }
  const std::string page = WriteReportPage(Header(), report);
  for (const Warning& warning : report.warnings) {
    EXPECT_TRUE(Has(page, EscapeHtml(WarningText(warning)))) << WarningName(warning.code);
  }
  for (const Report& shown : {report, PanReactive(), Negative()}) {
    const std::string text = TextOf(WriteReportPage(Header(), shown));
    for (const char* code : {"_", "not_confirmed", "rule_of_three", "nonreactive", "heterozygous]",
                             "p_le", "modified_2_3"}) {
      EXPECT_FALSE(Has(text, code)) << code;
    }
  }
}

TEST(ReportPage, MarksThePatternOfTheGrid) {
  // Cell 1 reacted; cells 2 and 3 exclude K (2 first), cell 3 also e.
  ReportInput input;
  input.panels = {Panel(
      {Cell(1, "E+ e0 K0 k+", "2+"), Cell(2, "E0 e0 K+ k0", "0"), Cell(3, "E0 e+ K+ k0", "0")})};
  input.conso_chain = Chain({"E", "k"});
  const Report report = BuildReport(std::move(input));
  const std::string page = WriteReportPage(Header(), report);
  EXPECT_TRUE(Has(page, "<th class=\"set\">E</th>"));
  EXPECT_TRUE(Has(page, "<th class=\"ex\">K</th>"));
  EXPECT_TRUE(Has(page, "<td class=\"pos\">2+</td>"));
  EXPECT_TRUE(Has(page, "<tr class=\"r\">"));
  // The first excluding cell of each antibody is marked: of K cell 2 (not
  // cell 3), of e cell 3.
  EXPECT_EQ(Count(page, "class=\"first\""), 2);
  const std::size_t row3 = page.find("<td class=\"ex\">3</td>");
  EXPECT_EQ(Count(page.substr(row3), "class=\"first\""), 1);
}

TEST(ReportPage, KeepsBothGradesOfTwoColumnsWithOneHeading) {
  // Two runs of one program: a 3+ then a 1+ under "PnC", both kept in the
  // JSON and on the page.
  using namespace panel;
  StringGrid grid = MakePanelGrid();
  grid.SetRowCount(4);  // groups, headings, cell 1, legend
  grid.SetText(AntigenColumn(8), kColumnHeadingRow, "K");
  grid.SetText(ResultColumn(1), kColumnHeadingRow, "PnC");
  grid.SetText(ResultColumn(2), kColumnHeadingRow, "PnC");
  grid.SetText(kCellNumberColumn, 2, "1");
  grid.SetText(AntigenColumn(8), 2, "+");
  grid.SetText(ResultColumn(1), 2, "3+");
  grid.SetText(ResultColumn(2), 2, "1+");
  ReportInput input;
  input.panels = {SnapshotPanel(grid, "RE1.tra", "L1", "PANEL C")};
  input.conso_chain = Chain({"K"});
  const Report report = BuildReport(std::move(input));
  const std::string second = "column " + std::to_string(ResultColumn(2));
  const std::string json = WriteReportJson(Header(), report);
  EXPECT_TRUE(Has(json, "\"reactions\": {\"PnC\": \"3+\", \"" + second + "\": \"1+\"}"));
  const std::string page = WriteReportPage(Header(), report);
  EXPECT_TRUE(Has(page, "<th>PnC</th><th>" + second + "</th>"));
  EXPECT_TRUE(Has(page, "<td class=\"pos\">3+</td><td class=\"pos\">1+</td>"));
}

TEST(ReportJson, WritesTheFieldsOfTheFormat) {
  const std::string json = WriteReportJson(Header(), Reactive());
  for (const char* part : {
           "\n  \"format\": \"identification-report/1\",\n",
           "\"patient\": {\"pid\": \"P<1>\", \"family_name\": \"O'NEIL & <SONS> </style>\", "
           "\"first_name\": \"\\\"Zoë\\\"\", \"birth_date\": \"19730215\"}",
           "\"settings\": {\"cells_per_candidate\": 3, \"max_set\": 3, \"p_threshold\": \"1/20\", "
           "\"rule_out_policy\": \"system\", \"confirmation\": \"3+3\", \"program_kinds\": {}}",
           "\"remaining\": [\"E\", \"K\"]",
           "\"set\": [\"E\"]",
           "\"hint\": null",
           "\"indeterminate\": [\"L1/2\"]",
           "\"p_fraction\": \"1/2\",\n      \"p_value\": 0.5,",
           "\"level\": \"not_confirmed\"",
           "{\"code\": \"indeterminate_cells\", \"cells\": [\"L1/2\"]}",
           "\"compatible_percent\": {\"combined\": true, \"Caucasian\": null, \"Black\": null, "
           "\"Asian\": null}",
       }) {
    EXPECT_TRUE(Has(json, part)) << part;
  }
}

TEST(ReportPage, NamesThePolicyTheRuleThatDecidedAndAnExpiredLot) {
  ReportInput input;
  input.panels = {
      Panel({Cell(1, "D+ K+ k+", "0"), Cell(2, "D+ K+ k0", ""), Cell(3, "D0 K+ k+", "2+")}, "RC1")};
  input.conso_chain = Chain({"K", "k"});
  input.policy = *ProfilePolicy("two-cells");
  input.expired_lots = {{"RC1", "2025-11-30"}};
  const Report report = BuildReport(std::move(input));
  const std::string page = WriteReportPage(Header(), report);
  for (const char* part :
       {"<th>Rule-out policy</th><td>two-cells</td>",
        "1 heterozygous non-reactive cell (RC1/1); this policy needs 1 homozygous or 2 of any "
        "zygosity",
        "set aside: RC1/2 (untested)",
        "The panel lot RC1 expired on 2025-11-30, before the result date"}) {
    EXPECT_TRUE(Has(page, part)) << part;
  }
  const std::string json = WriteReportJson(Header(), report);
  EXPECT_TRUE(
      Has(json, "{\"code\": \"expired_lot\", \"lot\": \"RC1\", \"expiry\": \"2025-11-30\"}"))
      << json;
  EXPECT_TRUE(Has(json, "\"rule_out_policy\": \"two-cells\""));
}

TEST(ReportPage, AProbabilityAtMostOneIn20WithoutTheCountsIsNoConfirmation) {
  // 5 reactive K+ cells and 2 non-reactive K- ones: p = 1/21, but only 2 of
  // the 3 non-reactive antigen-negative cells.
  ReportInput input;
  std::vector<Occurrence> cells;
  for (int n = 1; n <= 5; ++n) cells.push_back(Cell(n, "K+ k+", "2+"));
  for (int n = 6; n <= 7; ++n) cells.push_back(Cell(n, "K0 k+", "0"));
  input.panels = {Panel(cells)};
  input.conso_chain = Chain({"K"});
  const Report report = BuildReport(std::move(input));
  ASSERT_EQ(report.statistics.size(), 1u);
  EXPECT_EQ(report.statistics[0].level, Level::kPAtMost005);
  const std::string page = WriteReportPage(Header(), report);
  EXPECT_TRUE(Has(page, "<td class=\"bad\">p \u2264 0.05, counts not met")) << page;
  EXPECT_FALSE(Has(page, "class=\"good\""));
}

TEST(ReportJson, ALibraryKeptFromTheLastReportGivesTheSameText) {
  // Two samples of a scan: the library's text is kept from the first report
  // for the second, then a lot used by a third sample changes it.
  ReportInput input;
  input.panels = {Panel({Cell(1, "E+ e0 K0 k+", "2+"), Cell(2, "E0 e+ K+ k+", "0")}, "RC1")};
  input.conso_chain = Chain({"E", "K"});
  input.library = std::make_shared<const Library>(
      Library{std::make_shared<const LibraryLot>(LibraryLot{"RC1", "2099-01-01", {}}),
              std::make_shared<const LibraryLot>(LibraryLot{"RC2", "2001-01-01", {}})});
  input.analysis_date = "20250318";
  // Copied before the panel changes, so both inputs share the same library and differ only in the
  // lot that counts as used.
  ReportInput other = input;
  other.panels[0].lot = "RC2";
  ReportInput negative = input;
  negative.panels[0].cells[0] = Cell(1, "E+ e0 K0 k+", "0");  // no reactive cell, no library
  const Report first = BuildReport(input), same = BuildReport(input), used = BuildReport(other),
               none = BuildReport(negative);
  // Both conditions are needed for the loop below to mean anything: with equal libraries a stale
  // kept text would go unnoticed.
  ASSERT_NE(first.suggestions.library, used.suggestions.library);
  ASSERT_TRUE(none.suggestions.library.empty());

  LibraryJsonMemo memo;
  // The order matters: an empty library, a first fill, an equal library, a changed one, empty
  // again, then back to the first. Each text must equal the one written without a memo.
  for (const Report* report : {&none, &first, &same, &used, &none, &first}) {
    EXPECT_EQ(WriteReportJson(Header(), *report, &memo), WriteReportJson(Header(), *report));
    EXPECT_EQ(memo.library, report->suggestions.library);
  }
  // The last report of the loop was the first one, so the kept text has to show RC1 as used again,
  // not the state left by RC2.
  EXPECT_TRUE(Has(memo.json,
                  "{\"lot\": \"RC1\", \"expiry\": \"2099-01-01\", \"used\": true, "
                  "\"expired\": false}"));
}

}  // namespace
}  // namespace dorvesta::report
