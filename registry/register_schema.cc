#include "registry/register_schema.h"

#include "platform/text/text_cursor.h"

namespace dorvesta::registry {
namespace {

std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  while (!text.empty()) {
    const std::size_t end = text.find(separator);
    const std::string_view part = text.substr(0, end);
    if (!part.empty()) parts.emplace_back(part);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return parts;
}

}  // namespace

std::vector<std::string_view> SqliteMigration(int version) {
  if (version != 1) return {};
  return {
      "CREATE TABLE identification (id INTEGER PRIMARY KEY, patient_id TEXT NOT NULL, "
      "sample TEXT NOT NULL, result_date TEXT NOT NULL, recorded TEXT NOT NULL, "
      "result_files TEXT NOT NULL, remaining TEXT NOT NULL, policy TEXT NOT NULL)",
      "CREATE INDEX identification_by_patient ON identification (patient_id, result_date)",
      "CREATE TABLE antibody (identification_id INTEGER NOT NULL REFERENCES identification (id), "
      "position INTEGER NOT NULL, antigen TEXT NOT NULL, level TEXT NOT NULL)",
      "CREATE INDEX antibody_by_identification ON antibody (identification_id)",
      "CREATE TABLE antigen_call (identification_id INTEGER NOT NULL "
      "REFERENCES identification (id), position INTEGER NOT NULL, antigen TEXT NOT NULL, "
      "positive INTEGER NOT NULL)",
      "CREATE INDEX antigen_call_by_identification ON antigen_call (identification_id)",
  };
}

EncodedIdentification Encode(const Identification& entry) {
  std::string remaining = ",";
  for (const std::string& antigen : entry.remaining) remaining += antigen + ",";
  return {{entry.patient_id, entry.sample, entry.result_date, entry.recorded,
           JoinFields(entry.result_files, "\n"), remaining, entry.policy}};
}

Identification Decode(const EncodedIdentification& encoded) {
  Identification entry;
  entry.patient_id = encoded.fields[0];
  entry.sample = encoded.fields[1];
  entry.result_date = encoded.fields[2];
  entry.recorded = encoded.fields[3];
  entry.result_files = Split(encoded.fields[4], '\n');
  entry.remaining = Split(encoded.fields[5], ',');
  entry.policy = encoded.fields[6];
  return entry;
}

}  // namespace dorvesta::registry
