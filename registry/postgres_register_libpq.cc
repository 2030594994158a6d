// The register shared by several workstations: one PostgreSQL database,
// through libpq. The schema and statements are the embedded register's
// (registry/register_schema.h) with the server's own column types.
//
// Every operation is one transaction. Schema migrations hold an advisory
// lock, so two workstations starting at once migrate once. A connection
// that was lost is made again at the next operation; until the server
// answers, every operation fails with kIoError naming it.
#include <libpq-fe.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "registry/register.h"
#include "registry/register_schema.h"

namespace dorvesta::registry {
namespace {

// Seconds to wait for the server before an operation gives up.
constexpr char kConnectTimeoutSeconds[] = "5";
// Any number, the same on every workstation: the lock of the migration.
constexpr char kMigrationLock[] = "SELECT pg_advisory_xact_lock(4711260)";

// "?1" becomes "$1": the server's parameter markers.
std::string ServerStatement(std::string_view sql) {
  std::string text(sql);
  for (char& ch : text) {
    if (ch == '?') ch = '$';
  }
  return text;
}

std::vector<std::string_view> PostgresMigration(int version) {
  if (version != 1) return {};
  return {
      "CREATE TABLE identification (id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY, "
      "patient_id TEXT NOT NULL, sample TEXT NOT NULL, result_date TEXT NOT NULL, "
      "recorded TEXT NOT NULL, result_files TEXT NOT NULL, remaining TEXT NOT NULL, "
      "policy TEXT NOT NULL)",
      "CREATE INDEX identification_by_patient ON identification (patient_id, result_date)",
      "CREATE TABLE antibody (identification_id BIGINT NOT NULL REFERENCES identification (id), "
      "position INTEGER NOT NULL, antigen TEXT NOT NULL, level TEXT NOT NULL)",
      "CREATE INDEX antibody_by_identification ON antibody (identification_id)",
      "CREATE TABLE antigen_call (identification_id BIGINT NOT NULL "
      "REFERENCES identification (id), position INTEGER NOT NULL, antigen TEXT NOT NULL, "
      "positive INTEGER NOT NULL)",
      "CREATE INDEX antigen_call_by_identification ON antigen_call (identification_id)",
  };
}

struct ResultDeleter {
  void operator()(PGresult* result) const { PQclear(result); }
};
using PgResult = std::unique_ptr<PGresult, ResultDeleter>;

class PostgresRegister final : public Register {
 public:
  explicit PostgresRegister(std::string connection) : connection_(std::move(connection)) {}
  ~PostgresRegister() override {
    if (conn_) PQfinish(conn_);
  }

  std::string Where() const override {
    std::string where = "the antibody register on the server";
    if (conn_ && PQhost(conn_) && *PQhost(conn_)) {
      where +=
          std::string(" ") + PQhost(conn_) + " (database " + (PQdb(conn_) ? PQdb(conn_) : "") + ")";
    }
    return where;
  }

  Status Open() {
    return InTransaction([&]() -> Status {
      DV_RETURN_IF_ERROR(Run(kMigrationLock, {}).status());
      DV_RETURN_IF_ERROR(
          Run("CREATE TABLE IF NOT EXISTS register_schema (version INTEGER NOT NULL)", {})
              .status());
      DV_ASSIGN_OR_RETURN(const PgResult read, Run("SELECT max(version) FROM register_schema", {}));
      int version = PQgetisnull(read.get(), 0, 0) ? 0 : std::stoi(PQgetvalue(read.get(), 0, 0));
      if (version > kSchemaVersion) {
        return Status(StatusCode::kInvalid,
                      Where() + ": its schema version " + std::to_string(version) +
                          " is newer than this program's " + std::to_string(kSchemaVersion));
      }
      for (; version < kSchemaVersion; ++version) {
        for (const std::string_view sql : PostgresMigration(version + 1)) {
          DV_RETURN_IF_ERROR(Run(sql, {}).status());
        }
        DV_RETURN_IF_ERROR(Run("DELETE FROM register_schema", {}).status());
        DV_RETURN_IF_ERROR(
            Run("INSERT INTO register_schema (version) VALUES ($1)", {std::to_string(version + 1)})
                .status());
      }
      return Status::Ok();
    });
  }

  Status Record(const Identification& entry) override {
    return InTransaction([&]() -> Status {
      const EncodedIdentification encoded = Encode(entry);
      DV_ASSIGN_OR_RETURN(const PgResult inserted,
                          Run(std::string(kInsertIdentification) + " RETURNING id",
                              {encoded.fields.begin(), encoded.fields.end()}));
      const std::string id = PQgetvalue(inserted.get(), 0, 0);
      int position = 0;
      for (const AntibodyEntry& antibody : entry.explanation) {
        DV_RETURN_IF_ERROR(
            Run(kInsertAntibody, {id, std::to_string(position++), antibody.antigen, antibody.level})
                .status());
      }
      position = 0;
      for (const AntigenCallEntry& call : entry.antigens) {
        DV_RETURN_IF_ERROR(Run(kInsertAntigenCall, {id, std::to_string(position++), call.antigen,
                                                    call.positive ? "1" : "0"})
                               .status());
      }
      return Status::Ok();
    });
  }

  Result<std::vector<Identification>> History(std::string_view patient_id) override {
    return Select(std::string(kSelectIdentifications) + " WHERE patient_id = ?1" +
                      std::string(kIdentificationOrder),
                  {std::string(patient_id)});
  }

  Result<std::vector<Identification>> All() override {
    return Select(std::string(kSelectIdentifications) + std::string(kIdentificationOrder), {});
  }

  Status Remove(const Identification& entry) override {
    return RemoveWhere(kRemoveIdentification,
                       {entry.patient_id, entry.sample, entry.result_date, entry.recorded})
        .status();
  }

  Result<int> RemoveRecordedBefore(std::string_view recorded_before) override {
    return RemoveWhere(kRemoveRecordedBefore, {std::string(recorded_before)});
  }

 private:
  Status Connect() {
    if (conn_ && PQstatus(conn_) == CONNECTION_OK) return Status::Ok();
    Disconnect();
    const char* keys[] = {"connect_timeout", "fallback_application_name", "dbname", nullptr};
    const char* values[] = {kConnectTimeoutSeconds, "dorvesta", connection_.c_str(), nullptr};
    conn_ = PQconnectdbParams(keys, values, /*expand_dbname=*/1);
    if (conn_ && PQstatus(conn_) == CONNECTION_OK) return Status::Ok();
    const Status failed(StatusCode::kIoError, Where() + ": the server cannot be reached: " +
                                                  (conn_ ? Trimmed(PQerrorMessage(conn_))
                                                         : std::string("out of memory")));
    Disconnect();
    return failed;
  }

  static std::string Trimmed(const char* message) {
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    for (char& ch : text) {
      if (ch == '\n') ch = ' ';
    }
    return text;
  }

  Result<PgResult> Run(std::string_view sql, const std::vector<std::string>& parameters) {
    std::vector<const char*> values;
    for (const std::string& parameter : parameters) values.push_back(parameter.c_str());
    const std::string text = ServerStatement(sql);
    PgResult result(PQexecParams(conn_, text.c_str(), static_cast<int>(values.size()), nullptr,
                                 values.data(), nullptr, nullptr, 0));
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return result;
    const bool lost = PQstatus(conn_) != CONNECTION_OK;
    return Status(StatusCode::kIoError, Where() +
                                            (lost ? ": the connection to the server was lost: "
                                                  : ": the server refused a statement: ") +
                                            Trimmed(PQerrorMessage(conn_)));
  }

  // Runs the statements in one transaction; returns how many rows the last
  // one removed.
  Result<int> RemoveWhere(const std::array<std::string_view, 3>& statements,
                          const std::vector<std::string>& parameters) {
    int removed = 0;
    DV_RETURN_IF_ERROR(InTransaction([&]() -> Status {
      for (const std::string_view sql : statements) {
        DV_ASSIGN_OR_RETURN(const PgResult result, Run(sql, parameters));
        removed = std::atoi(PQcmdTuples(result.get()));
      }
      return Status::Ok();
    }));
    return removed;
  }

  Status InTransaction(const std::function<Status()>& work) {
    DV_RETURN_IF_ERROR(Connect());
    Status status = Run("BEGIN", {}).status();
    if (status.ok()) status = work();
    if (status.ok()) status = Run("COMMIT", {}).status();
    if (!status.ok()) {
      // A connection that cannot even roll back is closed: the next
      // operation connects afresh (libpq may not yet know the server went).
      PgResult rollback(PQexec(conn_, "ROLLBACK"));
      if (!rollback || PQresultStatus(rollback.get()) != PGRES_COMMAND_OK) Disconnect();
    }
    return status;
  }

  void Disconnect() {
    if (conn_) PQfinish(conn_);
    conn_ = nullptr;
  }

  Result<std::vector<Identification>> Select(const std::string& sql,
                                             const std::vector<std::string>& parameters) {
    std::vector<Identification> identifications;
    DV_RETURN_IF_ERROR(InTransaction([&]() -> Status {
      DV_ASSIGN_OR_RETURN(const PgResult rows, Run(sql, parameters));
      for (int row = 0; row < PQntuples(rows.get()); ++row) {
        EncodedIdentification encoded;
        for (int i = 0; i < static_cast<int>(encoded.fields.size()); ++i) {
          encoded.fields[i] = PQgetvalue(rows.get(), row, i + 1);
        }
        Identification entry = Decode(encoded);
        const std::string id = PQgetvalue(rows.get(), row, 0);
        DV_ASSIGN_OR_RETURN(const PgResult antibodies, Run(kSelectAntibodies, {id}));
        for (int a = 0; a < PQntuples(antibodies.get()); ++a) {
          entry.explanation.push_back(
              {PQgetvalue(antibodies.get(), a, 0), PQgetvalue(antibodies.get(), a, 1)});
        }
        DV_ASSIGN_OR_RETURN(const PgResult calls, Run(kSelectAntigenCalls, {id}));
        for (int c = 0; c < PQntuples(calls.get()); ++c) {
          entry.antigens.push_back(
              {PQgetvalue(calls.get(), c, 0), std::string(PQgetvalue(calls.get(), c, 1)) == "1"});
        }
        identifications.push_back(std::move(entry));
      }
      return Status::Ok();
    }));
    return identifications;
  }

  std::string connection_;
  PGconn* conn_ = nullptr;
};

}  // namespace

Result<std::unique_ptr<Register>> OpenPostgresRegister(const std::string& connection) {
  auto reg = std::make_unique<PostgresRegister>(connection);
  DV_RETURN_IF_ERROR(reg->Open());
  return std::unique_ptr<Register>(std::move(reg));
}

}  // namespace dorvesta::registry
