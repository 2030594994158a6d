// Fuzz target for the identification report's evidence file and everything
// built on it: any text must give panels, and any panels a report, a page and
// a JSON text, never a hang, a crash or a read past the end.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "identification/report.h"
#include "identification/report_cells.h"
#include "identification/report_html.h"
#include "identification/report_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dorvesta::report;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ReportInput input;
  input.panels = ReadEvidenceFile(text);
  input.conso_chain = ",E,K,Fya,Lua,";
  input.analysis_date = "20250318";
  const Report report = BuildReport(std::move(input));
  (void)WriteEvidenceFile(report.panels);
  (void)WriteReportJson(ReportHeader{}, report);
  (void)WriteReportPage(ReportHeader{}, report);
  return 0;
}
