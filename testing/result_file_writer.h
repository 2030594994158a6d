// Writing analyser result files (".tra") from a readable description: the
// tool make-result-file and the tests use it to make result files of known
// content, in the element-per-line layout the analyser exports
// (doc/formats/result-file.md).
//
// A description is UTF-8 text, one "key: value" a line; "#" starts a comment
// line and blank lines are skipped. Keys before the first "test:" describe
// the file, the patient and the sample:
//   instrument: the exporting analyser (default "J60009876")
//   exported:   export date-time YYYYMMDDHHNNSS (default: the last test's date)
//   patient:    patient identifier (PID)
//   family:     family name
//   first:      first name
//   birth:      birth date YYYYMMDD
//   sample:     sample identifier, as written (even when it is not a valid one)
//   abo, rh, kell, pheno, auto:
//               grouping results ("A", "POS", ...); each one given becomes an
//               Analysis line of one grouping test, in this order
//   grouping:   that grouping test's program (default "01 ABO-D + Ctl")
// "test: PROGRAM" starts a panel test; the keys after it describe that test:
//   class:      panel class ("0.8% Surgiscreen", "Panel C")
//   lot:        the lot as the file writes it ("05512", "07310")
//   expiry:     panel expiry YYYYMMDD
//   date:       result date-time YYYYMMDDHHNNSS
//   values:     the URValue of cells 1, 2, ... separated by blanks
//   antibodies: antibodies of the sample, by antigen name ("K,E", or empty
//               for a negative test); with
//   panel:      the kit identifier of the lot's panel document ("RC7310"):
//               the reactions are computed from its antigram
// A test gives either values or antibodies and panel.
//
// Class names are written as the analyser writes them: a class holding
// "Surgiscreen" names its cells "<class without blanks>-N"
// ("0.8%Surgiscreen-2"), any other class "<class> cell N" ("Panel C cell 7").
// Holes count 1 to 6 on each card of six wells.
#ifndef DORVESTA_TESTING_RESULT_FILE_WRITER_H_
#define DORVESTA_TESTING_RESULT_FILE_WRITER_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "panel/panel_document.h"
#include "platform/base/status.h"

namespace dorvesta {

struct ResultTestDescription {
  std::string program;
  std::string panel_class;
  std::string lot;
  std::string expiry;
  std::string date;
  std::vector<std::string> values;  // URValues, cell 1 first
  // Set when the reactions come from a panel document: antibody names
  // (maybe none), and the document's kit identifier.
  bool from_antibodies = false;
  std::vector<std::string> antibodies;
  std::string panel;
};

struct ResultFileDescription {
  std::string instrument = "J60009876";
  std::string exported;
  std::string pid, family, first, birth, sample;
  std::string abo, rh, kell, pheno, autotest;
  std::string grouping_program = "01 ABO-D + Ctl";
  std::vector<ResultTestDescription> tests;
};

// Fails with kInvalid, naming the line, on an unknown key, a test key before
// the first "test:", or a test that gives both or neither of values and
// antibodies with panel.
Result<ResultFileDescription> ParseResultFileDescription(std::string_view description);

// The URValues of the cells of `panel` for a sample with `antibodies`: a cell
// reacts when it carries ("+") the antigen of a listed antibody, with 30 when
// it is homozygous for it (or the antigen has no antithetical partner) and 20
// when its partner antigen is present too; "0" otherwise. Cell N is the
// document's cell of that number (a second sheet's indexes 13 to 23 are
// cells 2 to 12); numbers no record gives stay "0". Fails with kInvalid for
// an antibody that is not one of the 28 antigens of the panel grid.
Result<std::vector<std::string>> ComputeReactions(const PanelDocument& panel,
                                                  const std::vector<std::string>& antibodies);

// The file's bytes: Windows-1252, each line followed by CR LF. Every test
// must have its values (see ComputeReactions()).
std::string WriteResultFile(const ResultFileDescription& description);

// Finds a panel document by kit identifier.
using PanelDocumentLookup = std::function<Result<PanelDocument>(const std::string& kit)>;

// Parses `description`, computes the reactions of the tests that name
// antibodies from the documents `lookup` finds, and writes the file.
Result<std::string> MakeResultFile(std::string_view description, const PanelDocumentLookup& lookup);

}  // namespace dorvesta

#endif  // DORVESTA_TESTING_RESULT_FILE_WRITER_H_
