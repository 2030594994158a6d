// The identification report as one self-contained page ("<OID>.html") for
// the person in charge: inline style, no script, no outside resource, every
// text escaped. It says plainly that it is an aid and that every conclusion
// is to be reviewed.
//
// Sections: header and notice; summary; cells tested (coloured like the
// panel grid); rule-out audit; probability; explanation; cells of other lots;
// footer. The probability and the cells of other lots appear only when a cell
// reacted.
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
