#include "core/startup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/assistant.h"
#include "core/config.h"
#include "core/rule_out_settings.h"
#include "platform/files/file_system.h"
#include "platform/text/codepage.h"
#include "tests/core/assistant_on_memory.h"
#include "tests/core/recording_ui.h"

namespace dorvesta {
namespace {

LocalTime Noon() { return FromCivil({2026, 3, 14, 12, 0, 0}); }

// Without write_config no settings file is written and config_text is ignored; this differs from
// an empty file, which would exist. The clock is declared before the file system that takes its
// address, and the assistant last, so it is destroyed before everything it was given.
struct StartedAssistant {
  explicit StartedAssistant(const std::string& config_text, bool write_config = true)
      : clock(Noon()), fs(&clock) {
    // Must come first, as start-up loads its tables from these files.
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
  // Start-up replaces the caption a fresh view has and adds the version.
  EXPECT_EQ(run.assistant->view().Caption, std::string("Dorvesta Ver.") + GetAppVersionStr());
}

// The folders do not exist beforehand: the test creates none, so start-up has to.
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
      "[Main]\nSource=in0\nConsolidated=\nVisible=YES\nPrefix=R;E#=\nAutores=BOTH\n"
      "[Multi]\ninstrCount=2\ntraVision1=in1\ntraVision2=\ntraVision3=in3\n");
  const AnalysisState& s = run.assistant->state();
  EXPECT_TRUE(run.ui.errors.empty());
  EXPECT_EQ(s.Consolidated, "");  // present and empty: not the default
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
      {"[Main]\nEnzymePrograms=24 AbID Papain Panel C, 99 No Such Test\n",
       "EnzymePrograms: the test program \"99 No Such Test\" is not in the code table"},
      {"[Main]\nRuleOutPolicy=strict\n", "RuleOutPolicy \"strict\" is not a profile"},
      {"[Main]\nRuleOutPolicy=lab.txt\n", "RuleOutPolicy \"lab.txt\" is not a profile"},
      {"[Main]\nRuleOutPolicy=\n", "RuleOutPolicy is empty"},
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
  // A settings file named by the caller is used just as given; otherwise config.ini is looked for
  // in the given folder.
  EXPECT_EQ(SettingsPath("", "/opt/lab"), "/opt/lab/config.ini");
  EXPECT_EQ(SettingsPath("site.ini", "/opt/lab"), "site.ini");
  struct Case {
    const char* name;
    Result<std::string> bytes;
    bool named;
    const char* outcome;  // the note, or "error: " and the message's start
    const char* source;   // the value of Source read, when there is one
  };
  // Falling back to the defaults is allowed in one case only: the file is missing and nobody asked
  // for it by name. A named file that is missing, or one that exists but cannot be read, stops the
  // start-up.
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
    // No expected value marks a case that must fail.
    if (c.source == nullptr) {
      ASSERT_FALSE(settings.ok()) << c.name;
      EXPECT_THAT("error: " + settings.status().message(), ::testing::StartsWith(c.outcome))
          << c.name;
      // The message is new but the code is that of the failed read, so a caller can still tell a
      // missing file from an unreadable one.
      EXPECT_EQ(settings.status().code(), c.bytes.status().code()) << c.name;
      continue;
    }
    ASSERT_TRUE(settings.ok()) << c.name << ": " << settings.status().message();
    EXPECT_EQ(settings->note, c.outcome) << c.name;
    EXPECT_EQ(settings->ini.ReadString("Main", "Source", ""), c.source) << c.name;
  }
}

TEST(Startup, HiddenOnlyForNO) {
  EXPECT_FALSE(StartedAssistant("[Main]\nVisible=NO\n").assistant->visible);
  EXPECT_TRUE(StartedAssistant("[Main]\nVisible=YES\n").assistant->visible);
}

// Settings that Windows would read otherwise, or that would switch work off
// without a word: each stops the start-up, naming the line and what to write.
TEST(Startup, SettingsReadOtherwiseOrNotAtAllStopIt) {
  using namespace std::string_literals;
  struct Case {
    std::string config;
    std::vector<std::string> message_parts;
  };
  const Case cases[] = {
      {"[Main]\nSource=in\nInfoTolls=LIS\n",
       {"config.ini, line 3: unknown setting \"InfoTolls\" in [Main] (the nearest known one is "
        "InfoToLis)"}},
      // A file cut short in the middle of a key.
      {"[Main]\nSource=in\nInfoTo", {"line 3: unknown setting \"InfoTo\"", "InfoToLis"}},
      // Windows keeps an inline comment as part of the value.
      {"[Main]\nAutores=BOTH ; both\n",
       {"line 2: setting Autores \"BOTH ; both\": allowed is NO, YES or BOTH"}},
      {"[Main]\nAutores=yes\n", {"setting Autores \"yes\""}},
      {"[Main]\nAutores=\n", {"setting Autores \"\""}},
      {"[Main]\nVisible=No\n", {"setting Visible \"No\": allowed is YES or NO"}},
      {"[Main]\nInfoToLis=\nSource=in\ninfotolis=LIS\n",
       {"line 4: the setting InfoToLis is given a second time (first on line 2)"}},
      {"[Main]\nSource=in\n[Multi]\ninstrCount=\n[main]\nInfoToLis=LIS\n",
       {"line 5: a second section [main]: only the first is read"}},
      // Windows reads the keys after a section line without its "]" in the
      // section before it.
      {"[Main]\nSource=in\n[Multi\ninstrCount=2\n",
       {"line 3: \"[Multi\" is a section line without its \"]\"",
        "; line 4: unknown setting \"instrCount\" in [Main] (the nearest known one is instrCount "
        "(in [Multi]))"}},
      {"[Mian]\nSource=in\n", {"line 1: unknown section [Mian] (the nearest known one is [Main])"}},
      {"Source=in\n[Main]\n", {"line 1: \"Source\" stands before the first section"}},
      {"[Main\nSource=in\n",
       {"line 1: \"[Main\" is a section line without its \"]\"",
        "line 2: \"Source\" stands before the first section"}},
      {"[Main]\nAutores\n", {"line 2: the setting Autores has no \"=\""}},
      {"[Main]\nSource=in\0put\n"s, {"line 2: the setting \"Source\" holds a NUL character"}},
      {"[Main]\nReportCells=many\n",
       {"setting ReportCells \"many\": allowed is a whole number "
        "from 0 to 20"}},
      {"[Main]\nResizeFactor=0\n", {"setting ResizeFactor \"0\""}},
      {"[Main]\nMinFileAge=-1\n", {"setting MinFileAge \"-1\""}},
      {"[Multi]\ninstrCount=11\n",
       {"setting instrCount \"11\": allowed is a whole number from 0 to 10, or nothing"}},
  };
  for (const Case& c : cases) {
    StartedAssistant run(c.config);
    ASSERT_EQ(run.ui.errors.size(), 1u) << c.config;
    for (const std::string& part : c.message_parts) {
      EXPECT_THAT(run.ui.errors[0], ::testing::HasSubstr(part)) << c.config;
    }
    EXPECT_FALSE(run.assistant->timer_enabled()) << c.config;
    EXPECT_FALSE(run.assistant->startup_completed()) << c.config;
  }
}

TEST(Startup, SaysWhatTheSettingsSwitchOff) {
  StartedAssistant run("[Main]\nSource=in\nAutores=NO\n");
  const std::string line =
      "start-up done: off: no antigram data taken in (DAT_Source is empty); no identification "
      "(Autores=NO); no grid pictures (GridDest is empty); no LIS upload (InfoToLis is empty); no "
      "resized pictures (ResizeFactor=100)";
  EXPECT_EQ(run.ui.infos, std::vector<std::string>{line});
  EXPECT_THAT(*run.fs.ReadFile("log/log.txt"), ::testing::HasSubstr("  " + line + "\r\n"));

  struct Case {
    std::string config;
    std::vector<std::string> off;
  };
  const std::string on =
      "Source=in\nDAT_Source=dat\nInfoToLis=LIS\nReportDest=Reports\nGridDest=grid\n"
      "ResolvDest=resolution\nResizeFactor=50\nResizedImageDest=small\n";
  const Case cases[] = {
      {"[Main]\nAutores=YES\n" + on, {}},
      {"[Main]\nAutores=BOTH\nPhases=BCD\n" + on, {"no identification (Phases=BCD holds no A)"}},
      {"[Main]\nAutores=YES\nPhases=A\n" + on,
       {"no candidate list kept per sample (Phases=A holds no ABCD)"}},
      {"[Main]\nAutores=YES\nConsolidated=\n" + on,
       {"no candidate list kept per sample (Consolidated is empty)",
        "no purge of old files (Consolidated is empty)"}},
      {"[Main]\nAutores=YES\n" + on + "[Multi]\ninstrCount=0\n",
       {"no result file analysed (instrCount=0)"}},
      {"[Main]\nAutores=YES\nSource=\nDAT_Source=dat\nInfoToLis=LIS\nReportDest=Reports\n"
       "ResizeFactor=50\n",
       {"no result file analysed (Source is empty)", "no grid pictures (GridDest is empty)",
        "no identification pictures (ResolvDest is empty)",
        "no resized pictures (ResizedImageDest is empty)"}},
  };
  for (const Case& c : cases) {
    Config config;
    ASSERT_TRUE(ReadConfig(IniFile::Parse(c.config), config).ok());
    ASSERT_TRUE(ConvertInstrumentCount(config).ok());
    EXPECT_EQ(WorkSwitchedOff(config), c.off) << c.config;
  }
  EXPECT_EQ(StartedAssistant("[Main]\nAutores=YES\n" + on).ui.infos,
            std::vector<std::string>{"start-up done: every step is on"});
}

TEST(Settings, AreReadAsUtf8WhenTheyAreElseAsWindows1252) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* note;
  };
  const Case cases[] = {
      {"UTF-8 without a byte-order mark", "[Main]\nSource=R\xC3\xA9sultats\n",
       "settings read from lab.ini (UTF-8)"},
      {"UTF-8 with one", "\xEF\xBB\xBF[Main]\nSource=R\xC3\xA9sultats\n",
       "settings read from lab.ini (UTF-8)"},
      {"Windows-1252", "[Main]\nSource=R\xE9sultats\n",
       "settings read from lab.ini (Windows-1252)"},
      {"UTF-16", "\xFF\xFE" + Utf8ToUtf16Le("[Main]\nSource=R\xC3\xA9sultats\n"),
       "settings read from lab.ini (UTF-16)"},
  };
  for (const Case& c : cases) {
    const Result<SettingsText> settings = ChooseSettings(c.bytes, "lab.ini", true);
    ASSERT_TRUE(settings.ok()) << c.name;
    EXPECT_EQ(settings->note, c.note) << c.name;
    EXPECT_EQ(settings->ini.ReadString("Main", "Source", ""), "R\xC3\xA9sultats") << c.name;
  }
}

// The digit is taken from the file name, not from its path: 2 is the upper right quarter of the
// work area, 3 the lower left, 4 the lower right, and anything else the upper left. The expected
// places are the quarter's centre less 140 across and 40 down: for 4 on 1920 by 1040, 1440 - 140 =
// 1300 and 780 - 40 = 740.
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
    // For 2 on a height of 728 the centre is at 182, which gives 142.
    EXPECT_EQ(p.top, c.top) << c.executable;
  }
}

TEST(Version, HasFourNumbers) {
  const std::string version = GetAppVersionStr();
  // Three dots separate four parts.
  EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 3) << version;
}

}  // namespace
}  // namespace dorvesta

namespace dorvesta {
namespace {

TEST(Startup, NamesTheRuleOutPolicyAndTheProgramKindsInTheLog) {
  FixedClock clock(Noon());
  MemoryFileSystem fs(&clock);
  RecordingUserInterface ui;
  CopyReferenceFiles(fs);
  const std::string table =
      "antigen;homozygous;heterozygous;unless homozygous reacted;anti-D;low incidence;fewer\n"
      "K;1;2;;;;\n";
  ASSERT_TRUE(fs.WriteFile("lab.txt", table).ok());
  const auto assistant =
      StartAssistant(fs, clock, ui,
                     "[Main]\nRuleOutPolicy=lab.txt\nEnzymePrograms=24 AbID Papain Panel C\n"
                     "RoomTemperaturePrograms=22 AbID Panel A\n");
  EXPECT_TRUE(ui.errors.empty()) << ui.errors[0];
  const std::string log = *fs.ReadFile("log/log.txt");
  // The SHA-1 of the table's bytes.
  EXPECT_THAT(log, ::testing::HasSubstr(
                       "rule-out policy lab.txt (SHA-1 288a5614993bb1494c6d4f9421017f483981b68a); "
                       "test programs Enz=enzyme, PnA=room_temperature, the others antiglobulin"));

  StartedAssistant defaults("");
  EXPECT_THAT(*defaults.fs.ReadFile("log/log.txt"),
              ::testing::HasSubstr("rule-out policy system; test programs all antiglobulin"));
}

TEST(ProgramKinds, ComeFromTheCodeTableAndRefuseColumnsOfTwoKinds) {
  StringGrid codes(10, 4);
  const char* headings[] = {"Scr", "PnC", "PnA", "PnB", "Enz", "DAT", "AC"};
  for (int n = 1; n <= 7; ++n) codes.SetText(2 + n, 0, headings[n - 1]);
  const char* rows[][3] = {
      {"Panel C", "RC", "2"}, {"Papain C", "RC", "5"}, {"Papain A", "RA", "5"}};
  for (int row = 1; row <= 3; ++row) {
    for (int col = 0; col < 3; ++col) codes.SetText(col, row, rows[row - 1][col]);
  }
  struct Case {
    const char* enzyme;
    const char* dtt;
    std::string error;  // empty: accepted
  };
  const Case cases[] = {
      {"", "", ""},
      {"Papain C, Papain A", "", ""},
      {"Papain C", "", "\"Papain C\" and \"Papain A\" write into the result column \"Enz\""},
      {"Papain C,Papain A", "Papain A", "\"Papain A\" is given two kinds"},
      {"Papain B", "", "\"Papain B\" is not in the code table"},
  };
  for (const Case& c : cases) {
    Config config;
    config.EnzymePrograms = c.enzyme;
    config.DttPrograms = c.dtt;
    const Result<ProgramKinds> kinds = ReadProgramKinds(config, codes);
    if (c.error.empty()) {
      ASSERT_TRUE(kinds.ok()) << kinds.status().message();
      EXPECT_EQ(kinds->size(), std::string(c.enzyme).empty() ? 0u : 1u);
      if (!kinds->empty()) {
        EXPECT_EQ(kinds->at("Enz"), report::ProgramKind::kEnzyme);
      }
    } else {
      ASSERT_FALSE(kinds.ok()) << c.enzyme;
      EXPECT_THAT(kinds.status().message(), ::testing::HasSubstr(c.error));
    }
  }
}

TEST(Startup, SettingsThatWouldLoseFilesAreRefused) {
  struct Case {
    std::string prefix, extension, min_age;
    std::string error;  // empty: accepted
  };
  // The error is only a part of the message. Where the reason alone matters, as with "wildcard",
  // the quoted value is left out.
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
    // Besides checking, this turns the text of MinFileAge into the number min_file_age. The whole
    // text must be a number of zero or more: "0" is accepted, "-1" and "2s" are not.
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
