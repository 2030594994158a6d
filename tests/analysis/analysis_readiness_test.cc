/*
 * Checks how CheckReadyForAnalysis() judges a result file by its content: ready, incomplete, or
 * refused with a reason. Both tests start from the lines of one fixture, change them in memory,
 * and pass them on with the small code table from Codes(). The changes address lines by index, so
 * editing the fixture's layout means adjusting the indexes here.
 */
#include "analysis/analysis_readiness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "analysis/result_file_text.h"
#include "core/code_table_lookup.h"
#include "platform/files/file_system.h"
#include "platform/os/env.h"

namespace dorvesta {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using Kind = AnalysisReadiness::Kind;

// The fixture's lines: 1 declaration, 2 <VisionExport>, 3 patient, 4 sample,
// 5-9 grouping test, 10-23 panel test, 24-29 screen test, 30 </Sample>,
// 31 </Patient>, 32 </VisionExport>.
std::vector<std::string> FixtureLines() {
  RealFileSystem fs;
  const std::string bytes =
      fs.ReadFile(DORVESTA_SOURCE_DIR "/tests/fixtures/RE20250314094812_0001.tra").value_or("");
  const Result<ResultFileText> text = DecodeResultFile(bytes);
  // EXPECT is used because ASSERT needs a void function; on failure the empty list makes the
  // callers' check for 32 lines stop the test.
  EXPECT_TRUE(text.ok()) << text.status().message();
  return text.ok() ? text->lines.lines() : std::vector<std::string>();
}

// Row 0, the heading row, stays unset since LookupTestProgram() starts at row 1. By its rule the
// numbers 1 and 3 stand for columns 33 and 35.
StringGrid Codes() {
  StringGrid grid(10, 3);
  const std::vector<std::vector<std::string>> rows = {{"08 AbScr 3 cells", "8SS", "1"},
                                                      {"21 AbID Panel C", "RC", "3"}};
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 3; ++c) grid.SetText(c, r + 1, rows[r][c]);
  }
  return grid;
}

// Only the first occurrence changes. A failed assertion leaves just this function, so the calling
// test goes on but is marked failed.
void Replace(std::string& line, const std::string& from, const std::string& to) {
  const std::size_t at = line.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  line.replace(at, from.size(), to);
}

TEST(AnalysisReadiness, DecidesFromTheFilesContent) {
  struct Case {
    const char* name;
    std::function<void(std::vector<std::string>&)> change;
    Kind kind;
    const char* reason;  // part of it
  };
  const Case cases[] = {
      {"a whole file", [](auto&) {}, Kind::kReady, ""},
      {"its last line not yet written", [](auto& lines) { lines.pop_back(); }, Kind::kIncomplete,
       "VisionExport"},
      {"a value cut before its quote",
       [](auto& lines) { Replace(lines[12], "URValue=\"20\"", "URValue=\"20"); }, Kind::kRefused,
       "line 13"},
      {"a sample identifier that names a device",
       [](auto& lines) { Replace(lines[3], "25B0012345", "CON"); }, Kind::kRefused,
       "sample identifier"},
      {"a reaction that is not a number",
       [](auto& lines) { Replace(lines[12], "URValue=\"20\"", "URValue=\"2x\""); }, Kind::kRefused,
       "2x"},
      {"no panel or screen test",
       [](auto& lines) { lines.erase(lines.begin() + 9, lines.begin() + 29); }, Kind::kRefused,
       "no panel reaction to place"},
  };
  const StringGrid codes = Codes();
  for (const Case& c : cases) {
    std::vector<std::string> lines = FixtureLines();
    ASSERT_EQ(lines.size(), 32u);
    c.change(lines);
    const AnalysisReadiness readiness =
        CheckReadyForAnalysis(TextList(lines), /*sort=*/false, CodeTableLookup(codes));
    EXPECT_EQ(readiness.kind, c.kind) << c.name << ": " << readiness.reason;
    EXPECT_THAT(readiness.reason, HasSubstr(c.reason)) << c.name;
    // A file that is not ready must yield no rows, and a ready one at least one.
    EXPECT_EQ(readiness.rows.empty(), c.kind != Kind::kReady) << c.name;
  }
}

TEST(AnalysisReadiness, ChecksTheLinesAsTheSorterLeavesThem) {
  // The screen test moved before the panel test: a value cut in the screen
  // is then met on another line than in the file.
  std::vector<std::string> lines = FixtureLines();
  ASSERT_EQ(lines.size(), 32u);
  Replace(lines[25], "URValue=\"", "URValue=\"0");
  const std::string last_quote = "\"/>";
  Replace(lines[25], last_quote, "/>");
  const StringGrid codes = Codes();
  const AnalysisReadiness as_read =
      CheckReadyForAnalysis(TextList(lines), false, CodeTableLookup(codes));
  const AnalysisReadiness sorted =
      CheckReadyForAnalysis(TextList(lines), true, CodeTableLookup(codes));
  EXPECT_EQ(as_read.kind, Kind::kRefused);
  EXPECT_EQ(sorted.kind, Kind::kRefused);
  EXPECT_THAT(as_read.reason, HasSubstr("line 26"));
  EXPECT_THAT(sorted.reason, Not(HasSubstr("line 26")));
}

}  // namespace
}  // namespace dorvesta
