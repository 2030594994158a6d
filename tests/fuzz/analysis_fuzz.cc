// Fuzz target for the whole analysis of one result file: start-up, then two
// ticks on a file system in memory with every output on (pictures of both
// kinds, resized copies, workbooks, candidate lists, uploads, the
// identification report). The second tick is given the same bytes followed
// by a line end, another export of the same content (the very same bytes
// would be known as analysed and write nothing), so that the analysis reads
// back its own candidate list, workbooks, evidence and journal. Any file
// must end in outputs or a reported error, never a crash, a hang or an
// internal error. Built and run as tests/fuzz/CMakeLists.txt says; crashing
// inputs become fixtures of tests/core/.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "core/assistant.h"
#include "core/user_interface.h"
#include "platform/files/file_system.h"
#include "platform/os/env.h"

namespace dorvesta {
namespace {

constexpr std::string_view kBugMarkers[] = {"internal error", "unexpected error"};

// What the person in charge would see: a failed internal check or an
// exception other than an abandoned chain is a bug of ours. Messages quote
// parts of the file, so an input that holds a marker itself proves nothing.
class FuzzUserInterface final : public UserInterface {
 public:
  explicit FuzzUserInterface(std::string_view input) {
    for (const std::string_view marker : kBugMarkers) {
      if (input.find(marker) != std::string_view::npos) markers_in_input_ = true;
    }
  }
  void ShowError(const std::string& text) override {
    if (markers_in_input_) return;
    for (const std::string_view marker : kBugMarkers) {
      if (text.find(marker) != std::string::npos) std::abort();
    }
  }
  void ShowInfo(const std::string&) override {}
  void Repaint() override {}
  void Pause(int) override {}
  bool StopRequested() const override { return false; }

 private:
  bool markers_in_input_ = false;
};

constexpr char kConfig[] =
    "[Main]\nSource=Results\nGridSource=GridSource\nGridDest=Pictures/Grid\n"
    "ResolvDest=Pictures/Resolution\nInfoToLis=LIS\nResizeFactor=50\n"
    "ResizedImageDest=Pictures/Resized\nDAT_Source=Dat_Source\nAutores=BOTH\n"
    "Consolidated=Consolidated\nJNumber=J60009876\nReportDest=Reports\nReportCells=3\n"
    "EnzymePrograms=24 AbID Papain Panel C\n";

// The example workspace's reference files and panel documents, read once.
const std::map<std::string, std::string>& Workspace() {
  static const std::map<std::string, std::string> files = [] {
    RealFileSystem real;
    std::map<std::string, std::string> read;
    for (const char* name : {"Code programme.xls", "ag.aes", "sequence.txt",
                             "GridSource/8SS5512.xml", "GridSource/RC7310.xml"}) {
      const Result<std::string> bytes =
          real.ReadFile(std::string(DORVESTA_SOURCE_DIR) + "/examples/workspace/" + name);
      if (!bytes.ok()) std::abort();
      read[name] = *bytes;
    }
    return read;
  }();
  return files;
}

}  // namespace
}  // namespace dorvesta

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dorvesta;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const LocalTime noon = FromCivil({2026, 3, 14, 12, 0, 0});
  FixedClock clock(noon);
  MemoryFileSystem fs(&clock);
  for (const auto& [path, content] : Workspace()) {
    if (!fs.WriteFile(path, content).ok()) std::abort();
  }
  for (const char* folder : {"Results", "Dat_Source", "Pictures/Grid", "Pictures/Resolution",
                             "Pictures/Resized", "LIS", "Consolidated", "Reports"}) {
    if (!fs.CreateDirectory(folder).ok()) std::abort();
  }
  if (!fs.WriteFile("bin/config.ini", kConfig).ok()) std::abort();
  FuzzUserInterface ui(bytes);
  Assistant::Environment env;
  env.fs = &fs;
  env.clock = &clock;
  env.ui = &ui;
  env.executable_path = "bin/dorvesta";
  Assistant assistant(env);
  assistant.FormCreate();
  if (!assistant.startup_completed()) std::abort();
  for (int tick = 0; tick < 2; ++tick) {
    if (!fs.WriteFile("Results/RE1.tra", tick == 0 ? bytes : bytes + "\n").ok()) std::abort();
    fs.SetLastWrite("Results/RE1.tra", {clock.Now().seconds - 60});
    assistant.Timer1Timer();
    clock.Set({clock.Now().seconds + 15});
  }
  return 0;
}
