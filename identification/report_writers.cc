#include "identification/report_writers.h"

#include <array>

#include "identification/report_html.h"

namespace dorvesta::report {
namespace {

std::string Json(const ReportHeader& header, const Report& report, WriterMemo& memo) {
  return WriteReportJson(header, report, &memo.library_json);
}

std::string Page(const ReportHeader& header, const Report& report, WriterMemo&) {
  return WriteReportPage(header, report);
}

constexpr std::array<ReportFormat, 2> kFormats = {{{".json", Json}, {".html", Page}}};

}  // namespace

std::span<const ReportFormat> ReportFormats() { return kFormats; }

}  // namespace dorvesta::report
