#include "core/startup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/assistant.h"
#include "core/config.h"
#include "platform/files/file_system.h"
#include "tests/core/assistant_on_memory.h"
#include "tests/core/recording_ui.h"

namespace dorvesta {
namespace {

LocalTime Noon() { return FromCivil({2026, 3, 14, 12, 0, 0}); }

struct StartedAssistant {
  explicit StartedAssistant(const std::string& config_text, bool write_config = true)
      : clock(Noon()), fs(&clock) {
    CopyReferenceFiles(fs);
    assistant = StartAssistant(
        fs, clock, ui, write_config ? std::optional<std::string>(config_text) : std::nullopt);
  }
  FixedClock clock;
  MemoryFileSystem fs;
  RecordingUserInterface ui;
  std::unique_ptr<Assistant> assistant;
};

TEST(Startup, WithoutConfigFileEveryDefaultApplies) {
  StartedAssistant run("", /*write_config=*/false);
  const AnalysisState& s = run.assistant->state();
  EXPECT_TRUE(run.ui.errors.empty());
  EXPECT_EQ(s.Source, "");
  EXPECT_EQ(s.Prefix, "RE");
  EXPECT_EQ(s.Extension, "tra");
  EXPECT_EQ(s.GridSource, "GridSource");
  EXPECT_EQ(s.Grid_Source, "GridSource");
  EXPECT_EQ(s.Phases, "ABCD");
  EXPECT_EQ(s.ResizeFactor, "100");
  EXPECT_EQ(s.Autores, "NO");
  EXPECT_EQ(s.Consolidated, "Consolidated");
  EXPECT_EQ(s.JNumber, "J6000xxxx");
  EXPECT_EQ(s.BagLenght, 9);
  EXPECT_EQ(s.instrnumber, 0);
  EXPECT_EQ(s.Memo10.Count(), 0);
  EXPECT_TRUE(run.assistant->timer_enabled());
  EXPECT_EQ(run.assistant->timer_interval_ms(), 1000);
  EXPECT_TRUE(run.assistant->visible);
  EXPECT_EQ(run.assistant->view().Caption, std::string("Dorvesta Ver.") + GetAppVersionStr());
}

TEST(Startup, CreatesWorkingFoldersAndStartsTheLog) {
  StartedAssistant run("", false);
  for (const char* folder : {"bin/Historical_grid", "Consolidated", "Dat_Source", "GridSource",
                             "Historical_grid", "log"}) {
    EXPECT_TRUE(run.fs.DirectoryExists(folder)) << folder;
  }
  const std::string log = *run.fs.ReadFile("log/log.txt");
  EXPECT_THAT(log, ::testing::HasSubstr("  start-up of Dorvesta " + GetAppVersionStr() + "\r\n"));
  EXPECT_THAT(log, ::testing::HasSubstr("no settings file bin/config.ini: the defaults apply"));
  EXPECT_THAT(log, ::testing::HasSubstr("folders in use: GridSource (setting GridSource)"));
}

// With a data folder (the working directory), the settings are its
// config.ini, and nothing is written beside the executable.
TEST(Startup, DataFolderHoldsTheSettingsAndNothingGoesBesideTheProgram) {
  FixedClock clock(Noon());
  MemoryFileSystem fs(&clock);
  CopyReferenceFiles(fs);
  ASSERT_TRUE(fs.WriteFile("bin/config.ini", "[Main]\nPrefix=BIN\n").ok());
  ASSERT_TRUE(fs.WriteFile("config.ini", "[Main]\nPrefix=DATA\n").ok());
  RecordingUserInterface ui;
  Assistant::Environment env;
  env.fs = &fs;
  env.clock = &clock;
  env.ui = &ui;
  env.executable_path = "bin/dorvesta";
  env.data_folder = "/var/lib/dorvesta";
  Assistant assistant(env);
  assistant.FormCreate();
  ASSERT_TRUE(ui.errors.empty()) << ui.errors[0];
  EXPECT_EQ(assistant.state().Prefix, "DATA");
  EXPECT_FALSE(fs.DirectoryExists("bin/Historical_grid"));
  EXPECT_TRUE(fs.DirectoryExists("Historical_grid"));
  EXPECT_THAT(*fs.ReadFile("log/log.txt"),
              ::testing::HasSubstr("  data folder \"/var/lib/dorvesta\"\r\n"));
}

TEST(Startup, ReadsKeysAsWrittenAndBuildsTheFolderList) {
  StartedAssistant run(
      "[Main]\nSource=in0\nConsolidated=\nVisible=no\nPrefix=R;E#=\nAutores=BOTH\n"
      "[Multi]\ninstrCount=2\ntraVision1=in1\ntraVision2=\ntraVision3=in3\n");
  const AnalysisState& s = run.assistant->state();
  EXPECT_TRUE(run.ui.errors.empty());
  EXPECT_EQ(s.Consolidated, "");        // present and empty: not the default
  EXPECT_TRUE(run.assistant->visible);  // only "NO" hides the window
  EXPECT_EQ(s.Prefix, "R;E#=");
  EXPECT_EQ(s.instrnumber, 2);
  EXPECT_EQ(s.Memo10.lines(), (std::vector<std::string>{"in0", "in1", "in3"}));
  EXPECT_EQ(s.traVision[0], "in1");
  EXPECT_EQ(s.traVision[2], "in3");
}

TEST(Startup, FailingStepStopsTheRestAndTheTimerNeverStarts) {
  struct Case {
    const char* config;
    const char* message_part;
  };
  const Case cases[] = {
      {"[Main]\nBagStart=x\n", "BagStart"},
      {"[Main]\nBagLenght=9.5\n", "BagLenght"},
      {"[Multi]\ninstrCount=two\n", "instrCount"},
      {"[Main]\nPrefix=\n", "Prefix"},
  };
  for (const Case& c : cases) {
    StartedAssistant run(c.config);
    ASSERT_EQ(run.ui.errors.size(), 1u) << c.config;
    EXPECT_NE(run.ui.errors[0].find(c.message_part), std::string::npos) << run.ui.errors[0];
    EXPECT_FALSE(run.assistant->timer_enabled()) << c.config;
    EXPECT_FALSE(run.assistant->startup_completed());
    EXPECT_TRUE(run.fs.DirectoryExists("Consolidated"));  // earlier steps kept their effect
  }
}

TEST(Settings, ComeFromTheFileOrTheDefaultsOrStopTheStartUp) {
  EXPECT_EQ(SettingsPath("", "/opt/lab"), "/opt/lab/config.ini");
  EXPECT_EQ(SettingsPath("site.ini", "/opt/lab"), "site.ini");
  struct Case {
    const char* name;
    Result<std::string> bytes;
    bool named;
    const char* outcome;  // the note, or "error: " and the message's start
    const char* source;   // the value of Source read, when there is one
  };
  const Case cases[] = {
      {"read", std::string("[Main]\r\nSource=in\r\n"), false, "settings read from lab.ini", "in"},
      {"named and read", std::string("[Main]\nSource=x\n"), true, "settings read from lab.ini",
       "x"},
      {"missing beside the program", NotFoundError("no file"), false,
       "no settings file lab.ini: the defaults apply", ""},
      {"named but missing", NotFoundError("no file"), true, "error: the settings file \"lab.ini\"",
       nullptr},
      {"there but unreadable", IoError("permission denied"), false,
       "error: the settings file \"lab.ini\"", nullptr},
  };
  for (const Case& c : cases) {
    const Result<SettingsText> settings = ChooseSettings(c.bytes, "lab.ini", c.named);
    if (c.source == nullptr) {
      ASSERT_FALSE(settings.ok()) << c.name;
      EXPECT_THAT("error: " + settings.status().message(), ::testing::StartsWith(c.outcome))
          << c.name;
      EXPECT_EQ(settings.status().code(), c.bytes.status().code()) << c.name;
      continue;
    }
    ASSERT_TRUE(settings.ok()) << c.name << ": " << settings.status().message();
    EXPECT_EQ(settings->note, c.outcome) << c.name;
    EXPECT_EQ(settings->ini.ReadString("Main", "Source", ""), c.source) << c.name;
  }
}

TEST(Startup, HiddenOnlyForExactlyNO) {
  EXPECT_FALSE(StartedAssistant("[Main]\nVisible=NO\n").assistant->visible);
  EXPECT_TRUE(StartedAssistant("[Main]\nVisible=No\n").assistant->visible);
}

TEST(WindowPlacement, FollowsTheExecutablesFirstCharacter) {
  struct Case {
    const char* executable;
    WorkArea area;
    int left, top;
  };
  const Case cases[] = {
      {"/opt/x/3dorvesta", {1920, 1040}, 340, 740},
      {"2dorvesta", {1366, 728}, 884, 142},  // 884.5 goes to the even neighbour
      {"4dorvesta", {1920, 1040}, 1300, 740},
      {"dorvesta", {1920, 1040}, 340, 220},
      {"5dorvesta", {1366, 728}, 202, 142},  // 201.5 goes to 202
  };
  for (const Case& c : cases) {
    const WindowPlacement p = PlaceWindow(c.executable, c.area);
    EXPECT_EQ(p.left, c.left) << c.executable;
    EXPECT_EQ(p.top, c.top) << c.executable;
  }
}

TEST(Version, HasFourNumbers) {
  const std::string version = GetAppVersionStr();
  EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 3) << version;
}

}  // namespace
}  // namespace dorvesta

namespace dorvesta {
namespace {

TEST(Startup, SettingsThatWouldLoseFilesAreRefused) {
  struct Case {
    std::string prefix, extension, min_age;
    std::string error;  // empty: accepted
  };
  const Case cases[] = {
      {"RE", "tra", "2", ""},
      {"R;E#=", "tra", "0", ""},
      {"", "tra", "2", "Prefix \"\": it is empty"},
      {"R*", "tra", "2", "Prefix \"R*\": it holds a wildcard"},
      {"RE", "*", "2", "Extension \"*\": it holds a wildcard"},
      {"RE", "t?a", "2", "wildcard"},
      {"in\\RE", "tra", "2", "folder separator"},
      {"RE", "tra/x", "2", "folder separator"},
      {"R E", "tra", "2", "blank"},
      {"RE", "tr:a", "2", "cannot hold"},
      {"RE", ".tra", "2", "without its dot"},
      {"RE", "tra", "-1", "MinFileAge \"-1\""},
      {"RE", "tra", "2s", "MinFileAge \"2s\""},
  };
  for (const Case& c : cases) {
    Config config;
    config.Prefix = c.prefix;
    config.Extension = c.extension;
    config.MinFileAge = c.min_age;
    const Status status = CheckSettings(config);
    if (c.error.empty()) {
      EXPECT_TRUE(status.ok()) << status.message();
      EXPECT_EQ(config.min_file_age, std::stoi(c.min_age));
    } else {
      EXPECT_NE(status.message().find(c.error), std::string::npos)
          << c.prefix << " " << c.extension << ": " << status.message();
    }
  }
}

}  // namespace
}  // namespace dorvesta
