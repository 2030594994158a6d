// Fuzz target for the result-file reading (decoding, the XML reader, the
// samples), check, sorter and parser, the reading of the patient's grouping
// results into antigen calls, and for the antibody listing order of
// "sequence.txt": any text must end in a value or a Status, never hang or
// read past the end. Built and run as tests/fuzz/CMakeLists.txt says;
// crashing inputs become fixtures of tests/analysis/.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "analysis/result_document.h"
#include "analysis/result_file_check.h"
#include "analysis/result_parser.h"
#include "analysis/result_sorter.h"
#include "core/code_table_lookup.h"
#include "identification/conclusion.h"
#include "identification/patient_typing.h"
#include "platform/text/xml_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dorvesta;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The reader on the raw text too, refusing bare ampersands.
  (void)ReadXml(bytes);

  StringGrid code_table(3, 3);
  code_table.SetText(0, 1, "08 AbScr 3 cells");
  code_table.SetText(1, 1, "8SS");
  code_table.SetText(2, 1, "1");
  const ResultDocumentRead read = ReadResultDocument(bytes);
  for (const ResultSample& sample : read.samples) {
    (void)CheckResultSample(sample);
    // The sorter only moves elements of the sample, never loses or adds one.
    const ResultSample sorted = SortScreenTestFirst(sample);
    if (sorted.elements.size() != sample.elements.size()) std::abort();
    ResultFileData values;
    StringGrid temp(kTempGridColumns, 2);
    if (ParseResultSample(sorted, CodeTableLookup(code_table), values, temp).ok()) {
      (void)CheckSampleId(values.OID);
      (void)report::ReadPatientTyping(values.RH, values.KELL, values.PHENO);
    }
  }
  // Any text as a phenotype: a value that calls nothing says so.
  const std::string pheno(bytes.substr(0, 64));
  const report::PatientTyping typing = report::ReadPatientTyping("", "", pheno);
  const bool blank = pheno.find_first_not_of(' ') == std::string::npos;
  if (!blank && !typing.Any() && typing.notes.empty()) std::abort();

  StringGrid table(17, 30);
  StringGrid comments = MakeCommentGrid();
  (void)ListCandidates(table, bytes, ",D,K,", comments);
  return 0;
}
