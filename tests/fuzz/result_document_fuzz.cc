// Fuzz target whose input is a result document as the reader builds it:
// the fuzzer's bytes choose elements (the ones the analysis reads, and
// others), their depth, attributes and values, mostly from the words the
// analysis knows. Each sample goes through the check, the sorter, the parser
// and the choice of placeable rows; and the document, written out as XML,
// must read back as the same samples. Random bytes seldom make a
// well-formed file, so this reaches the parser's paths that the byte-level
// target does not. Built and run as tests/fuzz/CMakeLists.txt says;
// crashing inputs become fixtures of tests/analysis/.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/placement.h"
#include "analysis/result_document.h"
#include "analysis/result_file_check.h"
#include "analysis/result_parser.h"
#include "analysis/result_sorter.h"
#include "core/code_table_lookup.h"

namespace dorvesta {
namespace {

constexpr std::array<std::string_view, 8> kNames = {"Patient", "Sample", "Test", "Analysis",
                                                    "Panel",   "Result", "Note", "Sample"};
constexpr std::array<std::string_view, 18> kAttributes = {"PID",
                                                          "FamilyName",
                                                          "FirstName",
                                                          "BirthDate",
                                                          "SampleID",
                                                          "Program",
                                                          "PanelClass",
                                                          "AnalysisName",
                                                          "AnalysisResult",
                                                          "PanelLot",
                                                          "PanelExpirationDate",
                                                          "Date",
                                                          "Hole",
                                                          "URClassName",
                                                          "URValue",
                                                          "RawURValue",
                                                          "ParentSampleID",
                                                          "BirthFamilyName"};
constexpr std::array<std::string_view, 24> kValues = {"08 AbScr 3 cells",
                                                      "21 AbID Panel C",
                                                      "05512",
                                                      "07310",
                                                      "0123",
                                                      "0.8%Surgiscreen-1",
                                                      "0.8%Surgiscreen-3",
                                                      "Panel C cell 7",
                                                      "Panel C cell 14",
                                                      "Panel 9",
                                                      "0",
                                                      "05",
                                                      "30",
                                                      "4+",
                                                      "",
                                                      "Auto",
                                                      "ABO",
                                                      "Rh",
                                                      "POS",
                                                      "NEG",
                                                      "25B0012433",
                                                      "O'NEIL & FILS",
                                                      "M\xC3\x9CLLER",
                                                      "20250318091800"};

std::string Escaped(std::string_view value) {
  std::string out;
  for (const char ch : value) {
    switch (ch) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += ch;
    }
  }
  return out;
}

// Printable ASCII only: the file is written as UTF-8.
std::string FreeValue(FuzzedDataProvider& input) {
  std::string value = input.ConsumeRandomLengthString(12);
  for (char& ch : value) ch = static_cast<char>(0x20 + static_cast<unsigned char>(ch) % 0x5F);
  return value;
}

struct Built {
  std::string text;                     // the XML document
  std::vector<ResultElement> elements;  // every element below the root, in order
};

// Elements from the input, each at most one level deeper than the one before.
Built Build(FuzzedDataProvider& input) {
  Built built;
  std::vector<std::string> open;  // names of the open elements
  built.text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VisionExport>\n";
  open.push_back("VisionExport");
  while (input.remaining_bytes() > 0 && built.elements.size() < 200) {
    const int depth = input.ConsumeIntegralInRange<int>(2, static_cast<int>(open.size()) + 1);
    while (static_cast<int>(open.size()) >= depth) {
      built.text += "</" + open.back() + ">\n";
      open.pop_back();
    }
    ResultElement element;
    element.name = std::string(input.PickValueInArray(kNames));
    element.depth = depth;
    element.line = static_cast<int>(std::count(built.text.begin(), built.text.end(), '\n')) + 1;
    built.text += "<" + element.name;
    const int attributes = input.ConsumeIntegralInRange<int>(0, 4);
    for (int n = 0; n < attributes; ++n) {
      const std::string name(input.PickValueInArray(kAttributes));
      if (element.Attribute(name) != nullptr) continue;
      const std::string value =
          input.ConsumeBool() ? std::string(input.PickValueInArray(kValues)) : FreeValue(input);
      element.attributes.push_back({name, value});
      built.text += (input.ConsumeBool() ? "\n  " : " ") + name + "=\"" + Escaped(value) + "\"";
    }
    built.text += ">";
    open.push_back(element.name);
    built.elements.push_back(std::move(element));
  }
  while (!open.empty()) {
    built.text += "</" + open.back() + ">\n";
    open.pop_back();
  }
  return built;
}

}  // namespace
}  // namespace dorvesta

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dorvesta;
  FuzzedDataProvider input(data, size);
  const Built built = Build(input);
  const ResultDocumentRead read = ReadResultDocument(built.text);
  // The text is whole and well formed: only what it holds may refuse it.
  if (read.kind == ResultDocumentRead::Kind::kIncomplete) std::abort();
  if (read.kind == ResultDocumentRead::Kind::kRefused &&
      read.problem.message().find("<Sample>") == std::string::npos) {
    std::abort();
  }

  StringGrid code_table(3, 3);
  code_table.SetText(0, 1, "08 AbScr 3 cells");
  code_table.SetText(1, 1, "8SS");
  code_table.SetText(2, 1, "1");
  code_table.SetText(0, 2, "21 AbID Panel C");
  code_table.SetText(1, 2, "RC");
  code_table.SetText(2, 2, "3");
  for (const ResultSample& sample : read.samples) {
    // Every element of a sample is one the document holds, as it was built.
    for (const ResultElement& element : sample.elements) {
      if (element.depth == 1) continue;
      bool found = false;
      for (const ResultElement& made : built.elements) {
        if (made.line == element.line && made.name == element.name && made.depth == element.depth &&
            made.attributes.size() == element.attributes.size()) {
          found = true;
          for (std::size_t n = 0; n < made.attributes.size(); ++n) {
            if (made.attributes[n].name != element.attributes[n].name ||
                made.attributes[n].value != element.attributes[n].value) {
              std::abort();
            }
          }
        }
      }
      if (!found) std::abort();
    }
    (void)CheckResultSample(sample);
    const ResultSample sorted = SortScreenTestFirst(sample);
    if (sorted.elements.size() != sample.elements.size()) std::abort();
    ResultFileData values;
    StringGrid temp(kTempGridColumns, 2);
    if (ParseResultSample(sorted, CodeTableLookup(code_table), values, temp).ok()) {
      (void)CheckSampleId(values.OID);
      (void)FindPlaceableRows(temp);
    }
  }
  return 0;
}
