#include "testing/result_file_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/result_document.h"
#include "analysis/result_parser.h"
#include "analysis/result_sorter.h"
#include "core/code_table_lookup.h"
#include "platform/files/file_system.h"
#include "platform/os/env.h"
#include "reference/code_table.h"
#include "tests/analysis/example_result_files.h"

namespace dorvesta {
namespace {

using Values = std::vector<std::string>;

const std::string kExamples = std::string(DORVESTA_SOURCE_DIR) + "/examples/";

TEST(ResultFileWriter, WritesAFileTheSorterAndTheParserRead) {
  // The analyser lists the panel before the screen here.
  const std::string file = ExampleResultFile(R"(
patient: P7700001
family: LEFÈVRE
first: HÉLÈNE
birth: 19580622
sample: 25B0000001
abo: A
rh: POS
kell: NEG
pheno: CcEe
auto: NEG
test: 21 AbID Panel C
class: Panel C
lot: 07310
expiry: 20251130
date: 20250317100900
values: 0 20 0 0 05 0 0 20 0 0 15
test: 08 AbScr 3 cells
class: 0.8% Surgiscreen
lot: 05512
expiry: 20251031
date: 20250317084200
values: 0 30 0
)");
  EXPECT_NE(file.find("FamilyName=\"LEF\xC8VRE\""), std::string::npos);  // Windows-1252
  EXPECT_NE(file.find("URValue=\"15\"/>\r\n   </Test>\r\n"), std::string::npos);

  RealFileSystem fs;
  const Result<StringGrid> codes = LoadCodeTable(fs, kExamples + "workspace/Code programme.xls");
  ASSERT_TRUE(codes.ok()) << codes.status().message();
  const ResultDocumentRead read = ReadResultDocument(file);
  ASSERT_EQ(read.samples.size(), 1u) << read.problem.message();
  const ResultSample sorted = SortScreenTestFirst(read.samples[0]);
  ASSERT_EQ(sorted.elements[3].name, "Test");
  EXPECT_EQ(*sorted.elements[3].Attribute("Program"), "08 AbScr 3 cells");

  ResultFileData data;
  StringGrid temp;
  ASSERT_TRUE(ParseResultSample(sorted, CodeTableLookup(*codes), data, temp).ok());
  EXPECT_EQ(data.PID, "P7700001");
  EXPECT_EQ(data.NP, "LEFÈVRE");
  EXPECT_EQ(data.PP, "HÉLÈNE");
  EXPECT_EQ(data.BD, "19580622");
  EXPECT_EQ(data.OID, "25B0000001");
  EXPECT_EQ(data.ABO + " " + data.RH + " " + data.KELL + " " + data.PHENO, "A + Kell: NEG CcEe");
  EXPECT_EQ(data.Autotest, "NEG");

  // Screen cells first (after sorting), then the panel cells.
  ASSERT_EQ(temp.RowCount(), 15);
  struct Row {
    int row;
    std::string cell, hole, grade, column, document;
  };
  const Row rows[] = {{1, "1", "1", "0", "33", "8SS5512"}, {2, "2", "2", "3+", "33", "8SS5512"},
                      {4, "1", "1", "0", "34", "RC7310"},  {8, "5", "5", "0.5", "34", "RC7310"},
                      {10, "7", "1", "0", "34", "RC7310"}, {14, "11", "5", "?", "34", "RC7310"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.row);
    EXPECT_EQ(temp.Text(kTempCell, r.row), r.cell);
    EXPECT_EQ(temp.Text(kTempHole, r.row), r.hole);
    EXPECT_EQ(temp.Text(kTempGrade, r.row), r.grade);
    EXPECT_EQ(temp.Text(kTempResultColumn, r.row), r.column);
    EXPECT_EQ(temp.Text(kTempDocument, r.row), r.document);
  }
}

TEST(ResultFileWriter, ComputesReactionsFromTheAntigram) {
  struct Case {
    const char* kit;
    std::vector<std::string> antibodies;
    Values values;
  };
  // Each list has one value per cell, 11 for RC7310 and 3 for 8SS5512. A homozygous cell gives 30,
  // a heterozygous one 20 and a cell without the antigen 0.
  const Case cases[] = {
      // Every K+ cell of the panel is K+k+: heterozygous.
      {"RC7310", {"K"}, {"0", "20", "0", "0", "20", "0", "0", "20", "0", "0", "20"}},
      // Cell 3 is E+e0 (homozygous), cell 5 E+e+.
      {"RC7310", {"E"}, {"0", "0", "30", "0", "20", "0", "0", "0", "0", "0", "0"}},
      // D has no antithetical partner.
      {"RC7310", {"D"}, {"30", "30", "30", "0", "0", "0", "0", "0", "0", "30", "30"}},
      {"RC7310", {}, Values(11, "0")},
      // The stronger reaction of two antibodies wins.
      {"8SS5512", {"K", "E"}, {"0", "30", "0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kit + ::testing::PrintToString(c.antibodies));
    const Result<PanelDocument> panel = ExamplePanelDocument(c.kit);
    ASSERT_TRUE(panel.ok()) << panel.status().message();
    const Result<Values> values = ComputeReactions(*panel, c.antibodies);
    ASSERT_TRUE(values.ok()) << values.status().message();
    EXPECT_EQ(*values, c.values);
  }
  // The panel is dereferenced unchecked here. The ASSERT in the loop has already ended the test if
  // RC7310 could not be read.
  const Result<Values> unknown = ComputeReactions(*ExamplePanelDocument("RC7310"), {"Kx"});
  EXPECT_EQ(unknown.status().code(), StatusCode::kInvalid);
}

TEST(ResultFileDescription, RefusesWhatItCannotWrite) {
  struct Case {
    const char* name;
    const char* description;
    const char* message_part;
  };
  const Case cases[] = {
      {"unknown key", "sample: 1\nsexe: F\n", "line 2"},
      {"test key before the first test", "# lot\nlot: 05512\n", "line 2"},
      {"line without a key", "sample 25B1\n", "line 1"},
      {"values and antibodies", "test: 08 AbScr\nvalues: 0 0 0\nantibodies: K\npanel: 8SS5512\n",
       "08 AbScr"},
      {"antibodies without panel", "test: 08 AbScr\nantibodies: K\n", "08 AbScr"},
      {"neither", "test: 08 AbScr\nlot: 05512\n", "08 AbScr"},
  };
  for (const Case& c : cases) {
    const Result<ResultFileDescription> parsed = ParseResultFileDescription(c.description);
    EXPECT_EQ(parsed.status().code(), StatusCode::kInvalid) << c.name;
    EXPECT_NE(parsed.status().message().find(c.message_part), std::string::npos)
        << c.name << ": " << parsed.status().message();
  }
}

TEST(ResultFileWriter, ExampleResultFilesAreWrittenFromTheirDescriptions) {
  RealFileSystem fs;
  const Result<std::vector<DirEntry>> descriptions =
      fs.List(kExamples + "sources/results", "*.txt");
  ASSERT_TRUE(descriptions.ok());
  // Without this, an empty folder would let the loop pass with nothing compared.
  ASSERT_FALSE(descriptions->empty());
  for (const DirEntry& entry : *descriptions) {
    SCOPED_TRACE(entry.name);
    // Drops the four characters of ".txt", which the pattern given to List ensures are there.
    const std::string stem = entry.name.substr(0, entry.name.size() - 4);
    const Result<std::string> description =
        fs.ReadFile(kExamples + "sources/results/" + entry.name);
    const Result<std::string> stored =
        fs.ReadFile(kExamples + "workspace/Results/" + stem + ".tra");
    ASSERT_TRUE(description.ok() && stored.ok());
    // The comparison is byte for byte, so a change to the writer's layout or to a description
    // needs the stored .tra file made again.
    EXPECT_EQ(ExampleResultFile(*description), *stored);
  }
}

}  // namespace
}  // namespace dorvesta
