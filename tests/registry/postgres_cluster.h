// A PostgreSQL server of its own for a test: a temporary cluster made with
// Debian's postgresql package, listening only on a socket in its folder,
// removed at the end. Root (as in CI) runs the server as the user postgres.
#ifndef DORVESTA_TESTS_REGISTRY_POSTGRES_CLUSTER_H_
#define DORVESTA_TESTS_REGISTRY_POSTGRES_CLUSTER_H_

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace dorvesta {

class PostgresCluster {
 public:
  // The folder of initdb and pg_ctl; empty when the package is not there.
  static std::string Binaries() {
    const std::filesystem::path root = "/usr/lib/postgresql";
    std::error_code error;
    for (const auto& version : std::filesystem::directory_iterator(root, error)) {
      if (std::filesystem::exists(version.path() / "bin/initdb")) {
        return (version.path() / "bin").string();
      }
    }
    return "";
  }

  PostgresCluster() {
    bin_ = Binaries();
    if (bin_.empty()) return;
    std::random_device random;
    folder_ = (std::filesystem::temp_directory_path() /
               ("dorvesta-pg-" + std::to_string(random() % 1000000)))
                  .string();
    port_ = 20000 + static_cast<int>(random() % 20000);
    std::filesystem::create_directories(folder_);
    as_ = Shell("test \"$(id -u)\" = 0") == 0 ? "runuser -u postgres -- " : "";
    if (!as_.empty()) Shell("chown postgres '" + folder_ + "'");
    ok_ = Shell(as_ + "'" + bin_ + "/initdb' -D '" + folder_ + "/data' -A trust -U dorvesta " +
                "--no-sync >'" + folder_ + "/initdb.log' 2>&1") == 0 &&
          Start();
  }
  ~PostgresCluster() {
    if (!bin_.empty()) {
      Stop();
      std::filesystem::remove_all(folder_);
    }
  }

  bool ok() const { return ok_; }
  std::string connection() const {
    return "host=" + folder_ + " port=" + std::to_string(port_) + " user=dorvesta dbname=postgres";
  }

  bool Start() {
    return Shell(as_ + "'" + bin_ + "/pg_ctl' -D '" + folder_ + "/data' -l '" + folder_ +
                 "/server.log' -w -o \"-k '" + folder_ + "' -c listen_addresses='' -p " +
                 std::to_string(port_) + " -F\" start >/dev/null") == 0;
  }
  bool Stop() {
    return Shell(as_ + "'" + bin_ + "/pg_ctl' -D '" + folder_ +
                 "/data' -m immediate -w stop >/dev/null 2>&1") == 0;
  }

 private:
  // 0 when the shell command succeeded.
  static int Shell(const std::string& command) { return std::system(command.c_str()) == 0 ? 0 : 1; }

  std::string bin_, folder_, as_;
  int port_ = 0;
  bool ok_ = false;
};

}  // namespace dorvesta

#endif  // DORVESTA_TESTS_REGISTRY_POSTGRES_CLUSTER_H_
