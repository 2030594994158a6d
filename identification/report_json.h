// The identification report as JSON ("<OID>.json"), for programs: format
// "identification-report/1", described in doc/formats/identification-report.md.
#ifndef DORVESTA_IDENTIFICATION_REPORT_JSON_H_
#define DORVESTA_IDENTIFICATION_REPORT_JSON_H_

#include <string>
#include <string_view>

#include "identification/report.h"

namespace dorvesta::report {

inline constexpr std::string_view kReportFormat = "identification-report/1";

// UTF-8 text with a final line end.
std::string WriteReportJson(const ReportHeader& header, const Report& report);

}  // namespace dorvesta::report

#endif  // DORVESTA_IDENTIFICATION_REPORT_JSON_H_
