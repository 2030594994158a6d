// The embedded register: one SQLite file. Writers take the database's write
// lock at the start of their transaction (BEGIN IMMEDIATE) and wait up to the
// busy wait (kDefaultBusyWaitMs) for another program's transaction to end, so
// two processes writing the file at once lose nothing. The rollback journal,
// not WAL, which needs shared memory beside the file.
#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "registry/register.h"
#include "registry/register_schema.h"

namespace dorvesta::registry {
namespace {

class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql) {
    status_ = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  int prepared() const { return status_; }
  void Bind(int index, std::string_view text) {
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  void Bind(int index, std::int64_t value) { sqlite3_bind_int64(stmt_, index, value); }
  int Step() { return sqlite3_step(stmt_); }
  std::string Text(int column) const {
    const unsigned char* text = sqlite3_column_text(stmt_, column);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
                : std::string();
  }
  std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int status_ = SQLITE_OK;
};

class SqliteRegister final : public Register {
 public:
  SqliteRegister(std::string path, sqlite3* db, int busy_wait_ms)
      : path_(std::move(path)), db_(db), busy_wait_ms_(busy_wait_ms) {}
  ~SqliteRegister() override { sqlite3_close_v2(db_); }

  std::string Where() const override { return "the antibody register " + path_; }

  Status Open() {
    sqlite3_busy_timeout(db_, busy_wait_ms_);
    DV_RETURN_IF_ERROR(Execute("BEGIN IMMEDIATE"));
    Status migrated = Migrate();
    if (!migrated.ok()) {
      IgnoreRollback();
      return migrated;
    }
    return Execute("COMMIT");
  }

  Status Record(const Identification& entry) override {
    DV_RETURN_IF_ERROR(Execute("BEGIN IMMEDIATE"));
    Status written = Insert(entry);
    if (!written.ok()) {
      IgnoreRollback();
      return written;
    }
    return Execute("COMMIT");
  }

  Result<std::vector<Identification>> History(std::string_view patient_id) override {
    return Select(std::string(kSelectIdentifications) + " WHERE patient_id = ?1" +
                      std::string(kIdentificationOrder),
                  patient_id);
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
  Status Failure(std::string_view doing) const {
    const int code = sqlite3_errcode(db_);
    const StatusCode kind = (code == SQLITE_NOTADB || code == SQLITE_CORRUPT) ? StatusCode::kCorrupt
                            : (code == SQLITE_BUSY || code == SQLITE_LOCKED)  ? StatusCode::kBusy
                                                                             : StatusCode::kIoError;
    std::string why = sqlite3_errmsg(db_);
    if (kind == StatusCode::kCorrupt) why += ": the file is damaged or is not a register";
    if (kind == StatusCode::kBusy) why += ": another program holds it";
    return Status(kind, Where() + ": " + std::string(doing) + ": " + why);
  }

  Status Execute(std::string_view sql) {
    const std::string text(sql);
    if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
      return Failure(text);
    }
    return Status::Ok();
  }

  // Runs the statements in one transaction; returns how many rows the last
  // one removed.
  Result<int> RemoveWhere(const std::array<std::string_view, 3>& statements,
                          const std::vector<std::string>& parameters) {
    DV_RETURN_IF_ERROR(Execute("BEGIN IMMEDIATE"));
    int removed = 0;
    Status status = [&]() -> Status {
      for (const std::string_view sql : statements) {
        Statement remove(db_, sql);
        if (remove.prepared() != SQLITE_OK) return Failure("removing entries");
        for (int i = 0; i < static_cast<int>(parameters.size()); ++i) {
          remove.Bind(i + 1, parameters[i]);
        }
        if (remove.Step() != SQLITE_DONE) return Failure("removing entries");
        removed = sqlite3_changes(db_);
      }
      return Status::Ok();
    }();
    if (!status.ok()) {
      IgnoreRollback();
      return status;
    }
    DV_RETURN_IF_ERROR(Execute("COMMIT"));
    return removed;
  }

  void IgnoreRollback() { sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr); }

  Status Migrate() {
    int version = 0;
    {
      Statement read(db_, "PRAGMA user_version");
      if (read.prepared() != SQLITE_OK || read.Step() != SQLITE_ROW) {
        return Failure("reading the schema version");
      }
      version = static_cast<int>(read.Int(0));
    }
    if (version > kSchemaVersion) {
      return Status(StatusCode::kInvalid,
                    Where() + ": its schema version " + std::to_string(version) +
                        " is newer than this program's " + std::to_string(kSchemaVersion));
    }
    if (version == 0) {
      // A new file has no table; a database of another program has some.
      Statement tables(db_, "SELECT count(*) FROM sqlite_master");
      if (tables.prepared() != SQLITE_OK || tables.Step() != SQLITE_ROW) {
        return Failure("reading the schema");
      }
      if (tables.Int(0) != 0) {
        return Status(StatusCode::kCorrupt,
                      Where() + ": the file is a database, but not a register");
      }
    }
    for (; version < kSchemaVersion; ++version) {
      for (const std::string_view sql : SqliteMigration(version + 1)) {
        DV_RETURN_IF_ERROR(Execute(sql));
      }
      DV_RETURN_IF_ERROR(Execute("PRAGMA user_version = " + std::to_string(version + 1)));
    }
    return Status::Ok();
  }

  Status Insert(const Identification& entry) {
    Statement insert(db_, kInsertIdentification);
    if (insert.prepared() != SQLITE_OK) return Failure("recording");
    const EncodedIdentification encoded = Encode(entry);
    for (int i = 0; i < static_cast<int>(encoded.fields.size()); ++i) {
      insert.Bind(i + 1, encoded.fields[i]);
    }
    if (insert.Step() != SQLITE_DONE) return Failure("recording");
    const std::int64_t id = sqlite3_last_insert_rowid(db_);
    int position = 0;
    for (const AntibodyEntry& antibody : entry.explanation) {
      Statement row(db_, kInsertAntibody);
      if (row.prepared() != SQLITE_OK) return Failure("recording");
      row.Bind(1, id);
      row.Bind(2, static_cast<std::int64_t>(position++));
      row.Bind(3, antibody.antigen);
      row.Bind(4, antibody.level);
      if (row.Step() != SQLITE_DONE) return Failure("recording");
    }
    position = 0;
    for (const AntigenCallEntry& call : entry.antigens) {
      Statement row(db_, kInsertAntigenCall);
      if (row.prepared() != SQLITE_OK) return Failure("recording");
      row.Bind(1, id);
      row.Bind(2, static_cast<std::int64_t>(position++));
      row.Bind(3, call.antigen);
      row.Bind(4, static_cast<std::int64_t>(call.positive ? 1 : 0));
      if (row.Step() != SQLITE_DONE) return Failure("recording");
    }
    return Status::Ok();
  }

  Result<std::vector<Identification>> Select(const std::string& sql,
                                             std::optional<std::string_view> patient_id) {
    // One read transaction: the lists of an identification match it.
    DV_RETURN_IF_ERROR(Execute("BEGIN"));
    Result<std::vector<Identification>> result = [&]() -> Result<std::vector<Identification>> {
      std::vector<std::pair<std::int64_t, Identification>> found;
      {
        Statement select(db_, sql);
        if (select.prepared() != SQLITE_OK) return Failure("reading");
        if (patient_id) select.Bind(1, *patient_id);
        int step;
        while ((step = select.Step()) == SQLITE_ROW) {
          EncodedIdentification encoded;
          for (int i = 0; i < static_cast<int>(encoded.fields.size()); ++i) {
            encoded.fields[i] = select.Text(i + 1);
          }
          found.emplace_back(select.Int(0), Decode(encoded));
        }
        if (step != SQLITE_DONE) return Failure("reading");
      }
      std::vector<Identification> identifications;
      for (auto& [id, entry] : found) {
        Statement antibodies(db_, kSelectAntibodies);
        if (antibodies.prepared() != SQLITE_OK) return Failure("reading");
        antibodies.Bind(1, id);
        int step;
        while ((step = antibodies.Step()) == SQLITE_ROW) {
          entry.explanation.push_back({antibodies.Text(0), antibodies.Text(1)});
        }
        if (step != SQLITE_DONE) return Failure("reading");
        Statement calls(db_, kSelectAntigenCalls);
        if (calls.prepared() != SQLITE_OK) return Failure("reading");
        calls.Bind(1, id);
        while ((step = calls.Step()) == SQLITE_ROW) {
          entry.antigens.push_back({calls.Text(0), calls.Int(1) != 0});
        }
        if (step != SQLITE_DONE) return Failure("reading");
        identifications.push_back(std::move(entry));
      }
      return identifications;
    }();
    IgnoreRollback();  // a read transaction has nothing to keep
    return result;
  }

  std::string path_;
  sqlite3* db_;
  int busy_wait_ms_;
};

}  // namespace

Result<std::unique_ptr<Register>> OpenSqliteRegister(const std::string& path, int busy_wait_ms) {
  sqlite3* db = nullptr;
  const int opened =
      sqlite3_open_v2(path.c_str(), &db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
  auto reg = std::make_unique<SqliteRegister>(path, db, busy_wait_ms);
  if (opened != SQLITE_OK) {
    return Status(StatusCode::kIoError, reg->Where() + ": cannot be opened: " +
                                            (db ? sqlite3_errmsg(db) : "out of memory"));
  }
  DV_RETURN_IF_ERROR(reg->Open());
  return std::unique_ptr<Register>(std::move(reg));
}

}  // namespace dorvesta::registry
