// Fuzz target for a laboratory's rule-out table and the decisions made
// under it: any text must give a policy or an error, and any policy a report
// on fixed evidence, never a hang, a crash or a read past the end.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "identification/report.h"
#include "identification/report_html.h"
#include "identification/report_json.h"
#include "identification/rule_out_policy.h"

namespace {

dorvesta::report::Occurrence Cell(int number, std::string_view typing, std::string grade) {
  using namespace dorvesta::report;
  Occurrence cell;
  cell.cell = number;
  for (int i = 0; i < kAntigens; ++i) cell.typing[i] = std::string(1, typing[i]);
  if (!grade.empty()) cell.reactions.push_back({"PnC", std::move(grade)});
  return cell;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dorvesta::report;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  dorvesta::Result<RuleOutPolicy> policy = ReadPolicyTable(text, "table.txt", "");
  if (!policy.ok()) return 0;
  ReportInput input;
  //                         D C E c e f CwV K k KpaKpbJsaJsbFyaFybJkaJkbYgaLeaLebS s M N P1LuaLub
  input.panels = {
      {"RE1.tra",
       "RC1",
       "PANEL C",
       {Cell(1, "++0+0++0++0+0++0+0++0+0+0+0+", "2+"), Cell(2, "0+++++0+0+0+0+0+0+0+++++++0+", "0"),
        Cell(3, "+0+0+0+0++0+0+++++0+0+0+0+0+", ""),
        Cell(4, "0+0++++0+0+++0+0+++0+0++0++0", "0")}}};
  input.conso_chain = ",D,C,E,K,Kpa,Fya,Jka,P1,Lua,";
  input.analysis_date = "20250318";
  input.policy = *std::move(policy);
  const Report report = BuildReport(std::move(input));
  (void)WriteReportJson(ReportHeader{}, report);
  (void)WriteReportPage(ReportHeader{}, report);
  return 0;
}
