// Small evidence for the identification report's tests: cells written as
// "K+ k0 Fya+ Lub?" (name, then its typing: "+", "0", or anything else for
// untyped) with grades under result-column headings.
#ifndef DORVESTA_TESTS_IDENTIFICATION_REPORT_FIXTURES_H_
#define DORVESTA_TESTS_IDENTIFICATION_REPORT_FIXTURES_H_

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "identification/report_evidence.h"

namespace dorvesta::report {

inline Typings Typed(const std::string& written) {
  Typings typing;
  std::istringstream tokens(written);
  for (std::string token; tokens >> token;) {
    const std::optional<int> antigen = AntigenIndex(token.substr(0, token.size() - 1));
    if (!antigen) {
      ADD_FAILURE() << "no antigen in " << token;
      continue;
    }
    typing[*antigen] = token.substr(token.size() - 1);
  }
  return typing;
}

// A cell graded `grade` in the column "PnC" ("" for a row left untested);
// without a donor id it is told apart by "lot/cell".
inline Occurrence Cell(int number, const std::string& typing, const std::string& grade,
                       const std::string& donor = "") {
  Occurrence cell;
  cell.cell = number;
  cell.donor = donor;
  cell.typing = Typed(typing);
  if (!grade.empty()) cell.reactions.push_back({"PnC", grade});
  return cell;
}

inline EvidencePanel Panel(std::vector<Occurrence> cells, const std::string& lot = "L1",
                           const std::string& run = "RE1.tra") {
  return {run, lot, "PANEL C", std::move(cells)};
}

// The antibodies of `names` as a candidate list ",E,K,".
inline std::string Chain(const std::vector<std::string>& names) {
  std::string chain = ",";
  for (const std::string& name : names) chain += name + ",";
  return chain;
}

}  // namespace dorvesta::report

#endif  // DORVESTA_TESTS_IDENTIFICATION_REPORT_FIXTURES_H_
