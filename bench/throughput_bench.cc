// throughput_bench [FILES...]: how fast the assistant works through a backlog,
// and how that compares with the least the work can cost.
//
// For each backlog size (200 and 2,000 files unless given), a child process
// builds a working folder in the temporary directory: the example
// workspace's code table, antigen table and panel documents, a config.ini
// with Autores=BOTH and every output on (the identification report too), and that many result
// files, each a screen and a PANEL C of one sample. A second child then runs the analysis over it
// as `dorvesta --headless --once` does: one Assistant, its start-up, one tick. The children keep
// the figures of one backlog apart, peak memory included.
//
// The floor is encoding the pictures alone: first, on a backlog of its own,
// a child runs the analysis keeping a copy of every picture it encodes, then
// times libjpeg-turbo encoding them again with the settings of the analysis
// (quality 90, baseline, 4:2:0). The pictures are read back from their JPEG
// files, which differ from the drawn ones by the codec's noise; the encoder
// spends about as long on either. As the machine's speed drifts, every run
// over a backlog comes right after a floor of its own and the ratio is taken
// run by run; a backlog of up to 500 files is run three times and the
// medians are printed.
//
// Each backlog is analysed on one core with every output, again on one core
// without the identification report, and on two cores (the first two
// processors the benchmark may use, whatever the machine has).
//
// `throughput_bench --build-backlog FOLDER FILES` only builds a backlog, to
// run the program itself on it (under a profiler, say).
//
// Then a 50 MB file of garbage named as a result file: how long the first
// tick takes to refuse it, what memory that adds, and how long the next tick
// takes while it stays unchanged.
//
// Start-up is timed twice: in process, from making the Assistant to the end
// of its start-up, and as the program itself (`dorvesta --headless --once`
// on a working folder with nothing to analyse), from fork to exit.
//
// Times are CPU times of the process (user and system), so that other work
// on the machine does not count; wall times are printed beside them. The
// working folders of finished runs are emptied and deleted only at the end,
// so that no run is built right after thousands of files were deleted.
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

// After <cstdio>: it uses FILE and size_t without including their headers.
#include <jpeglib.h>

#include "core/assistant.h"
#include "panel/panel_document.h"
#include "platform/files/file_system.h"
#include "platform/graphics/jpeg.h"
#include "platform/os/env.h"
#include "platform/text/codepage.h"
#include "testing/result_file_writer.h"

namespace dorvesta {
namespace {

namespace fs = std::filesystem;

constexpr int kDefaultBacklogs[] = {200, 2000};
// The floor is timed on the pictures of a backlog of this many files.
constexpr int kFloorFiles = 50;
constexpr int kStartupRuns = 5;
// Passes of the floor's encoding, of which the quickest counts; runs of a
// backlog of up to kRepeatedFiles, of which the median counts.
constexpr int kRuns = 3;
constexpr int kRepeatedFiles = 500;
constexpr const char* kReferenceFiles[] = {"Code programme.xls", "ag.aes", "sequence.txt",
                                           "GridSource/8SS5512.xml", "GridSource/RC7310.xml"};
// Files of other samples and lots in the folders the analysis reads.
constexpr int kOtherLots = 1000;
constexpr int kOtherCandidateLists = 5000;
constexpr int kOtherWorkbooks = 10000;

constexpr const char* kConfig =
    "[Main]\r\nSource=Results\r\nGridSource=GridSource\r\nGridDest=Pictures/Grid\r\n"
    "ResolvDest=Pictures/Resolution\r\nPhases=ABCD\r\nPrefix=RE\r\nExtension=tra\r\n"
    "Visible=YES\r\nInfoToLis=LIS\r\nAutores=BOTH\r\nConsolidated=Consolidated\r\n"
    "JNumber=J60009876\r\nReportDest=Reports\r\n"
    // The backlog is complete before the run: no file waits for its writer.
    "MinFileAge=0\r\n";

// What one child reports to the parent through a pipe.
struct Figures {
  bool ok = false;
  int files = 0;
  int pictures = 0;
  double startup_cpu_ms = 0, startup_wall_ms = 0;
  double analysis_cpu_ms = 0, analysis_wall_ms = 0;
  double peak_rss_mb = 0;
  double next_tick_cpu_ms = 0;  // a tick that finds nothing new
};

// CPU time of this process, user and system.
double CpuMs() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double WallMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double PeakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;  // kilobytes on Linux
}

void Fail(const std::string& message) {
  std::fprintf(stderr, "throughput_bench: %s\n", message.c_str());
  std::_Exit(1);
}

template <typename T>
T Must(Result<T> result, const std::string& what) {
  if (!result.ok()) Fail(what + ": " + result.status().message());
  return std::move(result).value();
}

void Must(const Status& status, const std::string& what) {
  if (!status.ok()) Fail(what + ": " + status.message());
}

// The description of result file `n`: one sample, its screen and its panel
// C, with antibodies that vary from file to file so that the exclusion and
// the conclusion have work of different kinds.
std::string Description(int n) {
  static const char* const kAntibodies[] = {"K", "E,K", "Fya", "", "Jka", "S", "E", "c"};
  const std::string antibodies = kAntibodies[n % std::size(kAntibodies)];
  char sample[16], patient[16];
  std::snprintf(sample, sizeof sample, "26B%07d", n + 1);
  std::snprintf(patient, sizeof patient, "P%07d", 7700000 + n);
  const int minute = n % 60, hour = 8 + (n / 60) % 10;
  // Tested while the example's lots were in date: no expired-lot warning.
  char date[16];
  std::snprintf(date, sizeof date, "202503%02d%02d%02d00", 1 + (n / 600) % 28, hour, minute);
  return std::string("exported: ") + date + "\npatient: " + patient +
         "\nfamily: MÜLLER\nfirst: SOPHIE\nbirth: 19910730\nsample: " + sample +
         "\nabo: O\nrh: NEG\nkell: NEG\nauto: NEG\n\n"
         "test: 21 AbID Panel C\nclass: Panel C\nlot: 07310\nexpiry: 20271130\ndate: " +
         date + "\nantibodies: " + antibodies +
         "\npanel: RC7310\n\n"
         "test: 08 AbScr 3 cells\nclass: 0.8% Surgiscreen\nlot: 05512\nexpiry: 20271031\n"
         "date: " +
         date + "\nantibodies: " + antibodies + "\npanel: 8SS5512\n";
}

// The panel documents of the example workspace, by kit.
PanelDocumentLookup ExampleDocuments() {
  RealFileSystem real;
  const std::string workspace = std::string(DORVESTA_SOURCE_DIR) + "/examples/workspace/";
  auto documents = std::make_shared<std::map<std::string, PanelDocument>>();
  for (const char* kit : {"8SS5512", "RC7310"}) {
    const std::string bytes = Must(real.ReadFile(workspace + "GridSource/" + kit + ".xml"), kit);
    (*documents)[kit] = Must(ReadPanelDocument(DecodeFileText(bytes)), kit);
  }
  return [documents](const std::string& kit) -> Result<PanelDocument> {
    const auto it = documents->find(kit);
    if (it == documents->end()) return NotFoundError("no panel document " + kit);
    return it->second;
  };
}

// The working folder with its reference files, settings and `files` result
// files.
void BuildBacklog(const std::string& folder, int files) {
  RealFileSystem real;
  const std::string workspace = std::string(DORVESTA_SOURCE_DIR) + "/examples/workspace/";
  for (const char* sub :
       {"GridSource", "Results", "Pictures", "Pictures/Grid", "Pictures/Resolution", "LIS",
        "Consolidated", "Historical_grid", "Reports"}) {
    fs::create_directories(folder + "/" + sub);
  }
  for (const char* name : kReferenceFiles) {
    const std::string bytes = Must(real.ReadFile(workspace + name), name);
    Must(real.WriteFile(folder + "/" + name, bytes), name);
  }
  Must(real.WriteFile(folder + "/config.ini", kConfig), "config.ini");
  const PanelDocumentLookup lookup = ExampleDocuments();
  for (int n = 0; n < files; ++n) {
    char name[64];
    std::snprintf(name, sizeof name, "/Results/RE20260301%06d_%04d.tra", n, n % 10000);
    const std::string bytes = Must(MakeResultFile(Description(n), lookup), "result file");
    Must(real.WriteFile(folder + name, bytes), name);
  }
  if (files == 0) return;  // the start-up's working folder stays bare
  // What a laboratory's folders hold after some months: the panel documents
  // of earlier lots, and this week's candidate lists and workbooks.
  const std::string document = Must(real.ReadFile(workspace + "GridSource/RC7310.xml"), "RC7310");
  const std::size_t name_at = document.find("name=\"RC7310\"");
  if (name_at == std::string::npos) Fail("RC7310 names no lot");
  for (int n = 0; n < kOtherLots; ++n) {
    const std::string lot = "RX" + std::to_string(100000 + n);
    std::string other = document;
    other.replace(name_at, std::string_view("name=\"RC7310\"").size(), "name=\"" + lot + "\"");
    Must(real.WriteFile(folder + "/GridSource/" + lot + ".xml", other), "panel document");
  }
  for (int n = 0; n < kOtherCandidateLists; ++n) {
    Must(real.WriteFile(folder + "/Consolidated/24B" + std::to_string(1000000 + n) + ".txt",
                        ",D,K,\r\n"),
         "candidate list");
  }
  for (int n = 0; n < kOtherWorkbooks; ++n) {
    Must(real.WriteFile(
             folder + "/Historical_grid/PANEL C_24B" + std::to_string(1000000 + n) + ".xls", ""),
         "workbook");
  }
}

class CountingUserInterface final : public UserInterface {
 public:
  void ShowError(const std::string& text) override {
    if (errors++ == 0) std::fprintf(stderr, "throughput_bench: first error: %s\n", text.c_str());
  }
  void ShowInfo(const std::string&) override {}
  void Repaint() override {}
  void Pause(int) override {}
  bool StopRequested() const override { return false; }
  int errors = 0;
};

// The real file system, keeping a copy of every picture written in
// `kept_folder` under a number of its own: the analysis writes some pictures
// over others of the same name, and the floor counts every encoding.
class PictureKeepingFileSystem final : public FileSystemWrapper {
 public:
  explicit PictureKeepingFileSystem(std::string kept_folder)
      : FileSystemWrapper(real_), kept_(std::move(kept_folder)) {}

  Status WriteFile(std::string_view path, std::string_view bytes) override {
    DV_RETURN_IF_ERROR(Keep(path, bytes));
    return real_.WriteFile(path, bytes);
  }
  Status WriteNewFile(std::string_view path, std::string_view bytes, Sync sync) override {
    DV_RETURN_IF_ERROR(Keep(path, bytes));
    return real_.WriteNewFile(path, bytes, sync);
  }
  int count() const { return count_; }

 private:
  Status Keep(std::string_view path, std::string_view bytes) {
    std::string lower(path);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.find(".jpg") == std::string::npos) return Status::Ok();
    return real_.WriteFile(kept_ + "/" + std::to_string(count_++) + ".jpg", bytes);
  }

  RealFileSystem real_;
  std::string kept_;
  int count_ = 0;
};

// libjpeg-turbo alone, as the analysis calls it: quality 90, baseline
// Huffman coding, 4:2:0 chroma (the library's defaults), every row handed
// over at once, into memory.
std::size_t EncodeAlone(const Bitmap& picture) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(picture.width());
  info.image_height = static_cast<JDIMENSION>(picture.height());
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, kJpegQuality, TRUE);
  jpeg_start_compress(&info, TRUE);
  const std::size_t stride = static_cast<std::size_t>(picture.width()) * 3;
  std::vector<JSAMPROW> rows(static_cast<std::size_t>(picture.height()));
  for (std::size_t y = 0; y < rows.size(); ++y) {
    rows[y] = const_cast<JSAMPLE*>(picture.bytes().data() + y * stride);
  }
  while (info.next_scanline < info.image_height) {
    jpeg_write_scanlines(&info, rows.data() + info.next_scanline,
                         info.image_height - info.next_scanline);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return size;
}

// The assistant's surroundings in `folder`, as the program sets them, with
// `threads` output workers.
Assistant::Environment Environment(const std::string& folder, FileSystem& fs, const Clock& clock,
                                   UserInterface& ui, int threads) {
  Assistant::Environment env;
  env.fs = &fs;
  env.clock = &clock;
  env.ui = &ui;
  env.executable_path = folder + "/dorvesta";
  env.config_path = folder + "/config.ini";
  env.output_threads = threads;
  return env;
}

// Runs start-up and one tick in `folder` on `files`, as the program does,
// with `threads` workers encoding pictures beside the analysis.
Figures Analyse(const std::string& folder, int files, FileSystem& files_seen, int threads = 0) {
  Figures figures;
  figures.files = files;
  const double start_cpu = CpuMs(), start_wall = WallMs();
  SystemClock clock;
  CountingUserInterface ui;
  Assistant assistant(Environment(folder, files_seen, clock, ui, threads));
  assistant.FormCreate();
  figures.startup_cpu_ms = CpuMs() - start_cpu;
  figures.startup_wall_ms = WallMs() - start_wall;
  if (!assistant.timer_enabled()) Fail("the start-up failed");

  const double cpu = CpuMs(), wall = WallMs();
  assistant.Timer1Timer();
  figures.analysis_cpu_ms = CpuMs() - cpu;
  figures.analysis_wall_ms = WallMs() - wall;
  figures.peak_rss_mb = PeakRssMb();

  const bool consumed = fs::is_empty(folder + "/Results");
  figures.ok = consumed && ui.errors == 0;
  if (!figures.ok) {
    std::fprintf(stderr, "throughput_bench: %d errors, result files %s\n", ui.errors,
                 consumed ? "consumed" : "left");
  }
  return figures;
}

// Takes the identification report out of the settings of the backlog in
// `folder`.
void WithoutReport(const std::string& folder) {
  RealFileSystem real;
  const std::string path = folder + "/config.ini";
  std::string config = Must(real.ReadFile(path), path);
  const std::string line = "ReportDest=Reports\r\n";
  const std::size_t at = config.find(line);
  if (at == std::string::npos) Fail("the backlog's settings have no ReportDest line");
  config.erase(at, line.size());
  Must(real.WriteFile(path, config), path);
}

// Keeps the process on the first `cores` processors it may use, so that a
// machine with more of them measures what a two-core one would.
void UseCores(int cores) {
  cpu_set_t allowed, kept;
  CPU_ZERO(&kept);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) Fail("cannot read the processor set");
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    CPU_SET(cpu, &kept);
    ++taken;
  }
  if (CPU_COUNT(&kept) < cores) Fail("fewer processors than " + std::to_string(cores));
  if (sched_setaffinity(0, sizeof kept, &kept) != 0) Fail("cannot keep to the processors");
}

// The real file system without its syncs: what putting the outputs on the
// disk before their input goes costs is the difference.
class UnsyncedFileSystem final : public FileSystemWrapper {
 public:
  UnsyncedFileSystem() : FileSystemWrapper(real_) {}
  Status WriteNewFile(std::string_view path, std::string_view bytes, Sync) override {
    return real_.WriteNewFile(path, bytes, Sync::kCached);
  }
  Status SyncFile(std::string_view) override { return Status::Ok(); }
  Status SyncFolder(std::string_view) override { return Status::Ok(); }
  Status SyncFiles(const std::vector<std::string>&) override { return Status::Ok(); }
  Status SyncFolders(const std::vector<std::string>&) override { return Status::Ok(); }

 private:
  RealFileSystem real_;
};

// The child that analyses a backlog built in `folder`: on one core, as the
// program runs there (no worker), or on two with the program's two workers;
// without the identification report when `report` is false; without
// syncing when `sync` is false.
Figures AnalyseBacklog(const std::string& folder, int files, int cores, bool report = true,
                       bool sync = true) {
  if (chdir(folder.c_str()) != 0) Fail("cannot enter " + folder);
  if (!report) WithoutReport(folder);
  UseCores(cores);
  Env::Default().KeepLargeBuffersForReuse();  // as the program does
  RealFileSystem real;
  UnsyncedFileSystem unsynced;
  return Analyse(folder, files, sync ? static_cast<FileSystem&>(real) : unsynced,
                 cores == 1 ? 0 : cores);
}

// The child that times the floor: analyses a backlog in `folder`, keeping
// every picture the analysis encodes, then times encoding them again. The
// figures are those of the encoding; `pictures` counts the encodings.
Figures TimeFloor(const std::string& folder, int files) {
  if (chdir(folder.c_str()) != 0) Fail("cannot enter " + folder);
  const std::string kept = folder + "/kept";
  fs::create_directories(kept);
  PictureKeepingFileSystem keeping(kept);
  UseCores(1);
  Figures figures = Analyse(folder, files, keeping);
  figures.pictures = keeping.count();
  RealFileSystem real;
  std::vector<double> passes(kRuns, 0.0);
  for (int i = 0; i < keeping.count(); ++i) {
    const std::string path = kept + "/" + std::to_string(i) + ".jpg";
    const Bitmap picture = Must(DecodeJpeg(Must(real.ReadFile(path), path)), path);
    for (double& pass : passes) {
      const double start = CpuMs();
      EncodeAlone(picture);
      pass += CpuMs() - start;
    }
  }
  figures.analysis_cpu_ms = *std::min_element(passes.begin(), passes.end());
  return figures;
}

// Runs `work` in a child process and returns what it wrote into the pipe.
template <typename Work>
Figures InChild(Work work) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) Fail("cannot make a pipe");
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) Fail("cannot fork");
  if (child == 0) {
    close(pipe_ends[0]);
    const Figures figures = work();
    if (write(pipe_ends[1], &figures, sizeof figures) != sizeof figures) std::_Exit(1);
    std::_Exit(0);
  }
  close(pipe_ends[1]);
  Figures figures;
  const bool got = read(pipe_ends[0], &figures, sizeof figures) == sizeof figures;
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) Fail("a child process failed");
  return figures;
}

std::string TemporaryFolder() {
  std::string folder = (fs::temp_directory_path() / "dorvesta-throughput-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) Fail("cannot make a temporary folder");
  return folder;
}

// The working folders of finished runs. Deleting the files of one right
// before the next run is built would make that run pay for it: ext4 does not
// reuse an inode for a minute or more after it is freed, and each file
// created meanwhile searches past every such inode (with twenty thousand of
// them, about a tenth of the analysis's time went there). A laboratory's
// folders see a few deletions per result file, which the runs still make,
// not a whole backlog's at once. So the files of a finished run are emptied,
// which frees their space and keeps their inodes, and the folders are
// deleted once the benchmark is done.
class SpentFolders {
 public:
  SpentFolders() = default;
  SpentFolders(const SpentFolders&) = delete;
  SpentFolders& operator=(const SpentFolders&) = delete;
  ~SpentFolders() {
    for (const std::string& folder : folders_) fs::remove_all(folder);
  }

  void Add(const std::string& folder) {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
      // A file that cannot be emptied (the program's copy, still mapped)
      // waits for the end like the others.
      std::error_code ignored;
      if (entry.is_regular_file()) fs::resize_file(entry.path(), 0, ignored);
    }
    folders_.push_back(folder);
  }

 private:
  std::vector<std::string> folders_;
};

SpentFolders& Spent() {
  static SpentFolders spent;
  return spent;
}

// Builds a backlog of `files` in a child, then runs `work` on it in another.
template <typename Work>
Figures OnBacklog(int files, Work work) {
  const std::string folder = TemporaryFolder();
  InChild([&] {
    BuildBacklog(folder, files);
    return Figures{.ok = true};
  });
  const Figures figures = InChild([&] { return work(folder, files); });
  Spent().Add(folder);
  return figures;
}

// The child that meets a 50 MB file of garbage named as a result file in an
// otherwise bare working folder: the first tick refuses it, the second finds
// it unchanged. `analysis_cpu_ms` is the first tick, `next_tick_cpu_ms` the
// second; `peak_rss_mb` what the first tick added to the peak.
constexpr int kGarbageMegabytes = 50;

Figures MeetGarbage(const std::string& folder) {
  if (chdir(folder.c_str()) != 0) Fail("cannot enter " + folder);
  UseCores(1);
  {
    std::string garbage(static_cast<std::size_t>(kGarbageMegabytes) << 20, '\0');
    std::uint64_t state = 0x9e3779b97f4a7c15u;
    for (char& byte : garbage) {
      state = state * 6364136223846793005u + 1442695040888963407u;
      byte = static_cast<char>(state >> 56);
    }
    RealFileSystem real;
    Must(real.WriteFile(folder + "/Results/RE20260301000000_0000.tra", garbage), "garbage");
  }
  Env::Default().KeepLargeBuffersForReuse();
  SystemClock clock;
  CountingUserInterface ui;
  RealFileSystem real;
  Assistant assistant(Environment(folder, real, clock, ui, 0));
  assistant.FormCreate();
  if (!assistant.timer_enabled()) Fail("the start-up failed");
  Figures figures;
  const double rss_before = PeakRssMb();
  double cpu = CpuMs();
  assistant.Timer1Timer();
  figures.analysis_cpu_ms = CpuMs() - cpu;
  figures.peak_rss_mb = PeakRssMb() - rss_before;
  const int errors_first = ui.errors;
  cpu = CpuMs();
  assistant.Timer1Timer();
  figures.next_tick_cpu_ms = CpuMs() - cpu;
  // Refused once, reported once, kept for the laboratory to look at.
  figures.ok = errors_first == 1 && ui.errors == 1 &&
               fs::exists(folder + "/Results/RE20260301000000_0000.tra");
  return figures;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// " (lowest to highest)" of several runs; nothing for one.
std::string Spread(const std::vector<double>& values) {
  if (values.size() < 2) return "";
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  char text[64];
  std::snprintf(text, sizeof text, " (%.2f to %.2f)", *low, *high);
  return text;
}

struct Startup {
  double wall_ms = 0, cpu_ms = 0, peak_rss_mb = 0;
};

// The program itself, started on a working folder with nothing to analyse:
// the quickest of a few runs, with the CPU time and peak memory of that run.
// It runs from a copy in the folder, which is its executable folder too.
Startup ProgramStartup() {
  const std::string folder = TemporaryFolder();
  InChild([&] {
    BuildBacklog(folder, 0);
    return Figures{.ok = true};
  });
  const std::string program = folder + "/dorvesta";
  fs::copy_file(DORVESTA_PROGRAM, program);
  Startup best{.wall_ms = 1e300};
  for (int run = 0; run < kStartupRuns; ++run) {
    std::fflush(nullptr);
    const double start = WallMs();
    const pid_t child = fork();
    if (child < 0) Fail("cannot fork");
    if (child == 0) {
      if (chdir(folder.c_str()) != 0 || std::freopen("/dev/null", "w", stdout) == nullptr) {
        std::_Exit(127);
      }
      execl(program.c_str(), program.c_str(), "--config", "config.ini", "--headless", "--once",
            static_cast<char*>(nullptr));
      std::_Exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double wall = WallMs() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Fail("the program's start-up failed");
    if (wall < best.wall_ms) {
      best.wall_ms = wall;
      best.cpu_ms = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                    (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
      best.peak_rss_mb = usage.ru_maxrss / 1024.0;
    }
  }
  Spent().Add(folder);
  return best;
}

// Result files dropped one by one at random moments into the Results folder
// of the program itself, running as the laboratory runs it (headless, not
// --once) with MinFileAge=2: the time from each file's last write to the
// moment its analysis is done (its outputs, the uploads included, are on
// the disk and the file is deleted). Target: MinFileAge + 1 s at most.
constexpr int kLatencyFiles = 20;
constexpr int kLatencyMinFileAge = 2;

struct Latency {
  double median_ms = 0, worst_ms = 0;
  int taken = 0;
};

Latency MeasureLatency() {
  const std::string folder = TemporaryFolder();
  InChild([&] {
    BuildBacklog(folder, 0);
    return Figures{.ok = true};
  });
  RealFileSystem real;
  std::string config = kConfig;
  config.replace(config.find("MinFileAge=0"), 12,
                 "MinFileAge=" + std::to_string(kLatencyMinFileAge));
  Must(real.WriteFile(folder + "/config.ini", config), "config.ini");
  const std::string program = folder + "/dorvesta";
  fs::copy_file(DORVESTA_PROGRAM, program);
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) Fail("cannot fork");
  if (child == 0) {
    if (chdir(folder.c_str()) != 0 || std::freopen("/dev/null", "w", stdout) == nullptr) {
      std::_Exit(127);
    }
    execl(program.c_str(), program.c_str(), "--config", "config.ini", "--headless",
          static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  // Past the start-up and the first tick.
  timespec pause{2, 0};
  nanosleep(&pause, nullptr);
  const PanelDocumentLookup lookup = ExampleDocuments();
  std::map<std::string, double> written;  // by path, wall ms of the last write
  std::vector<double> latencies;
  // Watches the files dropped until `until` (wall ms), every 5 ms.
  const auto watch_until = [&](double until) {
    while (WallMs() < until) {
      for (auto it = written.begin(); it != written.end();) {
        if (fs::exists(it->first)) {
          ++it;
          continue;
        }
        latencies.push_back(WallMs() - it->second);
        it = written.erase(it);
      }
      timespec tick{0, 5'000'000};
      nanosleep(&tick, nullptr);
    }
  };
  std::srand(24);
  for (int n = 0; n < kLatencyFiles; ++n) {
    watch_until(WallMs() + std::rand() % 1500);
    char name[64];
    std::snprintf(name, sizeof name, "/Results/RE20260302%06d_%04d.tra", n, n);
    const std::string bytes = Must(MakeResultFile(Description(n + 5000), lookup), "result file");
    Must(real.WriteFile(folder + name, bytes), name);
    written[folder + name] = WallMs();
  }
  // Until the last is taken, or half a minute.
  const double give_up = WallMs() + 30000;
  while (!written.empty() && WallMs() < give_up) watch_until(std::min(give_up, WallMs() + 100));
  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  Spent().Add(folder);
  Latency latency;
  latency.taken = static_cast<int>(latencies.size());
  if (latencies.empty()) return latency;
  latency.median_ms = Median(latencies);
  latency.worst_ms = *std::max_element(latencies.begin(), latencies.end());
  return latency;
}

int Run(const std::vector<int>& backlogs) {
  const Latency latency = MeasureLatency();
  std::printf(
      "from a result file's last write to its outputs on the disk (%d files dropped at "
      "random moments, MinFileAge=%d)%s\n",
      kLatencyFiles, kLatencyMinFileAge,
      latency.taken == kLatencyFiles ? "" : " (SOME NEVER TAKEN: figures invalid)");
  std::printf("  median %.2f s, worst %.2f s (target: at most %d s)\n", latency.median_ms / 1000,
              latency.worst_ms / 1000, kLatencyMinFileAge + 1);
  std::fflush(stdout);
  const Startup startup = ProgramStartup();
  std::printf("program start-up (--headless --once, nothing to do, best of %d)\n", kStartupRuns);
  std::printf("  %.1f ms (CPU %.1f ms), peak RSS %.1f MB\n", startup.wall_ms, startup.cpu_ms,
              startup.peak_rss_mb);
  const Figures garbage =
      OnBacklog(0, [](const std::string& folder, int) { return MeetGarbage(folder); });
  std::printf("a %d MB file of garbage%s\n", kGarbageMegabytes,
              garbage.ok ? "" : " (NOT REFUSED ONCE: figures invalid)");
  std::printf("  refused in %.2f ms (CPU), %+.1f MB peak RSS; next tick %.2f ms\n",
              garbage.analysis_cpu_ms, garbage.peak_rss_mb, garbage.next_tick_cpu_ms);
  // The machine's speed drifts over seconds and minutes (other guests share
  // it): each run of a backlog is timed right after a floor of its own, and
  // the ratios of the runs are taken pair by pair.
  double first_ms_per_file = 0, first_ratio = 0;
  for (std::size_t i = 0; i < backlogs.size(); ++i) {
    const int files = backlogs[i];
    const int runs = files <= kRepeatedFiles ? kRuns : 1;
    const auto analyse = [files](int cores, bool report, bool sync = true) {
      return OnBacklog(files, [cores, report, sync](const std::string& folder, int n) {
        return AnalyseBacklog(folder, n, cores, report, sync);
      });
    };
    std::vector<double> floors, ones, bares, ratios, bare_ratios, synced_walls, unsynced_walls,
        unsynced_cpus;
    Figures one, two, one_before_two;
    int pictures = 0;
    bool ok = true;
    for (int run = 0; run < runs; ++run) {
      const Figures floor = OnBacklog(kFloorFiles, TimeFloor);
      one = analyse(1, true);
      if (run == 0) {
        one_before_two = one;
        two = analyse(2, true);
      }
      const Figures bare = analyse(1, false);
      // Every output synced before its rename, its folders before the
      // input's deletion: wall time against the same run without syncs.
      const Figures unsynced = analyse(1, true, false);
      ok = ok && unsynced.ok;
      synced_walls.push_back(one.analysis_wall_ms / files);
      unsynced_walls.push_back(unsynced.analysis_wall_ms / files);
      unsynced_cpus.push_back(unsynced.analysis_cpu_ms / files);
      ok = ok && floor.ok && one.ok && bare.ok && two.ok;
      pictures = floor.pictures;
      floors.push_back(floor.analysis_cpu_ms / kFloorFiles);
      ones.push_back(one.analysis_cpu_ms / files);
      bares.push_back(bare.analysis_cpu_ms / files);
      ratios.push_back(ones.back() / floors.back());
      bare_ratios.push_back(bares.back() / floors.back());
    }
    const double ms_per_file = Median(ones);
    const double ratio = Median(ratios);
    // Two cores against the one-core run just before them.
    const double two_ms_per_file = two.analysis_wall_ms / files;
    if (i == 0) {
      first_ms_per_file = ms_per_file;
      first_ratio = ratio;
    }
    std::printf("backlog of %d files%s (%s)\n", files, ok ? "" : " (WITH ERRORS: figures invalid)",
                runs > 1 ? "medians of the runs, each with its floor; lowest to highest"
                         : "one run after its floor");
    std::printf(
        "  floor               %8.2f ms per file (libjpeg-turbo alone, q%d baseline 4:2:0, "
        "%.2f pictures per file)%s\n",
        Median(floors), kJpegQuality, static_cast<double>(pictures) / kFloorFiles,
        Spread(floors).c_str());
    std::printf("  start-up in process %8.1f ms (wall %.1f ms)\n", one.startup_cpu_ms,
                one.startup_wall_ms);
    std::printf("  one core            %8.1f files/s  %6.2f ms per file (CPU)%s\n",
                1000.0 / ms_per_file, ms_per_file, Spread(ones).c_str());
    std::printf("  ratio to the floor  %8.2f%s\n", ratio, Spread(ratios).c_str());
    std::printf("  without the report  %8.2f x the floor, %.2f ms per file%s\n",
                Median(bare_ratios), Median(bares), Spread(bare_ratios).c_str());
    std::printf("  two cores           %8.1f files/s  %6.2f ms per file (wall), %.2f x one core\n",
                1000.0 / two_ms_per_file, two_ms_per_file,
                one_before_two.analysis_cpu_ms / files / two_ms_per_file);
    std::printf("  peak RSS            %8.1f MB one core, %.1f MB two cores\n", one.peak_rss_mb,
                two.peak_rss_mb);
    std::printf(
        "  syncing to the disk %+8.2f ms per file (wall: %.2f ms synced, %.2f ms not; CPU: "
        "%.2f ms not)\n",
        Median(synced_walls) - Median(unsynced_walls), Median(synced_walls), Median(unsynced_walls),
        Median(unsynced_cpus));
    if (i > 0) {
      // In floors too, which takes out the machine's drift between the two.
      std::printf("  cost per file       %+8.1f %% against %d files (%+.1f %% in floors)\n",
                  100.0 * (ms_per_file / first_ms_per_file - 1), backlogs[0],
                  100.0 * (ratio / first_ratio - 1));
    }
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace
}  // namespace dorvesta

int main(int argc, char** argv) {
  const auto usage = [] {
    std::fprintf(stderr,
                 "usage: throughput_bench [FILES...]   (each 1 to 9999)\n"
                 "       throughput_bench --build-backlog FOLDER FILES\n");
    return 2;
  };
  if (argc > 1 && std::string(argv[1]) == "--build-backlog") {
    // A backlog to run the program itself on, for a profiler.
    const int files = argc == 4 ? std::atoi(argv[3]) : 0;
    if (files <= 0 || files > 9999) return usage();
    dorvesta::BuildBacklog(argv[2], files);
    return 0;
  }
  std::vector<int> backlogs;
  for (int i = 1; i < argc; ++i) {
    const int files = std::atoi(argv[i]);
    if (files <= 0 || files > 9999) return usage();
    backlogs.push_back(files);
  }
  if (backlogs.empty()) {
    backlogs.assign(std::begin(dorvesta::kDefaultBacklogs), std::end(dorvesta::kDefaultBacklogs));
  }
  return dorvesta::Run(backlogs);
}
