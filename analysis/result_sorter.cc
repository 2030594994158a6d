#include "analysis/result_sorter.h"

#include <algorithm>

#include "analysis/result_file_format.h"

namespace dorvesta {
namespace {

bool IsScreenTest(const ResultElement& element) {
  if (element.name != result_file::kTest) return false;
  const std::string* program = element.Attribute(result_file::kTestProgram);
  return program != nullptr && program->starts_with(result_file::kScreenProgramStart);
}

}  // namespace

ResultSample SortScreenTestFirst(const ResultSample& sample) {
  const std::vector<ResultElement>& elements = sample.elements;
  const auto sample_start = std::find_if(elements.begin(), elements.end(), [](const auto& e) {
    return e.name == result_file::kSample;
  });
  if (sample_start == elements.end()) return sample;
  const auto start = std::find_if(sample_start + 1, elements.end(), IsScreenTest);
  if (start == elements.end()) return sample;
  // The test's block: the test element and the elements deeper than it
  // that follow it.
  const auto end = std::find_if(start + 1, elements.end(),
                                [&](const ResultElement& e) { return e.depth <= start->depth; });
  ResultSample sorted = sample;
  std::rotate(sorted.elements.begin() + (sample_start - elements.begin()) + 1,
              sorted.elements.begin() + (start - elements.begin()),
              sorted.elements.begin() + (end - elements.begin()));
  return sorted;
}

}  // namespace dorvesta
