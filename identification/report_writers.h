// The files of a sample's identification report, each one writer over the
// finished report: a new format is a writer and a row of this table.
#ifndef DORVESTA_IDENTIFICATION_REPORT_WRITERS_H_
#define DORVESTA_IDENTIFICATION_REPORT_WRITERS_H_

#include <span>
#include <string>
#include <string_view>

#include "identification/report.h"
#include "identification/report_json.h"

namespace dorvesta::report {

// What a writer keeps from one report to the next: texts that are the same
// for many samples.
struct WriterMemo {
  LibraryJsonMemo library_json;
};

struct ReportFormat {
  std::string_view extension;  // of "<OID><extension>"
  std::string (*write)(const ReportHeader& header, const Report& report, WriterMemo& memo);
};

// In the order they are written: the data, then the page that shows it.
std::span<const ReportFormat> ReportFormats();

}  // namespace dorvesta::report

#endif  // DORVESTA_IDENTIFICATION_REPORT_WRITERS_H_
