// The identification report as JSON ("<OID>.json"), for programs: format
// "identification-report/1", described in doc/formats/identification-report.md.
#ifndef DORVESTA_IDENTIFICATION_REPORT_JSON_H_
#define DORVESTA_IDENTIFICATION_REPORT_JSON_H_

#include <string>
#include <string_view>
#include <vector>

#include "identification/report.h"

namespace dorvesta::report {

inline constexpr std::string_view kReportFormat = "identification-report/1";

// The library's part of a report, kept from one report to the next: with a
// thousand lots in the panel folder it is most of the text, and it is the
// same for every sample whose lots are used and expired alike.
struct LibraryJsonMemo {
  std::vector<LibraryStatus> library;
  std::string json;  // empty until a report is written with the memo
};

// UTF-8 text with a final line end. With a memo, the library's part is
// copied from it when it holds the same library, and kept in it otherwise.
std::string WriteReportJson(const ReportHeader& header, const Report& report,
                            LibraryJsonMemo* memo = nullptr);

}  // namespace dorvesta::report

#endif  // DORVESTA_IDENTIFICATION_REPORT_JSON_H_
