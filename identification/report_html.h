// The identification report as one self-contained page ("<OID>.html") for
// the person in charge: inline style, no script, no outside resource, every
// text escaped. It says plainly that it is an aid and that every conclusion
// is to be reviewed. It renders the report's decisions
// (identification/report_decisions.h) and decides nothing itself.
//
// Sections: header and notice; the proposal (what is proposed with its
// levels, the warnings, the next step); the remaining candidates; the grid of
// cells tested; probability, explanation and cells of other lots (only when
// a cell reacted and not every cell did); the excluded antibodies, one line
// each; the lines to sign; footer. Printed, it makes an A4 record: the sample
// and the patient at the top of every page, its number at the foot, the grid
// on a landscape page of its own.
#ifndef DORVESTA_IDENTIFICATION_REPORT_HTML_H_
#define DORVESTA_IDENTIFICATION_REPORT_HTML_H_

#include <string>
#include <string_view>

#include "identification/report.h"

namespace dorvesta::report {

inline constexpr std::string_view kReportNotice =
    "An aid to the identification: every conclusion below is to be reviewed by the person in "
    "charge.";

// UTF-8 text.
std::string WriteReportPage(const ReportHeader& header, const Report& report);

// `text` with & < > " ' written as character references.
std::string EscapeHtml(std::string_view text);

}  // namespace dorvesta::report

#endif  // DORVESTA_IDENTIFICATION_REPORT_HTML_H_
