#include "registry/register.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace dorvesta::registry {
namespace {

namespace fs = std::filesystem;

// A folder of its own for each test, removed at its end.
class RegisterTest : public ::testing::Test {
 protected:
  RegisterTest() {
    folder_ =
        fs::temp_directory_path() / ("dorvesta-register-" + std::to_string(std::random_device()()));
    fs::create_directories(folder_);
  }
  ~RegisterTest() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }

  std::unique_ptr<Register> Open(const std::string& name = "register.sqlite") {
    Result<std::unique_ptr<Register>> opened = OpenSqliteRegister(PathOf(name));
    EXPECT_TRUE(opened.ok()) << opened.status().message();
    return opened.ok() ? std::move(*opened) : nullptr;
  }

  fs::path folder_;
};

Identification Entry(const std::string& patient, const std::string& sample, const std::string& date,
                     std::vector<AntibodyEntry> antibodies = {}) {
  Identification entry;
  entry.patient_id = patient;
  entry.sample = sample;
  entry.result_date = date;
  entry.recorded = date;
  entry.result_files = {"RE" + sample + "_1.tra", "RE" + sample + "_2.tra"};
  entry.explanation = std::move(antibodies);
  entry.remaining = {"Jka", "K"};
  entry.policy = "Autores=BOTH Phases=ABCD";
  entry.antigens = {{"E", true}, {"e", false}, {"K", false}};
  return entry;
}

TEST_F(RegisterTest, KeepsEveryIdentificationAcrossReopeningInDateOrder) {
  const Identification later = Entry("P1", "S2", "20250420090000");
  const Identification earlier = Entry("P1", "S1", "20250301090000", {{"Jka", "rule_of_three"}});
  const Identification other = Entry("P2", "S3", "20250310090000", {{"E", ""}, {"K", "p_le_0.05"}});
  {
    std::unique_ptr<Register> reg = Open();
    ASSERT_NE(reg, nullptr);
    for (const Identification* entry : {&later, &earlier, &other}) {
      ASSERT_TRUE(reg->Record(*entry).ok());
    }
  }
  std::unique_ptr<Register> reg = Open();
  ASSERT_NE(reg, nullptr);
  const Result<std::vector<Identification>> p1 = reg->History("P1");
  ASSERT_TRUE(p1.ok()) << p1.status().message();
  EXPECT_EQ(*p1, (std::vector<Identification>{earlier, later}));
  EXPECT_TRUE(reg->History("P9")->empty());
  EXPECT_EQ(*reg->All(), (std::vector<Identification>{earlier, later, other}));

  const Result<int> removed = reg->RemoveRecordedBefore("20250315000000");
  ASSERT_TRUE(removed.ok());
  EXPECT_EQ(*removed, 2);
  EXPECT_EQ(*reg->All(), std::vector<Identification>{later});
}

TEST_F(RegisterTest, RefusesADamagedFileOrAnotherDatabaseAndLeavesThemAlone) {
  const std::string damaged = PathOf("damaged.sqlite");
  const std::string garbage(5000, 'x');
  std::ofstream(damaged, std::ios::binary) << garbage;
  Result<std::unique_ptr<Register>> opened = OpenSqliteRegister(damaged);
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.status().code(), StatusCode::kCorrupt);
  EXPECT_NE(opened.status().message().find(damaged), std::string::npos);
  EXPECT_EQ(fs::file_size(damaged), garbage.size());

  // A folder in place of the file cannot be opened either.
  fs::create_directories(PathOf("folder.sqlite"));
  EXPECT_FALSE(OpenSqliteRegister(PathOf("folder.sqlite")).ok());
  // An empty file is a new register.
  std::ofstream(PathOf("empty.sqlite")).close();
  EXPECT_NE(Open("empty.sqlite"), nullptr);
}

// The schema version is the file header's user version, a big-endian
// number at byte 60 of a SQLite file.
void SetUserVersion(const std::string& path, std::uint8_t version) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(60);
  const char bytes[4] = {0, 0, 0, static_cast<char>(version)};
  file.write(bytes, 4);
}

TEST_F(RegisterTest, RefusesANewerSchemaAndAnotherProgramsDatabase) {
  struct Case {
    std::uint8_t version;
    StatusCode code;
    const char* says;
  };
  const Case cases[] = {
      {kSchemaVersion + 1, StatusCode::kInvalid, "is newer than this program's"},
      // Tables, but no version: not ours.
      {0, StatusCode::kCorrupt, "the file is a database, but not a register"},
  };
  for (const Case& c : cases) {
    const std::string path = PathOf("version-" + std::to_string(c.version) + ".sqlite");
    {
      Result<std::unique_ptr<Register>> made = OpenSqliteRegister(path);
      ASSERT_TRUE(made.ok());
      ASSERT_TRUE((*made)->Record(Entry("P1", "S1", "20250301090000")).ok());
    }
    SetUserVersion(path, c.version);
    const Result<std::unique_ptr<Register>> opened = OpenSqliteRegister(path);
    ASSERT_FALSE(opened.ok()) << static_cast<int>(c.version);
    EXPECT_EQ(opened.status().code(), c.code);
    EXPECT_NE(opened.status().message().find(c.says), std::string::npos)
        << opened.status().message();
  }
}

TEST_F(RegisterTest, ALockHeldTooLongIsReportedAndTheRegisterWorksOnceItIsFree) {
#ifdef _WIN32
  GTEST_SKIP() << "the lock is held by Python's sqlite3, a Linux program here";
#else
  const std::string path = PathOf("locked.sqlite");
  Result<std::unique_ptr<Register>> reg = OpenSqliteRegister(path, /*busy_wait_ms=*/200);
  ASSERT_TRUE(reg.ok());
  // Another program holds the write lock for two seconds.
  const std::string ready = PathOf("ready");
  const std::string holder =
      "python3 -c \"import sqlite3, sys, time; c = sqlite3.connect(sys.argv[1], "
      "isolation_level=None); c.execute('BEGIN EXCLUSIVE'); open(sys.argv[2], 'w').close(); "
      "time.sleep(2)\" '" +
      path + "' '" + ready + "' &";
  ASSERT_EQ(std::system(holder.c_str()), 0);
  for (int i = 0; i < 100 && !fs::exists(ready); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(fs::exists(ready));
  const Status locked = (*reg)->Record(Entry("P1", "S1", "20250301090000"));
  EXPECT_EQ(locked.code(), StatusCode::kBusy);
  EXPECT_NE(locked.message().find("another program holds it"), std::string::npos)
      << locked.message();
  Status recorded = locked;
  for (int i = 0; i < 50 && !recorded.ok(); ++i) {
    recorded = (*reg)->Record(Entry("P1", "S1", "20250301090000"));
  }
  ASSERT_TRUE(recorded.ok()) << recorded.message();
  EXPECT_EQ((*reg)->History("P1")->size(), 1u);  // the failed attempt left nothing
#endif
}

TEST(RegisterText, WritesCsvWithOneLinePerAntibodyAndQuotesWhatNeedsIt) {
  Identification entry = Entry("P1", "S1", "20250301090000", {{"Jka", "rule_of_three"}, {"K", ""}});
  entry.policy = "a \"quoted\", text";
  Identification none = Entry("P2", "S2", "20250302090000");
  const std::string csv = HistoryCsv({entry, none});
  EXPECT_EQ(csv,
            "patient_id,sample,result_date,recorded,antibody,level,remaining,antigen_calls,"
            "result_files,policy\r\n"
            "P1,S1,20250301090000,20250301090000,anti-Jka,rule_of_three,Jka K,E+ e- K-,"
            "RES1_1.tra RES1_2.tra,\"a \"\"quoted\"\", text\"\r\n"
            "P1,S1,20250301090000,20250301090000,anti-K,,Jka K,E+ e- K-,"
            "RES1_1.tra RES1_2.tra,\"a \"\"quoted\"\", text\"\r\n"
            "P2,S2,20250302090000,20250302090000,,,Jka K,E+ e- K-,RES2_1.tra RES2_2.tra,"
            "Autores=BOTH Phases=ABCD\r\n");
  const std::string text = HistoryText("P1", {entry});
  EXPECT_NE(text.find("01/03/2025 09:00  sample S1"), std::string::npos) << text;
  EXPECT_NE(text.find("antibodies: anti-Jka (rule_of_three), anti-K"), std::string::npos);
  EXPECT_NE(text.find("antigen calls: E+ e- K-"), std::string::npos);
  EXPECT_EQ(HistoryText("P9", {}), "Antibody register, patient P9: no entry\n");
}

// Two processes append to one register at once: each waits for the other's
// transaction and nothing is lost. The child processes are this test program
// run again with DORVESTA_REGISTER_WRITER naming the register and a sample
// prefix (tests/registry/postgres_register_test.cc does the same on a
// server).
constexpr int kWritesPerProcess = 40;

TEST(RegisterWriter, Child) {
  const char* target = std::getenv("DORVESTA_REGISTER_WRITER");
  if (target == nullptr) GTEST_SKIP() << "run by TwoProcessesWritingAtOnceLoseNothing";
  // "PATH|PREFIX", or "pg:CONNECTION|PREFIX" for a register on a server.
  const std::string written = target;
  const std::string where = written.substr(0, written.rfind('|'));
  const std::string prefix = written.substr(written.rfind('|') + 1);
  Result<std::unique_ptr<Register>> reg = where.rfind("pg:", 0) == 0
                                              ? OpenPostgresRegister(where.substr(3))
                                              : OpenSqliteRegister(where);
  ASSERT_TRUE(reg.ok()) << reg.status().message();
  for (int i = 0; i < kWritesPerProcess; ++i) {
    const Status recorded =
        (*reg)->Record(Entry("P1", prefix + std::to_string(i), "20250301090000", {{"Jka", ""}}));
    ASSERT_TRUE(recorded.ok()) << recorded.message();
  }
}

TEST_F(RegisterTest, TwoProcessesWritingAtOnceLoseNothing) {
#ifdef _WIN32
  GTEST_SKIP() << "the child processes are started by a POSIX shell";
#else
  const std::string path = PathOf("shared.sqlite");
  ASSERT_NE(Open("shared.sqlite"), nullptr);  // created before both start
  const std::string self = std::string(DORVESTA_BINARY_DIR) + "/tests/registry_tests";
  const auto child = [&](const char* prefix) {
    return "DORVESTA_REGISTER_WRITER='" + path + "|" + prefix + "' '" + self +
           "' --gtest_filter=RegisterWriter.Child >/dev/null";
  };
  const std::string both = child("A") + " & a=$!; " + child("B") + " & b=$!; wait $a && wait $b";
  ASSERT_EQ(std::system(both.c_str()), 0) << both;
  std::unique_ptr<Register> reg = Open("shared.sqlite");
  const Result<std::vector<Identification>> all = reg->All();
  ASSERT_TRUE(all.ok());
  EXPECT_EQ(all->size(), 2u * kWritesPerProcess);
  for (const Identification& entry : *all) {
    EXPECT_EQ(entry.explanation, (std::vector<AntibodyEntry>{{"Jka", ""}})) << entry.sample;
  }
#endif
}

}  // namespace
}  // namespace dorvesta::registry
