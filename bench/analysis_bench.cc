// The whole analysis of one result file (a screen and an 11-cell panel of
// one sample, ending with the 14-cell consolidation): every picture,
// workbook, candidate list and upload, on a file system in memory. And the
// reading of one panel document, which the identification report does for
// every lot of the panel folder.
#include <benchmark/benchmark.h>

#include <string>

#include "core/assistant.h"
#include "panel/panel_document.h"
#include "platform/files/file_system.h"
#include "platform/os/env.h"
#include "platform/text/codepage.h"

namespace dorvesta {
namespace {

class QuietUserInterface final : public UserInterface {
 public:
  void ShowError(const std::string& text) override { last_error = text; }
  void ShowInfo(const std::string&) override {}
  void Repaint() override {}
  void Pause(int) override {}
  bool StopRequested() const override { return false; }
  std::string last_error;
};

std::string ReadSource(const std::string& path) {
  RealFileSystem real;
  return real.ReadFile(std::string(DORVESTA_SOURCE_DIR) + "/" + path).value_or("");
}

void BM_AnalyseResultFile(benchmark::State& state) {
  FixedClock clock(FromCivil({2026, 3, 14, 12, 0, 0}));
  MemoryFileSystem fs(&clock);
  for (const char* name : {"Code programme.xls", "ag.aes", "sequence.txt", "GridSource/8SS5512.xml",
                           "GridSource/RC7310.xml"}) {
    (void)fs.WriteFile(name, ReadSource(std::string("examples/workspace/") + name));
  }
  // No result file is analysed while a folder of the settings is missing.
  for (const char* folder : {"Results", "Grid", "Resolution", "LIS"}) {
    (void)fs.CreateDirectory(folder);
  }
  (void)fs.WriteFile("bin/config.ini",
                     "[Main]\nSource=Results\nGridDest=Grid\nResolvDest=Resolution\n"
                     "InfoToLis=LIS\nAutores=BOTH\n"
                     // The file is whole when it is put there: no writer to wait for.
                     "MinFileAge=0\n");
  const std::string result_file = ReadSource("tests/fixtures/RE20250314094812_0001.tra");
  QuietUserInterface ui;
  Assistant::Environment env;
  env.fs = &fs;
  env.clock = &clock;
  env.ui = &ui;
  env.executable_path = "bin/dorvesta";
  Assistant assistant(env);
  assistant.FormCreate();
  for (auto _ : state) {
    (void)fs.WriteFile("Results/RE1.tra", result_file);
    assistant.Timer1Timer();
    if (fs.FileExists("Results/RE1.tra")) state.SkipWithError(ui.last_error.c_str());
  }
}
BENCHMARK(BM_AnalyseResultFile)->Unit(benchmark::kMillisecond);

// A laboratory's panel folder holds a thousand lots after some months.
void BM_ReadPanelDocument(benchmark::State& state) {
  const std::string text = DecodeFileText(ReadSource("examples/workspace/GridSource/RC7310.xml"));
  for (auto _ : state) {
    Result<PanelDocument> document = ReadPanelDocument(text);
    if (!document.ok()) state.SkipWithError(document.status().message().c_str());
    benchmark::DoNotOptimize(document);
  }
}
BENCHMARK(BM_ReadPanelDocument)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace dorvesta
