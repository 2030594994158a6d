// The register's schema and statements, shared by its databases, and the
// text form of an identification's lists in its table. Statements number
// their parameters ?1, ?2...
//
// Version 1:
//   identification  one row per identification: patient_id, sample,
//                   result_date, recorded, result_files (one per line),
//                   remaining (",K,Kpa,"), policy
//   antibody        the explaining set: identification_id, position,
//                   antigen, level
//   antigen_call    the patient's calls: identification_id, position,
//                   antigen, positive (1 or 0)
#ifndef DORVESTA_REGISTRY_REGISTER_SCHEMA_H_
#define DORVESTA_REGISTRY_REGISTER_SCHEMA_H_

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "registry/register.h"

namespace dorvesta::registry {

// The statements that bring a schema of version `version` - 1 to `version`.
std::vector<std::string_view> SqliteMigration(int version);

inline constexpr std::string_view kInsertIdentification =
    "INSERT INTO identification (patient_id, sample, result_date, recorded, result_files, "
    "remaining, policy) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";
inline constexpr std::string_view kInsertAntibody =
    "INSERT INTO antibody (identification_id, position, antigen, level) VALUES (?1, ?2, ?3, ?4)";
inline constexpr std::string_view kInsertAntigenCall =
    "INSERT INTO antigen_call (identification_id, position, antigen, positive) "
    "VALUES (?1, ?2, ?3, ?4)";
inline constexpr std::string_view kSelectIdentifications =
    "SELECT id, patient_id, sample, result_date, recorded, result_files, remaining, policy "
    "FROM identification";
inline constexpr std::string_view kIdentificationOrder = " ORDER BY patient_id, result_date, id";
inline constexpr std::string_view kSelectAntibodies =
    "SELECT antigen, level FROM antibody WHERE identification_id = ?1 ORDER BY position";
inline constexpr std::string_view kSelectAntigenCalls =
    "SELECT antigen, positive FROM antigen_call WHERE identification_id = ?1 ORDER BY position";
inline constexpr std::array<std::string_view, 3> kRemoveRecordedBefore = {
    "DELETE FROM antibody WHERE identification_id IN "
    "(SELECT id FROM identification WHERE recorded < ?1)",
    "DELETE FROM antigen_call WHERE identification_id IN "
    "(SELECT id FROM identification WHERE recorded < ?1)",
    "DELETE FROM identification WHERE recorded < ?1",
};

// Removing one identification: ?1 patient, ?2 sample, ?3 result date, ?4
// time recorded.
inline constexpr std::array<std::string_view, 3> kRemoveIdentification = {
    "DELETE FROM antibody WHERE identification_id IN (SELECT id FROM identification "
    "WHERE patient_id = ?1 AND sample = ?2 AND result_date = ?3 AND recorded = ?4)",
    "DELETE FROM antigen_call WHERE identification_id IN (SELECT id FROM identification "
    "WHERE patient_id = ?1 AND sample = ?2 AND result_date = ?3 AND recorded = ?4)",
    "DELETE FROM identification "
    "WHERE patient_id = ?1 AND sample = ?2 AND result_date = ?3 AND recorded = ?4",
};

// The identification table's fields as text, in the order of
// kInsertIdentification.
struct EncodedIdentification {
  std::array<std::string, 7> fields;
};
EncodedIdentification Encode(const Identification& identification);
// The lists stay empty: they are rows of their own tables.
Identification Decode(const EncodedIdentification& encoded);

}  // namespace dorvesta::registry

#endif  // DORVESTA_REGISTRY_REGISTER_SCHEMA_H_
