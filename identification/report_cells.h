// The evidence file "<OID>.cells.txt" of the identification report: the
// tested panels of a sample, kept beside its report so that the report of a
// later result file of the same sample can use them (exactly when the
// candidate list is carried over). UTF-8; the format is described in
// doc/formats/identification-report.md.
//
//   identification-report-cells/1
//   run TAB lot TAB type TAB cell TAB donor TAB rh TAB special TAB 28 typings
//       (TAB heading=grade)...      one line per occurrence, evidence order
#ifndef DORVESTA_IDENTIFICATION_REPORT_CELLS_H_
#define DORVESTA_IDENTIFICATION_REPORT_CELLS_H_

#include <string>
#include <string_view>
#include <vector>

#include "identification/report_evidence.h"

namespace dorvesta::report {

inline constexpr std::string_view kEvidenceFileFormat = "identification-report-cells/1";

// The file's text, lines ending with CR LF. A TAB, CR or LF inside a value
// is written as a blank.
std::string WriteEvidenceFile(const std::vector<EvidencePanel>& panels);

// The panels of a file's text. Lines end with CR LF, LF or CR. The first
// line is the format line (a file of another format gives no panel); a line
// of fewer than 35 fields, or whose cell is not a whole number, is skipped;
// consecutive lines of equal run and lot form one panel. A reaction field
// without "=" is skipped; a heading repeated on a line is read as "heading (2)".
std::vector<EvidencePanel> ReadEvidenceFile(std::string_view text);

// Whether `text` is an evidence file as WriteEvidenceFile() writes it, whole:
// its format line, then lines of at least the fixed fields with a whole cell
// number, the last one ended. A file cut short (a power cut) is not.
bool IsWholeEvidenceFile(std::string_view text);

// The panels of `carried` whose run differs from `run`, then `current`: the
// evidence of an analysis that carries the candidate list over.
std::vector<EvidencePanel> CarryOver(std::vector<EvidencePanel> carried, std::string_view run,
                                     std::vector<EvidencePanel> current);

}  // namespace dorvesta::report

#endif  // DORVESTA_IDENTIFICATION_REPORT_CELLS_H_
