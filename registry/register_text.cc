// The register's entries as the person in charge reads them, and as CSV.
#include "platform/text/text_cursor.h"
#include "registry/register.h"

namespace dorvesta::registry {
namespace {

std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (const char ch : text) {
    if (ch == '"') quoted += '"';
    quoted += ch;
  }
  return quoted + "\"";
}

std::string Calls(const std::vector<AntigenCallEntry>& calls) {
  std::vector<std::string> parts;
  for (const AntigenCallEntry& call : calls)
    parts.push_back(call.antigen + (call.positive ? "+" : "-"));
  return JoinFields(parts, " ");
}

// "17/03/2025 10:09" from "20250317100900"; other text as written.
std::string Shown(std::string_view date) {
  if (date.size() < 12) return std::string(date);
  return std::string(date.substr(6, 2)) + "/" + std::string(date.substr(4, 2)) + "/" +
         std::string(date.substr(0, 4)) + " " + std::string(date.substr(8, 2)) + ":" +
         std::string(date.substr(10, 2));
}

}  // namespace

std::string HistoryCsv(const std::vector<Identification>& identifications) {
  std::string csv =
      "patient_id,sample,result_date,recorded,antibody,level,remaining,antigen_calls,"
      "result_files,policy\r\n";
  for (const Identification& entry : identifications) {
    std::vector<AntibodyEntry> antibodies = entry.explanation;
    if (antibodies.empty()) antibodies.push_back({});
    for (const AntibodyEntry& antibody : antibodies) {
      const std::string fields[] = {entry.patient_id,
                                    entry.sample,
                                    entry.result_date,
                                    entry.recorded,
                                    antibody.antigen.empty() ? "" : "anti-" + antibody.antigen,
                                    antibody.level,
                                    JoinFields(entry.remaining, " "),
                                    Calls(entry.antigens),
                                    JoinFields(entry.result_files, " "),
                                    entry.policy};
      std::string line;
      for (const std::string& field : fields) line += (line.empty() ? "" : ",") + CsvField(field);
      csv += line + "\r\n";
    }
  }
  return csv;
}

std::string HistoryText(std::string_view patient_id,
                        const std::vector<Identification>& identifications) {
  std::string text = "Antibody register, patient " + std::string(patient_id) + ": ";
  if (identifications.empty()) return text + "no entry\n";
  text += std::to_string(identifications.size()) + " identification" +
          (identifications.size() == 1 ? "" : "s") + "\n";
  for (const Identification& entry : identifications) {
    std::vector<std::string> antibodies;
    for (const AntibodyEntry& antibody : entry.explanation) {
      antibodies.push_back("anti-" + antibody.antigen +
                           (antibody.level.empty() ? "" : " (" + antibody.level + ")"));
    }
    text += "  " + Shown(entry.result_date) + "  sample " + entry.sample + "\n";
    text +=
        "    antibodies: " + (antibodies.empty() ? "none" : JoinFields(antibodies, ", ")) + "\n";
    text += "    remaining candidates: " +
            (entry.remaining.empty() ? "none" : JoinFields(entry.remaining, " ")) + "\n";
    text +=
        "    antigen calls: " + (entry.antigens.empty() ? "none" : Calls(entry.antigens)) + "\n";
    text += "    result files: " + JoinFields(entry.result_files, " ") + "\n";
  }
  return text;
}

}  // namespace dorvesta::registry
