#include "core/assistant.h"

#include <exception>

#include "core/cycle.h"
#include "panel/antigram_converter.h"
#include "platform/abandon.h"
#include "platform/codepage.h"
#include "platform/ini_file.h"
#include "platform/paths.h"

namespace dorvesta {
namespace {

// The working folders, relative to the working directory, in creation order.
constexpr const char* kWorkingFolders[] = {"Consolidated", "Dat_Source", "GridSource",
                                           "Historical_grid", "log"};

void CreateFolderIfMissing(FileSystem& fs, const std::string& path) {
  if (!fs.DirectoryExists(path)) IgnoreFailure(fs.CreateDirectory(path));
}

}  // namespace

Assistant::Assistant(Environment env)
    : env_(std::move(env)), fs_(*env_.fs), clock_(*env_.clock), ui_(*env_.ui) {
  CHECK(env_.fs != nullptr && env_.clock != nullptr && env_.ui != nullptr);
}

std::string Assistant::ExecutableFolder() const {
  const std::string folder(DirName(env_.executable_path));
  return folder.empty() ? "." : folder;
}

// ---------------------------------------------------------------------------
// Start-up

bool Assistant::RunStartupStep(const std::function<void()>& step) {
  try {
    step();
    return true;
  } catch (const Abandon& error) {
    ui_.ShowError("start-up stopped: " + error.status().message());
  } catch (const std::exception& error) {
    ui_.ShowError(std::string("start-up stopped: unexpected error: ") + error.what());
  }
  return false;
}

void Assistant::FormCreate() {
  const std::function<void()> steps[] = {
      [&] { CreateFolderIfMissing(fs_, ExecutableFolder() + "/Historical_grid"); },
      [&] {
        for (const char* folder : kWorkingFolders) CreateFolderIfMissing(fs_, folder);
      },
      [&] {
        if (!fs_.FileExists("log/log.txt")) IgnoreFailure(fs_.WriteFile("log/log.txt", ""));
      },
      [&] { view_.Caption = std::string(kCaptionPrefix) + GetAppVersionStr(); },
      [&] {
        const std::string path =
            env_.config_path.empty() ? ExecutableFolder() + "/config.ini" : env_.config_path;
        // A missing file gives the defaults; one that exists but cannot be
        // read must not: the defaults could delete the laboratory's files.
        IniFile ini;
        Result<std::string> bytes = fs_.ReadFile(path);
        if (bytes.ok()) {
          ini = IniFile::Parse(DecodeFileText(*bytes));
        } else if (bytes.status().code() != StatusCode::kNotFound) {
          Require(bytes.status());
        }
        Require(ReadConfig(ini, state_));
        // An empty prefix matches no name, so every result file would be
        // deleted unanalysed.
        if (state_.Prefix.empty()) {
          Require(InvalidError(path + ": the setting Prefix is empty; it would delete every "
                                      "result file unanalysed"));
        }
      },
      [&] { Require(ConvertInstrumentCount(state_)); },
      [&] { state_.Memo10 = BuildFolderList(state_); },
      [&] { state_.ColorPlus.fill(""); },
      [&] { placement = PlaceWindow(env_.executable_path, env_.work_area); },
      [&] { LoadCodeTable(); },
      [&] { LoadAntigenTable(); },
      [&] {
        timer_enabled_ = true;
        timer_interval_ms_ = kFirstTickMs;
      },
      [&] { PrepareViewAfterStartup(); },
  };
  for (const auto& step : steps) {
    if (!RunStartupStep(step)) return;
  }
  startup_completed_ = true;
}

// ---------------------------------------------------------------------------
// Processing cycle

void Assistant::ShowOnce(const std::string& text) {
  if (shown_once_.insert(text).second) ui_.ShowError(text);
}

bool Assistant::RunForFile(const std::string& path, LocalTime last_write,
                           const std::function<void()>& work) {
  std::string message;
  try {
    work();
    failures_shown_.erase(path);
    return true;
  } catch (const Abandon& error) {
    message = error.status().message();
  } catch (const std::exception& error) {
    message = std::string("unexpected error: ") + error.what();
  }
  // The file stays where it is and is taken up again at the next tick; its
  // failure is shown once, and again only when the file has changed.
  const auto shown = failures_shown_.find(path);
  if (shown == failures_shown_.end() || shown->second != last_write) {
    ui_.ShowError(path + ": " + message + " (the file is kept and retried at each tick)");
    failures_shown_[path] = last_write;
  }
  return false;
}

void Assistant::Timer1Timer() {
  if (!state_.Consolidated.empty()) Purge();
  if (!state_.dat_Source.empty()) IntakeAntigramData();
  Button1Click();
  timer_interval_ms_ = kTickPeriodMs;
}

void Assistant::Purge() {
  state_.TempTime = PurgeCutoff(clock_.Now());
  const auto purge_folder = [&](const std::string& folder, const char* pattern) {
    Result<std::vector<DirEntry>> entries = fs_.List(folder, pattern);
    if (!entries.ok()) {
      ShowOnce("purge: " + entries.status().message());
      return;
    }
    for (const std::string& name : ExpiredNames(*entries, state_.TempTime)) {
      IgnoreFailure(fs_.RemoveFile(folder + "/" + name));
    }
  };
  purge_folder(state_.Consolidated, "*.txt");
  purge_folder("Historical_grid", "*.xls");
}

void Assistant::IntakeAntigramData() {
  Result<std::vector<DirEntry>> entries = fs_.List(state_.dat_Source, "*.dat");
  if (!entries.ok()) {
    ShowOnce("antigram data intake: " + entries.status().message());
    return;
  }
  for (const DirEntry& entry : *entries) {
    if (ui_.StopRequested()) return;
    const std::string path = state_.dat_Source + "/" + entry.name;
    RunForFile(path, entry.last_write, [&] {
      state_.OpenDialog1_FileName = path;
      state_.Memo5 = PrepareAntigramLines(Require(LoadTextList(fs_, path)));
      Button3Click();
      ShowImportNotice(entry.name);
      IgnoreFailure(fs_.RemoveFile(path));
    });
  }
}

void Assistant::Button1Click() {
  const bool multi = !state_.instrCount.empty();
  for (const FolderScan& scan : ScanPlan(state_, state_.Memo10)) {
    if (ui_.StopRequested()) return;
    if (scan.folder.empty()) {
      // An empty folder value would scan the root of the drive.
      ShowOnce(multi ? "a result folder of the folder list is empty (instrCount is larger than "
                       "the number of traVision folders set): that folder is skipped"
                     : "no result folder is configured (setting Source is empty): nothing is "
                       "scanned");
      continue;
    }
    if (multi) state_.Source = scan.folder;
    ScanFolder(scan.folder, scan.sort);
    if (multi && state_.AppVisible == "NO") Minimize();
  }
}

void Assistant::ScanFolder(const std::string& folder, bool sort) {
  Result<std::vector<DirEntry>> entries = fs_.List(folder, "*." + state_.Extension);
  if (!entries.ok()) {
    ShowOnce("result-file scan: " + entries.status().message());
    return;
  }
  for (const DirEntry& entry : *entries) {
    if (ui_.StopRequested()) return;
    Maximize();
    const std::string path = folder + "/" + entry.name;
    state_.OpenDialog1_FileName = path;
    if (!HasPrefix(entry.name, state_.Prefix)) {
      IgnoreFailure(fs_.RemoveFile(path));
      continue;
    }
    RunForFile(path, entry.last_write, [&] {
      state_.SR_Name = entry.name;
      if (sort) Button4Click();
      Button2Click();
    });
  }
}

}  // namespace dorvesta
