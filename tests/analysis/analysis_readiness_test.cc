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

std::string Joined(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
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
       "before its root element is closed"},
      {"a value cut before its quote",
       [](auto& lines) { Replace(lines[12], "URValue=\"20\"", "URValue=\"20"); }, Kind::kRefused,
       "line 14"},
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
        CheckReadyForAnalysis(Joined(lines), /*sort=*/false, CodeTableLookup(codes));
    EXPECT_EQ(readiness.kind, c.kind) << c.name << ": " << readiness.reason;
    EXPECT_THAT(readiness.reason, HasSubstr(c.reason)) << c.name;
    EXPECT_EQ(readiness.samples.empty(), c.kind != Kind::kReady) << c.name;
  }
}

TEST(AnalysisReadiness, ReadsEverySampleAndRefusesTheFileForAnyOne) {
  std::vector<std::string> lines = FixtureLines();
  ASSERT_EQ(lines.size(), 32u);
  // A second patient with one sample of a screen test only.
  const std::vector<std::string> second = {
      " <Patient PID=\"P2\" FamilyName=\"B\">",
      "  <Sample SampleID=\"S2\">",
      "   <Test Program=\"08 AbScr 3 cells\">",
      "    <Panel PanelLot=\"05512\" PanelExpirationDate=\"20251031\" Date=\"1\"/>",
      "    <Result Hole=\"1\" URClassName=\"0.8%Surgiscreen-2\" URValue=\"40\"/>",
      "   </Test>",
      "  </Sample>",
      " </Patient>"};
  lines.insert(lines.end() - 1, second.begin(), second.end());
  const StringGrid codes = Codes();
  const AnalysisReadiness both = CheckReadyForAnalysis(Joined(lines), true, CodeTableLookup(codes));
  ASSERT_EQ(both.kind, Kind::kReady) << both.reason;
  ASSERT_EQ(both.samples.size(), 2u);
  // Each sample's rows are its own: 14 of the first, one of the second.
  EXPECT_EQ(both.samples[0].rows.size(), 14u);
  ASSERT_EQ(both.samples[1].rows.size(), 1u);
  EXPECT_EQ(both.samples[1].temp.Text(kTempCell, 1), "2");
  EXPECT_EQ(both.samples[1].temp.Text(kTempGrade, 1), "4+");
  // Sorted, the first sample's screen rows come first.
  EXPECT_EQ(both.samples[0].temp.Text(kTempProgram, 1), "08 AbScr 3 cells");

  Replace(lines[35], "URValue=\"40\"", "URValue=\"4x\"");
  const AnalysisReadiness refused =
      CheckReadyForAnalysis(Joined(lines), true, CodeTableLookup(codes));
  EXPECT_EQ(refused.kind, Kind::kRefused);
  EXPECT_THAT(refused.reason, HasSubstr("sample 2 of 2 (line 33): line 36"));
  EXPECT_TRUE(refused.samples.empty());
}

}  // namespace
}  // namespace dorvesta
