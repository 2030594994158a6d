#include "analysis/result_file_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "analysis/result_document.h"
#include "platform/files/file_system.h"
#include "platform/os/env.h"

namespace dorvesta {
namespace {

using ::testing::HasSubstr;

// What the intake decides from the text of a file: read, then each sample
// checked.
struct Check {
  enum class Kind { kSound, kIncomplete, kUnsound } kind = Kind::kSound;
  Status problem;
};
using Kind = Check::Kind;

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

Check CheckBytes(std::string_view bytes) {
  const ResultDocumentRead read = ReadResultDocument(bytes);
  switch (read.kind) {
    case ResultDocumentRead::Kind::kIncomplete:
      return {Kind::kIncomplete, read.problem};
    case ResultDocumentRead::Kind::kRefused:
      return {Kind::kUnsound, read.problem};
    case ResultDocumentRead::Kind::kRead:
      break;
  }
  for (const ResultSample& sample : read.samples) {
    if (Status sound = CheckResultSample(sample); !sound.ok()) return {Kind::kUnsound, sound};
  }
  return {};
}

TEST(ResultFileCheck, TakesTheSampleAndTheExampleFiles) {
  ASSERT_EQ(FixtureLines().size(), 32u);
  EXPECT_EQ(CheckBytes(ReadFixture()).kind, Kind::kSound);
  RealFileSystem fs;
  const std::string folder = DORVESTA_SOURCE_DIR "/examples/workspace/Results";
  const Result<std::vector<DirEntry>> files = fs.List(folder, "*.tra");
  ASSERT_TRUE(files.ok());
  ASSERT_FALSE(files->empty());
  for (const DirEntry& file : *files) {
    const Check check = CheckBytes(*fs.ReadFile(folder + "/" + file.name));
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
    const Check check = CheckBytes(whole.substr(0, cut));
    EXPECT_EQ(check.kind, Kind::kIncomplete) << "cut at " << cut;
    EXPECT_EQ(check.problem.code(), StatusCode::kCorrupt) << "cut at " << cut;
  }
  EXPECT_THAT(CheckBytes(whole.substr(0, whole.size() - 3)).problem.message(),
              HasSubstr("before its root element is closed"));
  // Blank lines after the last element, or no line end after it, are complete.
  EXPECT_EQ(CheckBytes(whole + "\r\n  \r\n").kind, Kind::kSound);
  EXPECT_EQ(CheckBytes(whole.substr(0, whole.size() - 2)).kind, Kind::kSound);
  // A file padded with zero bytes is still being written.
  EXPECT_EQ(CheckBytes(whole + std::string(512, '\0')).kind, Kind::kIncomplete);
  EXPECT_EQ(CheckBytes(std::string(512, '\0')).kind, Kind::kIncomplete);
}

TEST(ResultFileCheck, RefusesWhatTheParserWouldMisread) {
  struct Case {
    std::string name;
    std::function<void(std::vector<std::string>&)> damage;
    std::string message_part;  // empty: the file stays sound
  };
  const auto replace = [](int line, std::string text) {
    return [=](std::vector<std::string>& lines) { lines[line - 1] = text; };
  };
  const auto edit = [](int line, std::string from, std::string to) {
    return [=](std::vector<std::string>& lines) {
      std::string& text = lines[line - 1];
      text.replace(text.find(from), from.size(), to);
    };
  };
  const auto remove = [](int line) {
    return [=](std::vector<std::string>& lines) { lines.erase(lines.begin() + line - 1); };
  };
  const std::string name_100(100, 'N');
  const Case cases[] = {
      {"reaction value cut", edit(13, "URValue=\"20\"/>", "URValue=\"1"),
       "line 14, column 19: not well-formed XML: a start tag that is not closed"},
      {"patient line cut in its identifier", replace(3, " <Patient PID=\"P77"),
       "line 4, column 21: not well-formed XML"},
      {"mismatched end tag", edit(23, "</Test>", "</Tests>"),
       "line 23, column 6: not well-formed XML: an end tag that does not match"},
      {"NUL line", replace(14, std::string(40, '\0')),
       "line 14, column 1: not well-formed XML: the character \"\\x00\" is not allowed"},
      {"NUL inside a value", edit(15, "URValue=\"0", std::string("URValue=\"\0", 10)),
       "line 15, column"},
      {"an attribute given twice", edit(15, "URValue=\"0\"", "URValue=\"0\" URValue=\"30\""),
       "line 15, column 6: not well-formed XML: the attribute URValue of <Result> is given twice"},
      {"an entity that is not declared", edit(3, "MARTIN", "MAR&nbsp;TIN"),
       "line 3, column 41: not well-formed XML: the entity \"&nbsp;\" is not declared"},
      {"a reference to NUL", edit(15, "URValue=\"0", "URValue=\"&#0;"), "line 15, column"},
      {"a document type declaration", edit(2, "<VisionExport", "<!DOCTYPE v><VisionExport"),
       "a document type declaration"},
      {"TAB between attributes", edit(16, "Result Hole", "Result\tHole"), ""},
      {"TAB inside a value", edit(17, "URValue=\"0", "URValue=\"\t0"),
       "line 17: the value of URValue of <Result> holds a control character (\"\\x090\")"},
      {"a line break inside a value", edit(3, "MARTIN", "MAR\r\nTIN"),
       "line 3: the value of FamilyName of <Patient> holds a control character"},
      {"a tab by character reference", edit(17, "URValue=\"0", "URValue=\"&#9;0"),
       "line 17: the value of URValue"},
      {"C1 control", edit(3, "MARTIN", "MAR\x81TIN"),
       "line 3: the value of FamilyName of <Patient> holds a control character "
       "(\"MAR\\x81TIN\")"},
      {"patient without identifier", edit(3, "PID=\"P7701234\" ", ""),
       "the sample of line 4 has no patient (<Patient PID=...> around it)"},
      {"sample without identifier", edit(4, "SampleID=\"25B0012345\" ", ""),
       "the sample of line 4 has no SampleID"},
      {"family name too long", edit(3, "MARTIN", name_100 + "N"),
       "line 3: the value of FamilyName of <Patient> is longer than 100 characters"},
      {"family name at the bound", edit(3, "MARTIN", name_100), ""},
      {"lot without its date", edit(11, " Date=", " Dated="), "line 11: <Panel> has no Date"},
      {"lot without its expiry", edit(11, "PanelExpirationDate", "Expiry"),
       "line 11: <Panel> has no PanelExpirationDate"},
      {"grouping result missing", edit(6, "AnalysisResult", "Result"),
       "line 6: <Analysis> has no AnalysisResult"},
      {"control test with two blanks before its result",
       edit(8, "\" AnalysisResult", "\"  AnalysisResult"), ""},
      {"result without its value", edit(17, "URValue", "Value"),
       "line 17: <Result> has no URValue"},
      {"damage in a second sample",
       [](std::vector<std::string>& lines) {
         lines.insert(
             lines.end() - 2,
             {"  <Sample SampleID=\"S2\">",
              "<Result Hole=\"1\" URClassName=\"Panel C cell 1\" Value=\"1\"/>", "  </Sample>"});
       },
       "line 32: <Result> has no URValue"},
      {"a sample inside a sample", edit(5, "<Test", "<Sample SampleID=\"INNER\"/><Test"),
       "line 5: a <Sample> inside the <Sample> of line 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines = FixtureLines();
    c.damage(lines);
    const Check check = CheckBytes(Joined(lines));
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
  const Check check = CheckBytes(damaged);
  EXPECT_EQ(check.kind, Kind::kUnsound);
  EXPECT_THAT(check.problem.message(),
              HasSubstr("line 14, column 5: not well-formed XML: the character \"\\x00\""));
  // Until the file is complete it only waits.
  EXPECT_EQ(CheckBytes(damaged.substr(0, damaged.size() - 20)).kind, Kind::kIncomplete);
}

TEST(ResultFileCheck, ABareAmpersandIsALiteralOne) {
  std::string bytes = ReadFixture();
  bytes.replace(bytes.find("MARTIN"), 6, "ROY & FILS &amp; CO &AMP");
  const ResultDocumentRead read = ReadResultDocument(bytes);
  ASSERT_EQ(read.samples.size(), 1u) << read.problem.message();
  EXPECT_EQ(*read.samples[0].elements[1].Attribute("FamilyName"), "ROY & FILS & CO &AMP");
}

}  // namespace
}  // namespace dorvesta
