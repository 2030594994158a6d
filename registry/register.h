// The antibody register: per patient identifier, every identification the
// assistant made (date, sample, result files, the explaining antibodies with
// their levels, the remaining candidates, the settings in force) and the
// patient's antigen calls with their sample and date. It outlives the
// seven-day purge of the working folders: an antibody found once stays
// known to every later sample of the patient.
//
// A register is a real database, written in transactions: the embedded one
// is one SQLite file (OpenSqliteRegister). Its schema is versioned and
// migrated when it is opened. Every failure is a Status naming the register;
// the caller reports it and goes on without the register.
#ifndef DORVESTA_REGISTRY_REGISTER_H_
#define DORVESTA_REGISTRY_REGISTER_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/status.h"

namespace dorvesta::registry {

// The version of the schema this program writes; a register of a newer
// version is refused (kInvalid), an older one migrated.
inline constexpr int kSchemaVersion = 1;

struct AntibodyEntry {
  std::string antigen;  // "Jka"
  std::string level;    // "rule_of_three", "p_le_0.05", ... or empty
  friend bool operator==(const AntibodyEntry&, const AntibodyEntry&) = default;
};

struct AntigenCallEntry {
  std::string antigen;  // "E"
  bool positive = false;
  friend bool operator==(const AntigenCallEntry&, const AntigenCallEntry&) = default;
};

struct Identification {
  std::string patient_id;
  std::string sample;
  std::string result_date;  // YYYYMMDDHHNNSS, the result file's
  std::string recorded;     // yyyymmddhhnnss, when the assistant wrote it
  std::vector<std::string> result_files;
  std::vector<AntibodyEntry> explanation;  // the explaining set with its levels
  std::vector<std::string> remaining;      // the remaining candidates
  std::string policy;                      // the settings in force, as text
  std::vector<AntigenCallEntry> antigens;  // the calls this result file made
  friend bool operator==(const Identification&, const Identification&) = default;
};

class Register {
 public:
  virtual ~Register() = default;
  // Where it is, for messages: the file, or the server.
  virtual std::string Where() const = 0;
  // Adds one identification, all of it or nothing.
  [[nodiscard]] virtual Status Record(const Identification& identification) = 0;
  // The identifications of one patient, oldest first (by result date, then
  // by the order recorded).
  [[nodiscard]] virtual Result<std::vector<Identification>> History(
      std::string_view patient_id) = 0;
  // Every identification, by patient then oldest first.
  [[nodiscard]] virtual Result<std::vector<Identification>> All() = 0;
  // Removes the identifications equal to `identification` in patient,
  // sample, result date and time recorded.
  [[nodiscard]] virtual Status Remove(const Identification& identification) = 0;
  // Removes the identifications recorded before `recorded_before`
  // (yyyymmddhhnnss); returns how many.
  [[nodiscard]] virtual Result<int> RemoveRecordedBefore(std::string_view recorded_before) = 0;
};

// How long an operation waits for another program's transaction on the file.
inline constexpr int kDefaultBusyWaitMs = 10000;

// Opens (creating it when missing) the SQLite register `path`, and creates or
// migrates its schema. Fails naming the file when it cannot be opened, is not
// a register (kCorrupt: a damaged file, another database), is of a newer
// schema (kInvalid), or stays locked by another program for longer than
// `busy_wait_ms` (kBusy; any later operation too).
Result<std::unique_ptr<Register>> OpenSqliteRegister(const std::string& path,
                                                     int busy_wait_ms = kDefaultBusyWaitMs);

// Connects to the PostgreSQL register `connection` (a libpq connection
// string or URI: "host=labdb dbname=dorvesta user=dorvesta", or
// "postgresql://dorvesta@labdb/dorvesta"), and creates or migrates its
// schema. Fails naming the server when it cannot be reached (within a few
// seconds), refuses the login, or holds a newer schema. A register opened
// connects again by itself after the server was lost. The Windows build has
// none: it fails with kInvalid.
Result<std::unique_ptr<Register>> OpenPostgresRegister(const std::string& connection);

// The register as CSV: one line per antibody of an identification (one line
// with an empty antibody when none explained the reactions), after a header
// line; fields quoted when they hold a comma, quote or line end.
std::string HistoryCsv(const std::vector<Identification>& identifications);

// The register entries of one patient as text for the person in charge.
std::string HistoryText(std::string_view patient_id,
                        const std::vector<Identification>& identifications);

}  // namespace dorvesta::registry

#endif  // DORVESTA_REGISTRY_REGISTER_H_
