// Fuzz target for the result-file decoding, check, sorter and parser, the
// reading of the patient's grouping results into antigen calls, and the
// antibody listing order of "sequence.txt": any text must end in a value or
// a Status, never hang or read past the end. Built and run as
// tests/fuzz/CMakeLists.txt says; crashing inputs become fixtures of
// tests/analysis/.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/result_file_check.h"
#include "analysis/result_file_text.h"
#include "analysis/result_parser.h"
#include "analysis/result_sorter.h"
#include "core/code_table_lookup.h"
#include "identification/conclusion.h"
#include "identification/patient_typing.h"
#include "platform/text/codepage.h"
#include "platform/text/text_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dorvesta;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Result<ResultFileText> text = DecodeResultFile(bytes);
  const TextList file = text.ok() ? text->lines : TextList::FromText(DecodeFileText(bytes));
  if (text.ok()) {
    // The sorter's rewrite must read back as the same lines.
    const auto again = DecodeResultFile(EncodeResultFile(file, text->encoding));
    if (again.ok() && again->lines.lines() != file.lines()) std::abort();
  }

  // The sorter rewrites the file: it may only move lines, never lose or add
  // one.
  const SortOutcome sorted = SortScreenTestFirst(file);
  if (sorted.kind == SortOutcome::Kind::kSorted) {
    std::vector<std::string> before = file.lines(), after = sorted.lines.lines();
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    if (before != after) std::abort();
  }
  const TextList& lines = sorted.kind == SortOutcome::Kind::kSorted ? sorted.lines : file;
  (void)CheckResultFile(lines);

  StringGrid code_table(3, 3);
  code_table.SetText(0, 1, "08 AbScr 3 cells");
  code_table.SetText(1, 1, "8SS");
  code_table.SetText(2, 1, "1");
  ResultFileData values;
  StringGrid temp(kTempGridColumns, 2);
  if (ParseResultFile(lines, CodeTableLookup(code_table), values, temp).ok()) {
    (void)CheckSampleId(values.OID);
    (void)report::ReadPatientTyping(values.RH, values.KELL, values.PHENO);
  }
  // Any text as a phenotype: a value that calls nothing says so.
  const std::string pheno = DecodeFileText(bytes.substr(0, 64));
  const report::PatientTyping typing = report::ReadPatientTyping("", "", pheno);
  const bool blank = pheno.find_first_not_of(' ') == std::string::npos;
  if (!blank && !typing.Any() && typing.notes.empty()) std::abort();

  StringGrid table(17, 30);
  StringGrid comments = MakeCommentGrid();
  (void)ListCandidates(table, bytes, ",D,K,", comments);
  return 0;
}
