// The register on a PostgreSQL server, against a real server started for the
// tests (tests/registry/postgres_cluster.h).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "registry/register.h"
#include "tests/registry/postgres_cluster.h"

namespace dorvesta::registry {
namespace {

Identification Entry(const std::string& patient, const std::string& sample, const std::string& date,
                     std::vector<AntibodyEntry> antibodies = {}) {
  Identification entry;
  entry.patient_id = patient;
  entry.sample = sample;
  entry.result_date = date;
  entry.recorded = date;
  entry.result_files = {"RE" + sample + ".tra"};
  entry.explanation = std::move(antibodies);
  entry.remaining = {"Jka"};
  entry.policy = "Autores=BOTH Phases=ABCD";
  entry.antigens = {{"E", true}, {"c", false}};
  return entry;
}

class PostgresRegisterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
#ifndef _WIN32
    cluster_ = new PostgresCluster();
#endif
  }
  static void TearDownTestSuite() {
    delete cluster_;
    cluster_ = nullptr;
  }
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "the Windows build has the embedded register only";
#else
    ASSERT_TRUE(cluster_->ok()) << "no PostgreSQL server could be started (package postgresql)";
    // Each test starts from an empty register.
    std::unique_ptr<Register> reg = Open();
    ASSERT_NE(reg, nullptr);
    ASSERT_TRUE(reg->RemoveRecordedBefore("99999999999999").ok());
#endif
  }

  std::unique_ptr<Register> Open() {
    Result<std::unique_ptr<Register>> opened = OpenPostgresRegister(cluster_->connection());
    EXPECT_TRUE(opened.ok()) << opened.status().message();
    return opened.ok() ? std::move(*opened) : nullptr;
  }

  static PostgresCluster* cluster_;
};
PostgresCluster* PostgresRegisterTest::cluster_ = nullptr;

TEST_F(PostgresRegisterTest, KeepsWhatTheEmbeddedRegisterKeeps) {
  const Identification later = Entry("P1", "S2", "20250420090000");
  const Identification earlier = Entry("P1", "S1", "20250301090000", {{"Jka", "rule_of_three"}});
  const Identification other = Entry("P2", "S3", "20250310090000", {{"E", ""}, {"K", "p_le_0.05"}});
  {
    std::unique_ptr<Register> first = Open();
    for (const Identification* entry : {&later, &earlier, &other}) {
      ASSERT_TRUE(first->Record(*entry).ok());
    }
  }
  // Another workstation, opening the migrated schema.
  std::unique_ptr<Register> reg = Open();
  EXPECT_EQ(*reg->History("P1"), (std::vector<Identification>{earlier, later}));
  EXPECT_EQ(*reg->All(), (std::vector<Identification>{earlier, later, other}));
  ASSERT_TRUE(reg->Remove(later).ok());
  EXPECT_EQ(*reg->History("P1"), std::vector<Identification>{earlier});
  EXPECT_EQ(*reg->RemoveRecordedBefore("20250305000000"), 1);
  EXPECT_EQ(*reg->All(), std::vector<Identification>{other});
}

TEST_F(PostgresRegisterTest, AServerLostIsReportedAndUsedAgainWhenBack) {
  std::unique_ptr<Register> reg = Open();
  ASSERT_TRUE(cluster_->Stop());
  const Status lost = reg->Record(Entry("P1", "S1", "20250301090000"));
  EXPECT_EQ(lost.code(), StatusCode::kIoError);
  EXPECT_NE(lost.message().find("the antibody register on the server"), std::string::npos)
      << lost.message();
  const Result<std::unique_ptr<Register>> unreachable =
      OpenPostgresRegister(cluster_->connection());
  EXPECT_FALSE(unreachable.ok());
  EXPECT_NE(unreachable.status().message().find("cannot be reached"), std::string::npos)
      << unreachable.status().message();

  ASSERT_TRUE(cluster_->Start());
  const Status back = reg->Record(Entry("P1", "S1", "20250301090000"));
  ASSERT_TRUE(back.ok()) << back.message();
  EXPECT_EQ(reg->History("P1")->size(), 1u);
}

TEST_F(PostgresRegisterTest, TwoProcessesWritingAtOnceLoseNothing) {
#ifndef _WIN32
  const std::string self = std::string(DORVESTA_BINARY_DIR) + "/tests/registry_tests";
  const auto child = [&](const char* prefix) {
    return "DORVESTA_REGISTER_WRITER='pg:" + cluster_->connection() + "|" + prefix + "' '" + self +
           "' --gtest_filter=RegisterWriter.Child >/dev/null";
  };
  const std::string both = child("A") + " & a=$!; " + child("B") + " & b=$!; wait $a && wait $b";
  ASSERT_EQ(std::system(both.c_str()), 0) << both;
  const Result<std::vector<Identification>> all = Open()->All();
  ASSERT_TRUE(all.ok());
  EXPECT_EQ(all->size(), 80u);
#endif
}

}  // namespace
}  // namespace dorvesta::registry
