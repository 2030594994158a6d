#include "analysis/result_sorter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/result_document.h"

namespace dorvesta {
namespace {

// Each sample of a file as its elements below the patient: the tests by
// program, the other elements by name ("Sample 01:[Analysis] 08:[Result]").
std::vector<std::string> Sorted(const std::string& patient_body) {
  const ResultDocumentRead read = ReadResultDocument("<VisionExport><Patient PID=\"P\">" +
                                                     patient_body + "</Patient></VisionExport>");
  EXPECT_EQ(read.kind, ResultDocumentRead::Kind::kRead) << read.problem.message();
  std::vector<std::string> samples;
  for (const ResultSample& sample : read.samples) {
    std::string shown;
    for (const ResultElement& element : SortScreenTestFirst(sample).elements) {
      if (element.depth <= 2) continue;  // the export and the patient
      const std::string* program = element.Attribute("Program");
      shown += (shown.empty() ? "" : " ") +
               (program != nullptr ? program->substr(0, 2) : "[" + element.name + "]");
    }
    samples.push_back(shown);
  }
  return samples;
}

std::string TestBlock(const std::string& program, const std::string& inside = "<Result/>") {
  return "<Test Program=\"" + program + "\">" + inside + "</Test>";
}
std::string Sample(const std::string& inside) {
  return "<Sample SampleID=\"S\">" + inside + "</Sample>";
}

TEST(ResultSorter, PutsTheScreenTestOfEachSampleFirstInThatSample) {
  const std::string screen = TestBlock("08 AbScr 3 cells");
  const std::string abo = TestBlock("01 ABO", "<Analysis/>");
  const std::string panel = TestBlock("21 AbID Panel C", "<Panel/><Result/>");
  struct Case {
    const char* name;
    std::string patient_body;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"already first: the same order",
       Sample(screen + abo),
       {"[Sample] 08 [Result] 01 [Analysis]"}},
      {"third of three",
       Sample(abo + panel + screen),
       {"[Sample] 08 [Result] 01 [Analysis] 21 [Panel] [Result]"}},
      {"no screen test: as read",
       Sample(abo + panel),
       {"[Sample] 01 [Analysis] 21 [Panel] [Result]"}},
      {"only the first screen test moves",
       Sample(abo + TestBlock("08 AbScr first") + TestBlock("08 AbScr second")),
       {"[Sample] 08 [Result] 01 [Analysis] 08 [Result]"}},
      {"a screen test in a wrapper moves with what it holds",
       Sample(abo + "<Group>" + screen + "</Group>"),
       {"[Sample] 08 [Result] 01 [Analysis] [Group]"}},
      {"the screen of the second sample stays in the second sample",
       Sample(abo) + Sample(panel + screen),
       {"[Sample] 01 [Analysis]", "[Sample] 08 [Result] 21 [Panel] [Result]"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Sorted(c.patient_body), c.expected) << c.name;
}

}  // namespace
}  // namespace dorvesta
