// The exclusion (candidate list and grid marks) and the report's rule-out
// audit agree, antigen by antigen and cell by cell, on every sample of the
// example workspace's result files, under each profile, as tested and as if
// tested with papain or with a row left untested.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "identification/exclusion.h"
#include "identification/report_audit.h"
#include "panel/panel_layout.h"
#include "panel/panel_loader.h"
#include "platform/os/env.h"
#include "platform/text/codepage.h"
#include "testing/result_file_writer.h"
#include "tests/analysis/example_result_files.h"

namespace dorvesta::report {
namespace {

std::string ReadSource(const std::string& path) {
  RealFileSystem fs;
  const Result<std::string> bytes = fs.ReadFile(std::string(DORVESTA_SOURCE_DIR) + "/" + path);
  EXPECT_TRUE(bytes.ok()) << path;
  return bytes.value_or("");
}

// The code table's headings and each program's result column.
struct CodeTable {
  StringGrid headings{10, 1};
  std::map<std::string, int> column_of;
};

CodeTable ReadCodeTable() {
  CodeTable table;
  std::istringstream lines(ReadSource("examples/sources/code-programme.csv"));
  std::string line;
  for (bool first = true; std::getline(lines, line); first = false) {
    std::vector<std::string> fields;
    std::istringstream parts(line);
    for (std::string field; std::getline(parts, field, ';');) fields.push_back(field);
    if (first) {
      for (int n = 1; n <= 7; ++n) table.headings.SetText(2 + n, 0, fields.at(2 + n));
    } else {
      table.column_of[fields.at(0)] = std::stoi(fields.at(2));
    }
  }
  return table;
}

struct Sample {
  std::string name;  // "RE..._0005 test 2"
  StringGrid grid;
};

// Every test of every example result file that names its panel, as the
// loader lays out the grid, with the reactions in `column` (0: the test's own).
std::vector<Sample> ExampleSamples(const CodeTable& codes, int column) {
  std::vector<Sample> samples;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(DORVESTA_SOURCE_DIR) +
                                                               "/examples/sources/results")) {
    files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const std::filesystem::path& file : files) {
    const Result<ResultFileDescription> description = ParseResultFileDescription(
        ReadSource("examples/sources/results/" + file.filename().string()));
    EXPECT_TRUE(description.ok()) << file;
    if (!description.ok()) continue;
    int number = 0;
    for (const ResultTestDescription& test : description->tests) {
      ++number;
      if (!test.from_antibodies) continue;
      const Result<PanelDocument> document = ExamplePanelDocument(test.panel);
      EXPECT_TRUE(document.ok()) << test.panel;
      StringGrid grid = MakePanelGrid();
      PanelLoad load;
      EXPECT_TRUE(LoadPanelGrid(DecodeFileText(ReadSource("examples/workspace/GridSource/" +
                                                          test.panel + ".xml")),
                                codes.headings, grid, load)
                      .ok());
      const Result<std::vector<std::string>> values = ComputeReactions(*document, test.antibodies);
      EXPECT_TRUE(values.ok());
      const int result_column = column > 0 ? column : codes.column_of.at(test.program);
      for (std::size_t i = 0; i < values->size(); ++i) {
        const std::string& value = (*values)[i];
        grid.SetText(panel::ResultColumn(result_column), panel::DonorRow(static_cast<int>(i) + 1),
                     value == "0" ? "0" : value.substr(0, 1) + "+");
      }
      samples.push_back({file.stem().string() + " test " + std::to_string(number), grid});
    }
  }
  return samples;
}

void ExpectAgreement(const StringGrid& tested, const RuleOutPolicy& policy) {
  StringGrid grid = tested;
  const EvidencePanel panel = SnapshotPanel(tested, "RE.tra", "LOT", "PANEL C");
  std::string chain(kFullAntigenList);
  ExcludeAntibodies(grid, chain, policy);
  const std::vector<AuditEntry> audit = AuditRuleOuts({panel}, chain, policy);
  for (const AuditEntry& entry : audit) {
    SCOPED_TRACE(std::string(AntigenName(entry.antigen)));
    const int col = panel::AntigenColumn(entry.antigen);
    // The list and the audit: excluded exactly by the cells the audit lists.
    EXPECT_FALSE(entry.carried);
    EXPECT_TRUE(entry.would_exclude.empty());
    EXPECT_EQ(entry.excluded, !entry.by.empty());
    EXPECT_EQ(entry.excluded, entry.rule != RuleUsed::kNone);
    // The marks: red for the first excluding cell only, the heading red or
    // orange as the audit explains it.
    for (const Occurrence& cell : panel.cells) {
      const bool first = entry.excluded && entry.antigen != 0 && entry.by.front().cell == cell.cell;
      EXPECT_EQ(grid.At(col, panel::DonorRow(cell.cell)).background == kRed, first)
          << "cell " << cell.cell;
    }
    const bool treated = std::any_of(entry.set_aside.begin(), entry.set_aside.end(),
                                     [](const Excluder& cell) { return !cell.untested; });
    const std::optional<Rgb> heading = grid.At(col, panel::kColumnHeadingRow).background;
    EXPECT_EQ(entry.unaccepted, !entry.excluded && (!entry.short_of.empty() || treated));
    if (entry.excluded) {
      EXPECT_EQ(heading, kRed);
    } else if (entry.unaccepted) {
      EXPECT_EQ(heading, kWebDarkOrange);
    } else {
      EXPECT_FALSE(heading.has_value());
    }
  }
}

TEST(RuleOutAgreement, ExclusionAndAuditAgreeOnEveryExampleSample) {
  const CodeTable codes = ReadCodeTable();
  const int enzyme_column = codes.column_of.at("24 AbID Papain Panel C");
  std::vector<Sample> samples = ExampleSamples(codes, 0);
  ASSERT_GE(samples.size(), 7u);
  for (Sample& papain : ExampleSamples(codes, enzyme_column)) {
    papain.name += " with papain";
    samples.push_back(std::move(papain));
  }
  for (Sample untested : ExampleSamples(codes, 0)) {
    for (int col = panel::kFirstResultColumn; col <= panel::kLastResultColumn; ++col) {
      untested.grid.SetText(col, panel::DonorRow(2), "");
    }
    untested.name += " with cell 2 untested";
    samples.push_back(std::move(untested));
  }
  for (const std::string_view profile : kPolicyProfiles) {
    RuleOutPolicy policy = *ProfilePolicy(profile);
    policy.program_kinds = {{codes.headings.Text(2 + enzyme_column, 0), ProgramKind::kEnzyme}};
    for (const Sample& sample : samples) {
      SCOPED_TRACE(sample.name + ", " + std::string(profile));
      ExpectAgreement(sample.grid, policy);
    }
  }
}

}  // namespace
}  // namespace dorvesta::report
