/*
 * Checks the verdict given on a result file before it is parsed: sound, incomplete or unsound. The
 * tests start from a good fixture, cut it or damage single lines, then send the bytes through the
 * decoder and the checker in that order. A missing end outranks damage inside the file, since a
 * file still being written should be waited for and not refused. The messages are compared too,
 * because they carry the line and character where the problem lies.
 */
#include "analysis/result_file_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "analysis/result_file_text.h"
#include "platform/files/file_system.h"
#include "platform/os/env.h"

namespace dorvesta {
namespace {

using ::testing::HasSubstr;
using Kind = ResultFileCheck::Kind;

std::string ReadFixture() {
  RealFileSystem fs;
  return fs.ReadFile(DORVESTA_SOURCE_DIR "/tests/fixtures/RE20250314094812_0001.tra").value_or("");
}

// The fixture's lines (Windows-1252, CR LF), 1-based as in messages:
//   1 declaration, 2 <VisionExport>, 3 patient, 4 sample, 5-9 grouping test
//   (6 ABO, 7 Rh, 8 Auto), 10-23 panel test (11 lot line, 12-22 cells 1 to
//   11), 24-29 screen test, 30 </Sample>, 31 </Patient>, 32 </VisionExport>.
std::vector<std::string> FixtureLines() {
  // Splitting on CR LF drops the line ends, and Joined puts them back. For a fixture that ends in
  // CR LF the two together return the same bytes, so a case differs from the fixture only by its
  // own damage.
  std::vector<std::string> lines;
  const std::string bytes = ReadFixture();
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = bytes.find("\r\n", at);
    // When no line end is left, the oversized length makes substr take the rest of the bytes.
    lines.push_back(bytes.substr(at, end - at));
    at = end == std::string::npos ? bytes.size() : end + 2;
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// Decoding has to succeed here, so a damaged file must be caught by the checker and not by the
// decoder. After a failed decode the check runs on an empty list, which avoids reading a missing
// value.
ResultFileCheck CheckBytes(std::string_view bytes) {
  const Result<ResultFileText> text = DecodeResultFile(bytes);
  EXPECT_TRUE(text.ok()) << text.status().message();
  return CheckResultFile(text.ok() ? text->lines : TextList());
}

TEST(ResultFileCheck, TakesTheSampleAndTheExampleFiles) {
  // The line numbers in the cases below depend on this layout, so a changed fixture fails here
  // first.
  ASSERT_EQ(FixtureLines().size(), 32u);
  EXPECT_EQ(CheckBytes(ReadFixture()).kind, Kind::kSound);
  RealFileSystem fs;
  const std::string folder = DORVESTA_SOURCE_DIR "/examples/workspace/Results";
  const Result<std::vector<DirEntry>> files = fs.List(folder, "*.tra");
  ASSERT_TRUE(files.ok());
  // Without this an empty folder would let the loop pass without checking a file.
  ASSERT_FALSE(files->empty());
  for (const DirEntry& file : *files) {
    const ResultFileCheck check = CheckBytes(*fs.ReadFile(folder + "/" + file.name));
    EXPECT_EQ(check.kind, Kind::kSound) << file.name << ": " << check.problem.message();
  }
}

TEST(ResultFileCheck, AFileCutAnywhereIsIncomplete) {
  const std::string whole = ReadFixture();
  const std::string last_line = "</VisionExport>\r\n";
  ASSERT_TRUE(whole.ends_with(last_line));
  const std::size_t cuts[] = {
      0,                                // nothing written yet
      10,                               // inside the declaration
      whole.find("\r\n") + 2,           // the declaration only
      whole.find("<VisionExport") + 5,  // inside the first element line
      whole.find("URValue=\"20") + 10,  // inside a value
      whole.find("</Sample>"),          // at the end of the first sample
      whole.size() - last_line.size(),  // all but the last line
      whole.size() - 3,                 // inside the last line
  };
  for (const std::size_t cut : cuts) {
    const ResultFileCheck check = CheckBytes(whole.substr(0, cut));
    EXPECT_EQ(check.kind, Kind::kIncomplete) << "cut at " << cut;
    // An incomplete file carries the same status code as an unsound one, so callers have to tell
    // them apart by kind.
    EXPECT_EQ(check.problem.code(), StatusCode::kCorrupt) << "cut at " << cut;
  }
  // Dropping 3 bytes removes the closing bracket and CR LF, which leaves \"</VisionExport\" as the
  // last line.
  EXPECT_THAT(CheckBytes(whole.substr(0, whole.size() - 3)).problem.message(),
              HasSubstr("not </VisionExport>"));
  // Blank lines after the last element, or no line end after it, are complete.
  EXPECT_EQ(CheckBytes(whole + "\r\n  \r\n").kind, Kind::kSound);
  // Dropping 2 bytes removes just the CR LF; the last element is whole, so the file counts as
  // complete.
  EXPECT_EQ(CheckBytes(whole.substr(0, whole.size() - 2)).kind, Kind::kSound);
  // A file padded with zero bytes is still being written.
  EXPECT_EQ(CheckBytes(whole + std::string(512, '\0')).kind, Kind::kIncomplete);
  // A file of nothing but zero bytes is also waited for, although a zero byte inside a complete
  // file makes it unsound.
  EXPECT_EQ(CheckBytes(std::string(512, '\0')).kind, Kind::kIncomplete);
}

TEST(ResultFileCheck, RefusesWhatTheParserWouldMisread) {
  struct Case {
    std::string name;
    std::function<void(std::vector<std::string>&)> damage;
    std::string message_part;  // empty: the file stays sound
  };
  // Line numbers are 1-based as in the messages, hence the minus 1 in these three helpers. They
  // capture by value because the returned function runs later, in the loop.
  const auto replace = [](int line, std::string text) {
    return [=](std::vector<std::string>& lines) { lines[line - 1] = text; };
  };
  const auto edit = [](int line, std::string from, std::string to) {
    return [=](std::vector<std::string>& lines) {
      std::string& text = lines[line - 1];
      // The text to replace must be on that line: otherwise find returns npos and replace throws,
      // so a case cannot pass without having done its damage.
      text.replace(text.find(from), from.size(), to);
    };
  };
  const auto remove = [](int line) {
    return [=](std::vector<std::string>& lines) { lines.erase(lines.begin() + line - 1); };
  };
  const std::string name_100(100, 'N');
  const Case cases[] = {
      {"reaction value cut", edit(13, "URValue=\"20\"/>", "URValue=\"1"),
       "line 13: the value after URValue=\" has no closing quote on its line (\"1\")"},
      {"patient line cut in its identifier", replace(3, " <Patient PID=\"P77"),
       "line 3: the value after Patient PID=\" has no closing quote on its line (\"P77\")"},
      {"NUL line", replace(14, std::string(40, '\0')),
       "line 14, character 1: the control character \"\\x00\" (\"\\x00\\x00"},
      {"NUL inside a value", edit(15, "URValue=\"0", std::string("URValue=\"\0", 10)),
       "line 15, character"},
      {"TAB between attributes", edit(16, "Result Hole", "Result\tHole"), "line 16, character 12"},
      {"C1 control", edit(3, "MARTIN", "MAR\x81TIN"),
       "line 3, character 41: the control character \"\\x81\" (\"...234\" "
       "FamilyName=\"MAR\\x81TIN\" FirstName=\"CLA...\")"},
      {"patient line missing", remove(3), "no patient line (Patient PID=\")"},
      {"sample line missing", remove(4), "no sample line (SampleID=\")"},
      {"patient line after the first sample",
       [](std::vector<std::string>& lines) { std::swap(lines[2], lines[29]); }, "no patient line"},
      {"family name too long", edit(3, "MARTIN", name_100 + "N"),
       "line 3: the value after FamilyName=\" is longer than 100 characters"},
      {"family name at the bound", edit(3, "MARTIN", name_100), ""},
      {"lot line without its date", edit(11, " Date=", " Dated="), "line 11: the lot line has no"},
      {"lot line without its expiry", edit(11, "PanelExpirationDate", "Expiry"),
       "PanelExpirationDate=\""},
      {"grouping line without its result", edit(6, "AnalysisResult", "Result"),
       "line 6: the grouping line"},
      {"control-test line in another shape", edit(8, "\" AnalysisResult", "\"  AnalysisResult"),
       "line 8: the control-test line"},
      {"result line without its value", edit(17, "URValue", "Value"),
       "line 17: the result line has no URValue=\""},
      {"damage after the first sample is not read",
       [](std::vector<std::string>& lines) {
         // The second sample goes in before </Patient>, so the file still ends properly. Its zero
         // bytes and unclosed value are tolerated because the check of the contents stops at the
         // first </Sample>.
         lines.insert(lines.end() - 2, {"  <Sample SampleID=\"S2\">",
                                        std::string(8, '\0') + "URValue=\"1", "  </Sample>"});
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines = FixtureLines();
    c.damage(lines);
    const ResultFileCheck check = CheckBytes(Joined(lines));
    if (c.message_part.empty()) {
      EXPECT_EQ(check.kind, Kind::kSound) << check.problem.message();
      continue;
    }
    EXPECT_EQ(check.kind, Kind::kUnsound);
    EXPECT_EQ(check.problem.code(), StatusCode::kCorrupt);
    EXPECT_THAT(check.problem.message(), HasSubstr(c.message_part));
  }
}

TEST(ResultFileCheck, ANulBlockIsUnsoundOnceTheFileIsComplete) {
  const std::string whole = ReadFixture();
  // 256 zero bytes over the panel results: lines run together.
  std::string damaged = whole;
  damaged.replace(whole.find("<Result Hole=\"3\" URClassName=\"Panel C cell 3\""), 256,
                  std::string(256, '\0'));
  const ResultFileCheck check = CheckBytes(damaged);
  EXPECT_EQ(check.kind, Kind::kUnsound);
  EXPECT_THAT(check.problem.message(),
              HasSubstr("line 14, character 5: the control character \"\\x00\""));
  // Until the file is complete it only waits.
  EXPECT_EQ(CheckBytes(damaged.substr(0, damaged.size() - 20)).kind, Kind::kIncomplete);
}

}  // namespace
}  // namespace dorvesta
