// The patient behind the sample as a step of the analysis: the automatic
// control, the antibody register across samples, restarts and the purge,
// and a register that cannot be used, which never changes another output.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/assistant.h"
#include "platform/files/file_system.h"
#include "registry/register.h"
#include "tests/analysis/example_result_files.h"
#include "tests/core/assistant_on_memory.h"
#include "tests/core/recording_ui.h"
#include "tests/registry/postgres_cluster.h"

namespace dorvesta {
namespace {

namespace stdfs = std::filesystem;

std::string Patient(const std::string& pid, const std::string& sample,
                    const std::string& grouping) {
  return "patient: " + pid +
         "\nfamily: GARCIA\nfirst: ANTOINE\nbirth: 19850111\nsample: " + sample + "\n" + grouping;
}
std::string Screen(const std::string& antibodies, const std::string& date) {
  return "test: 08 AbScr 3 cells\nclass: 0.8% Surgiscreen\nlot: 05512\nexpiry: 20251031\n"
         "date: " +
         date + "\nantibodies: " + antibodies + "\npanel: 8SS5512\n";
}
std::string PanelC(const std::string& antibodies, const std::string& date) {
  return "test: 21 AbID Panel C\nclass: Panel C\nlot: 07310\nexpiry: 20251130\n"
         "date: " +
         date + "\nantibodies: " + antibodies + "\npanel: RC7310\n";
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class PatientStep : public ::testing::Test {
 protected:
  PatientStep() {
    folder_ = stdfs::temp_directory_path() /
              ("dorvesta-patient-" + std::to_string(std::random_device()()));
    stdfs::create_directories(folder_);
    register_path_ = (folder_ / "register.sqlite").string();
    Reset();
  }
  ~PatientStep() override {
    assistant_.reset();  // Windows removes no file a program holds open
    std::error_code ignored;
    stdfs::remove_all(folder_, ignored);
  }

  void Reset() {
    assistant_.reset();
    memory_ = std::make_unique<MemoryFileSystem>(&clock_);
    ui_ = RecordingUserInterface();
    CopyReferenceFiles(*memory_);
    for (const char* document : {"GridSource/8SS5512.xml", "GridSource/RC7310.xml"}) {
      CopyExampleFile(*memory_, document, document);
    }
    for (const char* folder :
         {"Results", "Pictures/Grid", "Pictures/Resolution", "LIS", "Reports"}) {
      EXPECT_TRUE(memory_->CreateDirectory(folder).ok());
    }
  }

  // Start-up (again) on the same files; `with_register` names the register
  // file.
  void Start(bool with_register, const std::string& extra = "") {
    assistant_.reset();
    assistant_ =
        StartAssistant(*memory_, clock_, ui_,
                       "[Main]\nSource=Results\nGridDest=Pictures/Grid\n"
                       "ResolvDest=Pictures/Resolution\nInfoToLis=LIS\nAutores=BOTH\n"
                       "ReportDest=Reports\n" +
                           (with_register ? "Register=" + register_path_ + "\n" : "") + extra);
  }

  void Analyse(const std::string& name, const std::string& description) {
    ASSERT_TRUE(memory_->WriteFile("Results/" + name, ExampleResultFile(description)).ok());
    memory_->SetLastWrite("Results/" + name, {clock_.Now().seconds - 60});
    assistant_->Timer1Timer();
    EXPECT_FALSE(memory_->FileExists("Results/" + name)) << "not analysed: " << name;
  }

  std::string Report(const std::string& sample, const std::string& extension) {
    return memory_->ReadFile("Reports/" + sample + extension).value_or("");
  }

  // Every file but the reports, the settings and the log, by path.
  std::map<std::string, std::string> OtherOutputs() {
    std::map<std::string, std::string> files;
    for (const std::string& path : memory_->Files()) {
      if (path.rfind("Reports/", 0) != 0 && path != "bin/config.ini" && path != "log/log.txt") {
        files[path] = *memory_->ReadFile(path);
      }
    }
    return files;
  }

  std::vector<registry::Identification> Registered(const std::string& pid) {
    Result<std::unique_ptr<registry::Register>> reg = registry::OpenSqliteRegister(register_path_);
    EXPECT_TRUE(reg.ok()) << reg.status().message();
    if (!reg.ok()) return {};
    return (*reg)->History(pid).value_or(std::vector<registry::Identification>{});
  }

  stdfs::path folder_;
  std::string register_path_;
  FixedClock clock_{FromCivil({2025, 3, 18, 12, 0, 0})};
  std::unique_ptr<MemoryFileSystem> memory_;
  RecordingUserInterface ui_;
  std::unique_ptr<Assistant> assistant_;
};

TEST_F(PatientStep, APositiveAutocontrolIsSaidOnceAtTheTopOfTheReportAndInTheLog) {
  Start(false);
  const std::string file =
      Patient("P1", "S1", "rh: POS\nauto: POS\n") + Screen("K", "20250318101000");
  Analyse("RE1.tra", file);
  Analyse("RE2.tra", file);
  // The second delivery is also told as one already analysed.
  EXPECT_TRUE(ui_.errors.empty());
  const std::string warning =
      "sample S1: the patient's own cells reacted: possible autoantibody or recent "
      "transfusion; the exclusions of this sample need review";
  EXPECT_EQ(std::count(ui_.warnings.begin(), ui_.warnings.end(), warning), 1);
  EXPECT_TRUE(Has(*memory_->ReadFile("log/log.txt"), "warning: " + warning));
  const std::string page = Report("S1", ".html");
  EXPECT_LT(page.find("own cells reacted"), page.find("<h2>Summary</h2>"));
  // A later file of another patient without the control line warns of nothing.
  Analyse("RE3.tra", Patient("P2", "S2", "rh: POS\n") + Screen("K", "20250318101000"));
  EXPECT_TRUE(ui_.errors.empty());
  EXPECT_EQ(std::count(ui_.warnings.begin(), ui_.warnings.end(), warning), 1);
  EXPECT_FALSE(Has(Report("S2", ".html"), "own cells reacted"));
}

TEST_F(PatientStep, AnEarlierAntiJkaIsNamedWhenALaterSampleNoLongerShowsIt) {
  Start(true);
  Analyse("RE1.tra", Patient("P1", "S1", "rh: POS\npheno: CcEe\n") +
                         Screen("Jka", "20250318090000") + PanelC("Jka", "20250318093000"));
  ASSERT_TRUE(ui_.errors.empty()) << ui_.errors[0];
  const std::vector<registry::Identification> first = Registered("P1");
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].explanation, (std::vector<registry::AntibodyEntry>{{"Jka", "rule_of_three"}}));
  EXPECT_EQ(first[0].antigens.size(), 5u);  // D, C, E, c, e

  // A month later, after a restart and the seven-day purge, a new sample
  // whose cells no longer react: the consolidation file has gone, the
  // register has not.
  clock_.Set({clock_.Now().seconds + 30 * 24 * 3600});
  Start(true);
  assistant_->Timer1Timer();
  EXPECT_FALSE(memory_->FileExists("Consolidated/S1.txt"));
  Analyse("RE2.tra",
          Patient("P1", "S2", "") + Screen("", "20250417090000") + PanelC("", "20250417093000"));
  ASSERT_TRUE(ui_.errors.empty()) << ui_.errors[0];
  const std::string page = Report("S2", ".html");
  EXPECT_TRUE(Has(page,
                  "anti-Jka: sample S1, 18/03/2025, rule_of_three; earlier antibody, not "
                  "detected now; antigen-negative blood stays required"))
      << page;
  EXPECT_TRUE(Has(page, ">earlier antibody, not detected now</td>"));
  // The file has no phenotype: the first sample's calls are used.
  const std::string json = Report("S2", ".json");
  EXPECT_TRUE(Has(json, "\"E\": {\"call\": \"positive\", \"earlier_sample\": \"S1\"}")) << json;
  EXPECT_EQ(Registered("P1").size(), 2u);

  // A retention of ten days removes the month-old identification at
  // start-up; a retention that is no number stops the start-up and removes
  // nothing.
  Start(true, "RegisterRetention=ten\n");
  ASSERT_EQ(ui_.errors.size(), 1u);
  EXPECT_TRUE(Has(ui_.errors[0], "setting RegisterRetention \"ten\"")) << ui_.errors[0];
  EXPECT_EQ(Registered("P1").size(), 2u);
  Start(true, "RegisterRetention=10\n");
  const std::vector<registry::Identification> kept = Registered("P1");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].sample, "S2");
}

TEST_F(PatientStep, ARegisterChangesNoOtherOutputAndADamagedOneStopsNothing) {
  const std::string first =
      Patient("P1", "S1", "rh: POS\npheno: CcEe\n") + Screen("Jka", "20250318090000");
  const std::string second = Patient("P1", "S2", "") + Screen("", "20250318110000");
  Start(false);
  Analyse("RE1.tra", first);
  Analyse("RE2.tra", second);
  ASSERT_TRUE(ui_.errors.empty()) << ui_.errors[0];
  const std::map<std::string, std::string> without = OtherOutputs();

  for (const bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "damaged register" : "register");
    Reset();
    stdfs::remove(register_path_);
    if (damaged) std::ofstream(register_path_, std::ios::binary) << std::string(4096, 'x');
    Start(true);
    Analyse("RE1.tra", first);
    Analyse("RE2.tra", second);
    EXPECT_EQ(OtherOutputs(), without);
    if (damaged) {
      ASSERT_EQ(ui_.errors.size(), 1u);
      EXPECT_TRUE(Has(ui_.errors[0], register_path_)) << ui_.errors[0];
      EXPECT_TRUE(Has(ui_.errors[0], "damaged")) << ui_.errors[0];
      EXPECT_EQ(stdfs::file_size(register_path_), 4096u);
      EXPECT_TRUE(Has(Report("S2", ".html"), "the antibody register cannot be used"));
    } else {
      EXPECT_TRUE(ui_.errors.empty()) << ui_.errors[0];
      EXPECT_TRUE(Has(Report("S2", ".html"), "anti-Jka: sample S1"));
    }
  }
}

TEST_F(PatientStep, AnEmptyPatientIdentifierGivesNoHistoryAndAWarning) {
  Start(true);
  Analyse("RE1.tra", Patient("P1", "S1", "") + Screen("Jka", "20250318090000"));
  Analyse("RE2.tra", Patient("", "S2", "") + Screen("", "20250318110000"));
  Analyse("RE3.tra", Patient("", "S2", "") + Screen("", "20250318110000"));
  EXPECT_TRUE(ui_.errors.empty());
  EXPECT_EQ(std::count_if(ui_.warnings.begin(), ui_.warnings.end(),
                          [](const std::string& warning) {
                            return Has(warning,
                                       "sample S2: the result file gives no patient identifier");
                          }),
            1);
  const std::string page = Report("S2", ".html");
  EXPECT_TRUE(Has(page, "not looked up: the result file gives no patient identifier"));
  EXPECT_FALSE(Has(page, "anti-Jka: sample S1"));
  EXPECT_TRUE(Registered("").empty());
  EXPECT_EQ(Registered("P1").size(), 1u);
}

TEST_F(PatientStep, TheCommandLinePrintsAPatientAndExportsEveryEntry) {
  Start(true);
  Analyse("RE1.tra", Patient("P1", "S1", "pheno: CcEe\n") + Screen("Jka", "20250318090000"));
  const Result<std::string> text = assistant_->HistoryOf("P1");
  ASSERT_TRUE(text.ok()) << text.status().message();
  EXPECT_TRUE(Has(*text, "sample S1")) << *text;
  EXPECT_TRUE(Has(*text, "antigen calls: C+ E+ c+ e+")) << *text;
  ASSERT_TRUE(assistant_->ExportHistory("history.csv").ok());
  const std::string csv = memory_->ReadFile("history.csv").value_or("");
  EXPECT_TRUE(Has(csv, "\r\nP1,S1,20250318090000,")) << csv;

  Start(false);
  EXPECT_EQ(assistant_->HistoryOf("P1").status().code(), StatusCode::kInvalid);
}

TEST_F(PatientStep, AServerThatCannotBeReachedGetsTheIdentificationsWhenBack) {
#ifdef _WIN32
  GTEST_SKIP() << "the Windows build has the embedded register only";
#else
  PostgresCluster cluster;
  ASSERT_TRUE(cluster.ok()) << "no PostgreSQL server could be started (package postgresql)";
  ASSERT_TRUE(cluster.Stop());
  Start(true, "RegisterServer=" + cluster.connection() + "\n");
  ASSERT_EQ(ui_.errors.size(), 1u);
  EXPECT_TRUE(Has(ui_.errors[0], "cannot be reached")) << ui_.errors[0];
  Analyse("RE1.tra", Patient("P1", "S1", "rh: POS\npheno: CcEe\n") +
                         Screen("Jka", "20250318090000") + PanelC("Jka", "20250318093000"));
  EXPECT_EQ(ui_.errors.size(), 1u);
  EXPECT_TRUE(Has(Report("S1", ".html"), "server cannot be reached"));
  EXPECT_EQ(Registered("P1").size(), 1u);  // kept in the local file

  ASSERT_TRUE(cluster.Start());
  clock_.Set({clock_.Now().seconds + 120});
  Analyse("RE2.tra",
          Patient("P1", "S2", "") + Screen("", "20250318110000") + PanelC("", "20250318113000"));
  EXPECT_EQ(ui_.errors.size(), 1u) << ui_.errors.back();
  EXPECT_TRUE(Has(Report("S2", ".html"), "anti-Jka: sample S1"));
  EXPECT_TRUE(Registered("P1").empty());  // sent
  Result<std::unique_ptr<registry::Register>> server =
      registry::OpenPostgresRegister(cluster.connection());
  ASSERT_TRUE(server.ok()) << server.status().message();
  const std::vector<registry::Identification> sent = *(*server)->History("P1");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].sample, "S1");
#endif
}

}  // namespace
}  // namespace dorvesta
