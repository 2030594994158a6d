// The index of the report folder: its rows, their order and their days, the
// rows file read back, and the links to the pictures.
#include "identification/report_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/identification/report_fixtures.h"

namespace dorvesta::report {
namespace {

IndexRow Row(std::string sample, std::string generated, std::vector<WarningCode> warnings = {}) {
  IndexRow row;
  row.sample = std::move(sample);
  row.generated = std::move(generated);
  row.warnings = std::move(warnings);
  return row;
}

std::vector<std::string> Samples(const std::vector<IndexRow>& rows) {
  std::vector<std::string> samples;
  for (const IndexRow& row : rows) samples.push_back(row.sample);
  return samples;
}

TEST(ReportIndex, KeepsTheLastDaysNewestDayFirstWithWarningsFirstInEachDay) {
  const std::vector<IndexRow> rows = {
      Row("old", "20250310235959"),   // more than 7 days before now
      Row("edge", "20250311120000"),  // exactly 7 days before
      Row("monday", "20250317090000"),
      Row("warned", "20250318080000", {WarningCode::kTypingDiffers}),
      Row("late", "20250318110000"),
      Row("again", "20250317080000"),
  };
  const std::vector<IndexRow> updated = UpdateIndex(
      rows, {Row("again", "20250318100000"), Row("new", "20250318113000")}, "20250318120000", 7);
  EXPECT_EQ(Samples(updated),
            (std::vector<std::string>{"warned", "new", "late", "again", "monday", "edge"}));
  // One more day of the setting keeps the oldest one.
  EXPECT_EQ(Samples(UpdateIndex(rows, {}, "20250318120000", 8)).back(), "old");
  // A row older than the sample's row kept (a row file a stopped run left
  // behind) does not replace it.
  const std::vector<IndexRow> kept = UpdateIndex(
      updated, {Row("again", "20250318090000", {WarningCode::kPolicy})}, "20250318120000", 7);
  EXPECT_EQ(kept, updated);
}

TEST(ReportIndex, RowsOfOneSecondAreNewestWrittenFirstWhereverTheSecondsFell) {
  // One check writes a, b, c in that order: the index is the same whether
  // the seconds fell between them or not, and stays so when read back and
  // updated again.
  const std::vector<std::string> newest_first = {"c", "b", "a"};
  EXPECT_EQ(
      Samples(UpdateIndex(
          {}, {Row("a", "20250318100000"), Row("b", "20250318100001"), Row("c", "20250318100001")},
          "20250318120000", 7)),
      newest_first);
  const std::vector<IndexRow> same_second = UpdateIndex(
      {}, {Row("a", "20250318100000"), Row("b", "20250318100000"), Row("c", "20250318100000")},
      "20250318120000", 7);
  EXPECT_EQ(Samples(same_second), newest_first);
  EXPECT_EQ(Samples(UpdateIndex(same_second, {Row("d", "20250318100000")}, "20250318120000", 7)),
            (std::vector<std::string>{"d", "c", "b", "a"}));
  // A sample written again moves to the front.
  EXPECT_EQ(Samples(UpdateIndex(same_second, {Row("a", "20250318100000")}, "20250318120000", 7)),
            (std::vector<std::string>{"a", "c", "b"}));
}

TEST(ReportIndex, ReadsBackTheRowsItWrote) {
  IndexRow row =
      Row("25B0012448", "20250318120000", {WarningCode::kRunsDisagree, WarningCode::kExpiredLot});
  row.pid = "P77";
  row.family_name = "O'NEIL\tJR";  // a TAB of a value is written as a blank
  row.first_name = "Zoë";
  row.birth_date = "19730215";
  row.result_date = "20250318102700";
  row.outcome = Outcome::kExplained;
  row.members = {{*AntigenIndex("E"), Level::kNotConfirmed},
                 {*AntigenIndex("K"), Level::kRuleOfThree}};
  row.pictures = {"../Pictures/Grid/a.JPG", "../Pictures/Resolution/a.JPG"};
  const IndexRow bare = Row("25B1", "20250318110000");
  const std::string text = WriteIndexRows({row, bare});
  EXPECT_EQ(text.rfind("identification-report-index/1\r\n", 0), 0u);
  row.family_name = "O'NEIL JR";
  EXPECT_EQ(ReadIndexRows(text), (std::vector<IndexRow>{row, bare}));

  struct Case {
    const char* name;
    std::string text;
    std::size_t rows;
  };
  const Case cases[] = {
      {"another format", "identification-report-index/2\r\n" + text.substr(text.find('\n') + 1), 0},
      {"a line cut short", "identification-report-index/1\r\n20250318\t25B1\r\n", 0},
      {"an unknown outcome", "identification-report-index/1\r\n1\t2\t3\t4\t5\t6\t7\tmaybe\t\t\r\n",
       0},
      {"unknown codes are left out",
       "identification-report-index/1\r\n1\t2\t3\t4\t5\t6\t7\texplained\tE=so "
       "Q=rule_of_three\tnew_code\r\n",
       1},
      {"empty", "", 0},
  };
  for (const Case& c : cases) {
    const std::vector<IndexRow> read = ReadIndexRows(c.text);
    EXPECT_EQ(read.size(), c.rows) << c.name;
    for (const IndexRow& r : read) EXPECT_TRUE(r.members.empty() && r.warnings.empty()) << c.name;
  }
}

TEST(ReportIndex, LinksThePicturesFromTheReportFolder) {
  struct Case {
    const char* reports;
    const char* picture;
    std::optional<std::string> link;
  };
  const Case cases[] = {
      {"Reports", "Pictures/Grid/25B1_ PANEL C_2025.JPG",
       "../Pictures/Grid/25B1_%20PANEL%20C_2025.JPG"},
      {"Lab\\Reports\\", "Pictures\\Grid\\a#b.JPG", "../../Pictures/Grid/a%23b.JPG"},
      {"", "Grid/a.JPG", "Grid/a.JPG"},
      {"./Reports", "Grid/a.JPG", "../Grid/a.JPG"},
      {"Reports", "C:\\Lab\\Pictures\\a.JPG", "file:///C:/Lab/Pictures/a.JPG"},
      {"Reports", "\\\\server\\share\\a.JPG", "file://server/share/a.JPG"},
      {"Reports", "/srv/lab/a.JPG", "file:///srv/lab/a.JPG"},
      {"../Reports", "Grid/a.JPG", std::nullopt},
      {"C:\\Reports", "Grid/a.JPG", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(LinkFrom(c.reports, c.picture), c.link) << c.picture;
}

TEST(ReportIndex, PageAndJsonShowTheRowsEscaped) {
  IndexRow row = Row("25B<1>", "20250318120000", {WarningCode::kIndeterminateCells});
  row.family_name = "O'NEIL & <SONS>";
  row.outcome = Outcome::kPanReactive;
  row.pictures = {"../P/a%20b.JPG"};
  const std::string page = WriteIndexPage({row}, "20250318120500", 7);
  EXPECT_NE(page.find("O&#39;NEIL &amp; &lt;SONS&gt;"), std::string::npos);
  EXPECT_NE(page.find("href=\"25B%3C1%3E.html\""), std::string::npos);
  EXPECT_NE(page.find("href=\"../P/a%20b.JPG\""), std::string::npos);
  EXPECT_NE(page.find("<span class=\"badge\">&quot;?&quot; results</span>"), std::string::npos);
  EXPECT_NE(page.find("Pan-reactive: every cell reacted"), std::string::npos);
  EXPECT_EQ(page.find("<SONS"), std::string::npos);
  // The search box's script is the page's only one, and fetches nothing.
  EXPECT_EQ(page.find("<script"), page.rfind("<script"));
  for (const char* outside : {"src=", "<link", "http", "fetch(", "XMLHttpRequest"}) {
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  }
  const std::string json = WriteIndexJson({row}, "20250318120500", 7);
  EXPECT_NE(json.find("\"outcome\": \"pan_reactive\", \"proposed\": [], \"warnings\": "
                      "[\"indeterminate_cells\"], \"report\": \"25B%3C1%3E.html\""),
            std::string::npos);
}

TEST(ReportIndex, ReadsItsSettingOfDays) {
  EXPECT_EQ(ReadIndexDays(" 30 "), 30);
  EXPECT_EQ(ReadIndexDays("366"), 366);
  for (const char* bad : {"", "0", "367", "7d", "-1", "1000"}) {
    EXPECT_EQ(ReadIndexDays(bad), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace dorvesta::report
