// The whole analysis of result files, from the watched folder to what the
// laboratory keeps: pictures, upload files, historical workbooks and the
// candidate list of each sample.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "analysis/consolidation.h"
#include "core/assistant.h"
#include "identification/exclusion.h"
#include "platform/base/abandon.h"
#include "platform/base/color.h"
#include "platform/files/file_system.h"
#include "platform/files/output_names.h"
#include "platform/graphics/jpeg.h"
#include "platform/text/codepage.h"
#include "platform/xls/workbook.h"
#include "tests/analysis/example_result_files.h"
#include "tests/core/assistant_on_memory.h"
#include "tests/core/recording_ui.h"

namespace dorvesta {
namespace {

LocalTime Noon() { return FromCivil({2026, 3, 14, 12, 0, 0}); }

// Passes every call on to `base`; just before the n-th write (counted from 1)
// whose path holds a given text it runs an action once, so that a test can
// arm a fault for exactly that write. It also keeps what was written where.
class WriteWatcher final : public FileSystemWrapper {
 public:
  explicit WriteWatcher(FileSystem& base) : FileSystemWrapper(base) {}
  void BeforeWrite(std::string path_part, int nth, std::function<void()> action) {
    path_part_ = std::move(path_part);
    remaining_ = nth;
    action_ = std::move(action);
  }

  Status WriteFile(std::string_view path, std::string_view bytes) override {
    Watch(path, bytes);
    return FileSystemWrapper::WriteFile(path, bytes);
  }
  Status WriteNewFile(std::string_view path, std::string_view bytes, Sync sync) override {
    Watch(path, bytes);
    return FileSystemWrapper::WriteNewFile(path, bytes, sync);
  }

  // The bytes of each write whose path holds `path_part`, in order.
  std::vector<std::string> Written(std::string_view path_part) const {
    std::vector<std::string> writes;
    for (const auto& [path, bytes] : written_) {
      if (path.find(path_part) != std::string::npos) writes.push_back(bytes);
    }
    return writes;
  }

 private:
  void Watch(std::string_view path, std::string_view bytes) {
    if (action_ && path.find(path_part_) != std::string_view::npos && --remaining_ == 0) {
      std::exchange(action_, nullptr)();
    }
    written_.emplace_back(path, bytes);
  }

  std::vector<std::pair<std::string, std::string>> written_;
  std::string path_part_;
  int remaining_ = 0;
  std::function<void()> action_;
};

// The sample of most tests, and the date of its panel test: the last lot line
// of a file gives the date in every picture name of that file.
constexpr char kSample[] = "25B0012433";
constexpr char kPanelDate[] = "20250318091800";

std::string Patient(const std::string& sample = kSample) {
  return "patient: P7705126\nfamily: MÜLLER\nfirst: SOPHIE\nbirth: 19910730\nsample: " + sample +
         "\nabo: O\nrh: NEG\nauto: NEG\n";
}
// `reactions`: "antibodies: K" or "values: 0 15 0".
std::string Screen(const std::string& reactions) {
  return "test: 08 AbScr 3 cells\nclass: 0.8% Surgiscreen\nlot: 05512\nexpiry: 20251031\n"
         "date: 20250318090500\npanel: 8SS5512\n" +
         reactions + "\n";
}
std::string PanelC(const std::string& reactions, const std::string& date = kPanelDate) {
  return "test: 21 AbID Panel C\nclass: Panel C\nlot: 07310\nexpiry: 20251130\ndate: " + date +
         "\npanel: RC7310\n" + reactions + "\n";
}

// The antibody names of a candidate list ",K,Kpa,".
std::set<std::string> Names(const std::string& list) {
  std::set<std::string> names;
  for (std::size_t at = 0, end; (end = list.find(',', at + 1)) != std::string::npos; at = end) {
    names.insert(list.substr(at + 1, end - at - 1));
  }
  return names;
}

// The candidate list a sample's candidate-list file holds: its first line.
std::string ListIn(const std::string& file) { return file.substr(0, file.find("\r\n")); }

std::string Picture(const std::string& type, const std::string& date = kPanelDate,
                    const std::string& sample = kSample) {
  return sample + "_ " + type + "_" + date + ".JPG";
}

// Picture sizes: the client area of the maximised window, of the window at
// 696 pixels (the final picture) and at 511 pixels (the 14-cell view).
constexpr int kWidth = kViewMaxWidth - kViewFrameWidth;
constexpr int kShownHeight = kViewMaxHeight - kViewFrameHeight;
constexpr int kFinalHeight = 696 - kViewFrameHeight;
constexpr int kConsolidatedHeight = 511 - kViewFrameHeight;

class AnalysisEndToEnd : public ::testing::Test {
 protected:
  AnalysisEndToEnd() : clock_(Noon()), memory_(&clock_), faulty_(memory_), fs_(faulty_) {
    PrepareWorkspace();
  }

  // The reference files, the example's panel documents and the folders of
  // the settings below, on an empty file system.
  void PrepareWorkspace() {
    CopyReferenceFiles(memory_);
    for (const char* document : {"GridSource/8SS5512.xml", "GridSource/RC7310.xml"}) {
      CopyExampleFile(memory_, document, document);
    }
    for (const char* folder : {"Results", "Pictures/Grid", "Pictures/Resolution", "LIS"}) {
      EXPECT_TRUE(memory_.CreateDirectory(folder).ok());
    }
  }

  void Start(const std::string& Autores = "BOTH", const std::string& more_settings = "") {
    const std::string config =
        "[Main]\nSource=Results\nGridSource=GridSource\nGridDest=Pictures/Grid\n"
        "ResolvDest=Pictures/Resolution\nInfoToLis=LIS\nResizeFactor=100\nJNumber=J60009876\n"
        "Autores=" +
        Autores + "\n" + more_settings;
    assistant_ = StartAssistant(fs_, clock_, ui_, config);
    ASSERT_TRUE(ui_.errors.empty()) << ui_.errors[0];
  }

  void PutResultFile(const std::string& name, const std::string& description) {
    const std::string bytes = ExampleResultFile(description);
    ASSERT_FALSE(bytes.empty());
    ASSERT_TRUE(memory_.WriteFile("Results/" + name, bytes).ok());
    // Written a minute ago: its writer is done with it.
    memory_.SetLastWrite("Results/" + name, {clock_.Now().seconds - 60});
  }

  // The first tick comes at noon; each later one 15 s after the one before.
  void Tick() {
    if (ticks_++ > 0) clock_.Set({clock_.Now().seconds + 15});
    assistant_->Timer1Timer();
  }

  // Every picture written, by path, with its size.
  std::map<std::string, std::pair<int, int>> Pictures() {
    std::map<std::string, std::pair<int, int>> pictures;
    for (const std::string& path : memory_.Files()) {
      if (path.rfind("Pictures/", 0) != 0) continue;
      const Result<Bitmap> picture = DecodeJpeg(*memory_.ReadFile(path));
      EXPECT_TRUE(picture.ok()) << path;
      pictures[path] =
          picture.ok() ? std::pair{picture->width(), picture->height()} : std::pair{0, 0};
    }
    return pictures;
  }

  // The records of each upload file of `sample`, in the order of their
  // numbers, which must run from 0 without a gap.
  std::vector<std::vector<std::string>> Uploads(const std::string& sample = kSample) {
    std::vector<std::vector<std::string>> uploads;
    for (int n = 0; memory_.FileExists("LIS/" + sample + "_" + std::to_string(n) + ".UPL"); ++n) {
      const std::string path = "LIS/" + sample + "_" + std::to_string(n) + ".UPL";
      uploads.push_back({});
      const std::string text = Cp1252ToUtf8(*memory_.ReadFile(path));
      for (std::size_t at = 0, end; at < text.size(); at = end + 2) {
        end = text.find("\r\n", at);
        EXPECT_NE(end, std::string::npos) << path << ": a record without CR LF";
        if (end == std::string::npos) break;
        uploads.back().push_back(text.substr(at, end - at));
      }
    }
    EXPECT_EQ(memory_.List("LIS", sample + "_*.UPL")->size(), uploads.size());
    return uploads;
  }

  StringGrid Workbook(const std::string& type, const std::string& sample = kSample) {
    Result<StringGrid> grid = ImportWorkbook(memory_, HistoricalWorkbookPath(type, sample).value());
    EXPECT_TRUE(grid.ok()) << grid.status().message();
    return grid.value_or(StringGrid());
  }

  bool Has(const std::string& path) { return memory_.FileExists(path); }

  FixedClock clock_;
  MemoryFileSystem memory_;
  FaultyFileSystem faulty_;
  WriteWatcher fs_;
  RecordingUserInterface ui_;
  std::unique_ptr<Assistant> assistant_;
  int ticks_ = 0;
};

// A result record's fields 3 and 4: the panel type label and the picture.
std::string ResultRecord(const std::string& type_label, const std::string& picture) {
  return "R|1|IM" + type_label + "|" + picture + "|||||F||Automatic|||J60009876";
}

TEST_F(AnalysisEndToEnd, AutoresChoosesThePicturesAndTheirUploads) {
  using Sizes = std::map<std::string, std::pair<int, int>>;
  const std::string screen = Picture("SURGISCREEN");
  const std::string panel = Picture("PANEL C");
  struct Case {
    std::string Autores;
    Sizes pictures;
    std::vector<std::string> uploads;  // the result record of files 0, 1, ...
  };
  const Case cases[] = {
      {"NO",
       {{"Pictures/Grid/" + screen, {kWidth, kShownHeight}},
        {"Pictures/Grid/" + panel, {kWidth, kShownHeight}}},
       {ResultRecord(" SURGISCREEN", screen), ResultRecord(" PANEL C", panel)}},
      // The 14-cell picture replaces the panel's grid picture, the final
      // picture the panel's resolution picture: they have the same names.
      {"YES",
       {{"Pictures/Grid/" + panel, {kWidth, kConsolidatedHeight}},
        {"Pictures/Resolution/" + screen, {kWidth, kShownHeight}},
        {"Pictures/Resolution/" + panel, {kWidth, kFinalHeight}}},
       {ResultRecord(" PANEL C", panel), ResultRecord("RAI +  PANEL C", panel)}},
      {"BOTH",
       {{"Pictures/Grid/" + screen, {kWidth, kShownHeight}},
        {"Pictures/Grid/" + panel, {kWidth, kConsolidatedHeight}},
        {"Pictures/Resolution/" + screen, {kWidth, kShownHeight}},
        {"Pictures/Resolution/" + panel, {kWidth, kFinalHeight}}},
       {ResultRecord(" SURGISCREEN", screen), ResultRecord(" PANEL C", panel),
        ResultRecord("RAI +  PANEL C", panel)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Autores);
    memory_ = MemoryFileSystem(&clock_);
    PrepareWorkspace();
    ui_ = RecordingUserInterface();
    clock_.Set(Noon());
    ticks_ = 0;
    Start(c.Autores);
    // The analyser lists the panel first; the sorter moves the screen up.
    PutResultFile("RE20250318092040_0004.tra",
                  Patient() + PanelC("antibodies: K") + Screen("antibodies: K"));
    Tick();
    EXPECT_TRUE(ui_.errors.empty()) << ui_.errors[0];
    EXPECT_FALSE(Has("Results/RE20250318092040_0004.tra"));
    EXPECT_EQ(Pictures(), c.pictures);

    const auto uploads = Uploads();
    ASSERT_EQ(uploads.size(), c.uploads.size());
    for (std::size_t n = 0; n < uploads.size(); ++n) {
      ASSERT_EQ(uploads[n].size(), 5u) << n;
      EXPECT_EQ(uploads[n][3], c.uploads[n]) << n;
    }
    if (uploads.empty()) continue;
    EXPECT_EQ(uploads[0][0],
              "H|\\^&|||OCD^VISION^5.12.8.46686^J60009876|||||||P|LIS2-A|20260314120000");
    EXPECT_EQ(uploads[0][1],
              "P|1|P7705126|||MÜLLER^SOPHIE||19910730000000||||||||||||||||||||||||||");
    EXPECT_EQ(uploads[0][2], std::string("O|1|") + kSample + "||PANEL|N|" + kPanelDate +
                                 "|||||||||CENTBLOOD|||||||20200619154819|||F|||||");
    EXPECT_EQ(uploads[0][4], "L||");
  }
}

TEST_F(AnalysisEndToEnd, WorkbooksKeepTheReactionsAsPlacedBeforeTheIdentification) {
  Start();
  // URValue 15 is no grade: "?".
  PutResultFile("RE1.tra", Patient() + Screen("values: 0 15 20") + PanelC("antibodies: K"));
  Tick();
  ASSERT_TRUE(ui_.errors.empty()) << ui_.errors[0];

  const StringGrid screen = Workbook("SURGISCREEN");
  ASSERT_EQ(screen.RowCount(), 6);  // headings, three cells, footer
  EXPECT_EQ(screen.Text(2, 2), "S5512-1");
  const std::vector<std::string> grades = {"0", "?", "2+"};
  for (int cell = 1; cell <= 3; ++cell) {
    SCOPED_TRACE(cell);
    EXPECT_EQ(screen.Text(33, cell + 1), grades[cell - 1]);
    EXPECT_EQ(screen.EffectiveBackground(33, cell + 1), grades[cell - 1] == "?" ? kRed : kWhite);
    // No identification yet: the reactive cells carry no "+" mark and no grey.
    EXPECT_EQ(screen.Text(32, cell + 1), std::to_string(cell));
    EXPECT_NE(screen.EffectiveBackground(1, cell + 1), k3DLight);
  }

  const StringGrid panel = Workbook("PANEL C");
  ASSERT_EQ(panel.RowCount(), 14);
  std::vector<std::string> column;
  for (int row = 2; row <= 12; ++row) column.push_back(panel.Text(34, row));
  EXPECT_EQ(column,
            (std::vector<std::string>{"0", "2+", "0", "0", "2+", "0", "0", "2+", "0", "0", "2+"}));
  EXPECT_EQ(panel.Text(33, 3), "");  // the screen's column stays empty on the panel
}

TEST_F(AnalysisEndToEnd, CandidateListOfASampleKeepsTheAntibodiesTheNegativeCellsCannotExclude) {
  struct Case {
    std::string antibodies;
    std::string candidates;
  };
  // Kpa, Jsa and Lua are met on no homozygous negative cell of either lot.
  const Case cases[] = {{"K", ",K,Kpa,Jsa,Lua,"}, {"E,K", ",E,K,Kpa,Jsa,Lua,"}};
  Start();
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.antibodies);
    const std::string sample = "25B00124" + std::to_string(40 + n);
    PutResultFile("RE" + std::to_string(++n) + ".tra", Patient(sample) +
                                                           Screen("antibodies: " + c.antibodies) +
                                                           PanelC("antibodies: " + c.antibodies));
    Tick();
    ASSERT_TRUE(ui_.errors.empty()) << ui_.errors[0];
    EXPECT_EQ(ListIn(*memory_.ReadFile("Consolidated/" + sample + ".txt")), c.candidates);
    // Saved once per change: never the full starting list just before its
    // exclusion, never the same list twice in a row.
    std::vector<std::string> saved = fs_.Written("Consolidated/" + sample);
    std::transform(saved.begin(), saved.end(), saved.begin(), ListIn);
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved.back(), c.candidates);
    EXPECT_EQ(std::count(saved.begin(), saved.end(), std::string(kFullAntigenList)), 0);
    EXPECT_EQ(std::adjacent_find(saved.begin(), saved.end()), saved.end());
    // The conclusion of the final picture lists the same antibodies.
    std::set<std::string> listed;
    const StringGrid& conclusion = assistant_->view().Comment_grid.grid;
    for (int row = 1; row < conclusion.RowCount() && !conclusion.Text(0, row).empty(); ++row) {
      listed.insert(conclusion.Text(0, row));
    }
    EXPECT_EQ(listed, Names(c.candidates));
  }
}

TEST_F(AnalysisEndToEnd, APapainPanelExcludesNoDuffyOrMnsAntibodyOnceMarkedEnzyme) {
  // An anti-Fya: the screen reacts; the papain-treated panel, whose cells
  // have lost Fya, reacts with none.
  const std::string papain =
      "test: 24 AbID Papain Panel C\nclass: Panel C\nlot: 07310\nexpiry: 20251130\ndate: " +
      std::string(kPanelDate) + "\npanel: RC7310\nantibodies:\n";
  Start("BOTH", "EnzymePrograms=24 AbID Papain Panel C\n");
  PutResultFile("RE1.tra", Patient() + Screen("antibodies: Fya") + papain);
  Tick();
  ASSERT_TRUE(ui_.errors.empty()) << ui_.errors[0];
  const std::set<std::string> kept =
      Names(ListIn(*memory_.ReadFile("Consolidated/" + std::string(kSample) + ".txt")));
  EXPECT_TRUE(kept.contains("Fya"));
  EXPECT_FALSE(kept.contains("Jka"));  // not destroyed by papain: excluded by the same cells
}

TEST_F(AnalysisEndToEnd, AnAntigenHeadingTheSystemDoesNotKnowIsToldOnceAndReadAsNoAntigen) {
  std::string document = *memory_.ReadFile("GridSource/RC7310.xml");
  for (std::size_t at; (at = document.find("name=\"Lua\"")) != std::string::npos;) {
    document.replace(at, 10, "name=\"Lu(a)\"");
  }
  ASSERT_TRUE(memory_.WriteFile("GridSource/RC7310.xml", document).ok());
  Start();
  PutResultFile("RE1.tra", Patient() + PanelC("antibodies: K"));
  PutResultFile("RE2.tra", Patient("25B0012434") + PanelC("antibodies: K"));
  Tick();
  EXPECT_TRUE(ui_.errors.empty());
  ASSERT_EQ(ui_.warnings.size(), 1u);
  EXPECT_NE(ui_.warnings[0].find("the antigen \"Lu(a)\" is not one this system knows"),
            std::string::npos)
      << ui_.warnings[0];
  // Both files analysed; the column named no antigen, so Lua stays.
  EXPECT_FALSE(Has("Results/RE1.tra"));
  EXPECT_FALSE(Has("Results/RE2.tra"));
  EXPECT_TRUE(Names(ListIn(*memory_.ReadFile("Consolidated/25B0012434.txt"))).contains("Lua"));
}

TEST_F(AnalysisEndToEnd, AnExpiredLotIsUsedAndToldOncePerFileInRed) {
  Start();
  // A result date after the expiry of both lots (2025-10-31 and 2025-11-30).
  PutResultFile("RE1.tra",
                Patient() + Screen("antibodies: K") + PanelC("antibodies: K", "20251215091800"));
  Tick();
  EXPECT_TRUE(ui_.errors.empty());
  ASSERT_EQ(ui_.warnings.size(), 2u);
  EXPECT_NE(
      ui_.warnings[0].find("result file RE1.tra: the panel lot 8SS5512 expired on 2025-10-31"),
      std::string::npos)
      << ui_.warnings[0];
  EXPECT_NE(ui_.warnings[1].find("the panel lot RC7310 expired on 2025-11-30"), std::string::npos)
      << ui_.warnings[1];
  EXPECT_EQ(assistant_->view().Expiry_Lb.color, kRed);
  // Used as it is: the same candidates as with a lot in date.
  EXPECT_EQ(ListIn(*memory_.ReadFile("Consolidated/" + std::string(kSample) + ".txt")),
            ",K,Kpa,Jsa,Lua,");
  EXPECT_NE(memory_.ReadFile("log/log.txt")->find("the panel lot RC7310 expired"),
            std::string::npos);

  // A lot in date shows its expiry in the usual colour.
  PutResultFile("RE2.tra", Patient("25B0012434") + PanelC("antibodies: K"));
  Tick();
  EXPECT_EQ(ui_.warnings.size(), 2u);
  EXPECT_EQ(assistant_->view().Expiry_Lb.color, kWindowText);
}

TEST_F(AnalysisEndToEnd, FollowsASampleFromItsScreenToItsPanelInALaterFile) {
  Start();
  const std::string screen_date = "20250318090500";
  PutResultFile("RE1.tra", Patient() + Screen("antibodies: Fya"));
  Tick();
  ASSERT_TRUE(ui_.errors.empty()) << ui_.errors[0];
  EXPECT_TRUE(Has(HistoricalWorkbookPath("SURGISCREEN", kSample).value()));
  EXPECT_FALSE(Has(HistoricalWorkbookPath("PANEL C", kSample).value()));
  const std::string after_screen =
      ListIn(*memory_.ReadFile("Consolidated/" + std::string(kSample) + ".txt"));
  EXPECT_EQ(Pictures().at("Pictures/Resolution/" + Picture("SURGISCREEN", screen_date)),
            std::pair(kWidth, kFinalHeight));

  const std::string panel_date = "20250318101500";
  PutResultFile("RE2.tra", Patient() + PanelC("antibodies: Fya", panel_date));
  Tick();
  ASSERT_TRUE(ui_.errors.empty()) << ui_.errors[0];
  EXPECT_FALSE(Has("Results/RE1.tra"));
  EXPECT_FALSE(Has("Results/RE2.tra"));

  // What the 14-cell view is built from: three screen cells, eleven panel cells.
  EXPECT_EQ(Workbook("SURGISCREEN").RowCount(), 3 + 3);
  EXPECT_EQ(Workbook("PANEL C").RowCount(), 11 + 3);
  const auto pictures = Pictures();
  EXPECT_EQ(pictures.at("Pictures/Grid/" + Picture("PANEL C", panel_date)),
            std::pair(kWidth, kConsolidatedHeight));
  EXPECT_EQ(pictures.at("Pictures/Resolution/" + Picture("PANEL C", panel_date)),
            std::pair(kWidth, kFinalHeight));
  EXPECT_EQ(Uploads().back()[3], ResultRecord("RAI +  PANEL C", Picture("PANEL C", panel_date)));

  // The panel starts from the screen's list: it can only take antibodies out.
  const std::string after_panel =
      ListIn(*memory_.ReadFile("Consolidated/" + std::string(kSample) + ".txt"));
  EXPECT_NE(after_panel.find(",Fya,"), std::string::npos);
  EXPECT_LT(after_panel.size(), after_screen.size());
  const std::set<std::string> screen_names = Names(after_screen);
  for (const std::string& antibody : Names(after_panel)) {
    EXPECT_TRUE(screen_names.contains(antibody)) << antibody;
  }
  // The view is ready for the next file.
  EXPECT_EQ(assistant_->view().AdvStringGrid1.grid.RowCount(), 2);
}

// The files of one check go together: when their outputs cannot be put on
// the disk, every one of them stays, said once, none of their uploads is
// there, and the next check analyses them again as if for the first time.
TEST_F(AnalysisEndToEnd, FilesWhoseOutputsCannotBeSyncedStayTogether) {
  Start("YES");
  PutResultFile("RE1.tra", Patient() + Screen("antibodies: K"));
  PutResultFile("RE2.tra", Patient("25B0012434") + Screen("antibodies: K"));
  faulty_.FailWhen(FaultyFileSystem::Op::kSync, "LIS");
  Tick();
  ASSERT_EQ(ui_.errors.size(), 1u);
  for (const char* name : {"Results/RE1.tra", "Results/RE2.tra"}) {
    EXPECT_TRUE(Has(name)) << name;
    EXPECT_NE(ui_.errors[0].find(name), std::string::npos) << ui_.errors[0];
  }
  EXPECT_TRUE(Uploads().empty());
  EXPECT_TRUE(Uploads("25B0012434").empty());
  EXPECT_TRUE(memory_.List("LIS", "*")->empty());

  faulty_.ClearFaults();
  ui_.errors.clear();
  Tick();
  EXPECT_TRUE(ui_.errors.empty()) << ui_.errors[0];
  EXPECT_FALSE(Has("Results/RE1.tra"));
  EXPECT_FALSE(Has("Results/RE2.tra"));
  for (const char* sample : {kSample, "25B0012434"}) {
    const auto uploads = Uploads(sample);
    ASSERT_EQ(uploads.size(), 1u) << sample;
    EXPECT_EQ(uploads[0][3],
              ResultRecord(" SURGISCREEN", Picture("SURGISCREEN", "20250318090500", sample)));
  }
}

TEST_F(AnalysisEndToEnd, ResultFileStaysUntilTheFinalPictureIsWritten) {
  Start("YES");
  PutResultFile("RE1.tra", Patient() + Screen("antibodies: K") + PanelC("antibodies: K"));
  // Resolution pictures: the screen's, the panel's, then the final one.
  fs_.BeforeWrite("Pictures/Resolution/", 3,
                  [&] { faulty_.FailWhen(FaultyFileSystem::Op::kWrite, "Pictures/Resolution/"); });
  Tick();
  ASSERT_EQ(ui_.errors.size(), 1u);
  EXPECT_NE(ui_.errors[0].find("Results/RE1.tra"), std::string::npos) << ui_.errors[0];
  EXPECT_TRUE(Has("Results/RE1.tra"));

  // The view as the final picture would have shown it: screen cells 1 to 3,
  // then the panel cells renumbered 4 to 14, apart by black 2-pixel rows.
  const StringGrid& grid = assistant_->view().AdvStringGrid1.grid;
  std::vector<std::string> numbers;
  int separators = 0;
  for (int row = 2; row < grid.RowCount() - 1; ++row) {
    if (grid.RowHeight(row) == 2) {
      EXPECT_EQ(grid.EffectiveBackground(0, row), kBlack);
      ++separators;
    } else {
      numbers.push_back(grid.Text(0, row));
    }
  }
  EXPECT_EQ(numbers, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10",
                                               "11", "12", "13", "14"}));
  EXPECT_EQ(separators, 2);
  EXPECT_EQ(grid.Text(2, 5 + separators), "C7310-01");

  // Retried at the next tick, once the folder takes pictures again.
  faulty_.ClearFaults();
  Tick();
  EXPECT_EQ(ui_.errors.size(), 1u);
  EXPECT_FALSE(Has("Results/RE1.tra"));
  EXPECT_EQ(Pictures().at("Pictures/Resolution/" + Picture("PANEL C")),
            std::pair(kWidth, kFinalHeight));
}

TEST_F(AnalysisEndToEnd, BadResultFilesAreReportedAndHandledAsFarAsTheyAllow) {
  struct Case {
    const char* name;
    std::string description;
    std::string error_part;                  // in the one error shown
    bool kept;                               // the result file stays in the folder
    std::vector<std::string> screen_grades;  // the screen workbook's, when one is written
  };
  const Case cases[] = {
      // All or nothing: a reaction that has no donor row in its panel would
      // be lost, so no part of the file is analysed.
      {"a cell outside the donor rows",
       Patient() + Screen("values: 20 0 0 30"),
       "cell 4",
       true,
       {}},
      {"a test program not in the code table",
       Patient() + Screen("values: 0 0 20") +
           "test: 25 AbID Panel X\nclass: Panel X\nlot: 01234\nexpiry: 20251231\n"
           "date: 20250318091800\nvalues: 20 20 20\n",
       "\"25 AbID Panel X\" is not in the code table",
       false,
       {"0", "0", "2+"}},
      {"a grouping-only export", Patient(), "no panel reaction", true, {}},
      {"a sample ID with a folder separator",
       Patient("25B/0012433") + Screen("values: 0 0 0"),
       "25B/0012433",
       true,
       {}},
      {"a sample ID with ..", Patient("..") + Screen("values: 0 0 0"), "..", true, {}},
  };
  Start();
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui_.errors.clear();
    const std::vector<std::string> before = memory_.Files();
    const std::string name = "RE" + std::to_string(++n) + ".tra";
    PutResultFile(name, c.description);
    Tick();
    ASSERT_EQ(ui_.errors.size(), 1u);
    EXPECT_NE(ui_.errors[0].find(c.error_part), std::string::npos) << ui_.errors[0];
    EXPECT_EQ(Has("Results/" + name), c.kept);
    if (c.kept) {
      // Refused before any output: nothing else was written.
      IgnoreFailure(memory_.RemoveFile("Results/" + name));  // not retried by the next case
      EXPECT_EQ(memory_.Files(), before);
      continue;
    }
    const StringGrid screen = Workbook("SURGISCREEN");
    ASSERT_EQ(screen.RowCount(), 6);
    for (int cell = 1; cell <= 3; ++cell) {
      EXPECT_EQ(screen.Text(33, cell + 1), c.screen_grades[cell - 1]) << cell;
    }
    EXPECT_FALSE(Has(HistoricalWorkbookPath("PANEL C", kSample).value()));
  }
}

TEST_F(AnalysisEndToEnd, LotWithoutPanelDocumentLeavesANoXmlPictureOfThisPatient) {
  Start();
  PutResultFile("RE1.tra", Patient() + Screen("antibodies: K") + PanelC("antibodies: K"));
  const std::string sample = "25B0012459";
  PutResultFile(
      "RE2.tra",
      "patient: P7706234\nfamily: PETIT\nfirst: LUCAS\nbirth: 20010903\nsample: " + sample +
          "\ntest: 21 AbID Panel C\nclass: Panel C\nlot: 07999\nexpiry: 20260131\n"
          "date: 20250318110100\nvalues: 0 20 0 0 20 0 0 20 0 0 20\n");
  Tick();
  EXPECT_TRUE(ui_.errors.empty()) << ui_.errors[0];
  EXPECT_FALSE(Has("Results/RE2.tra"));

  // The pictures of the file show "No XML" over this file's patient.
  const ResultView& view = assistant_->view();
  EXPECT_TRUE(view.No_XML.visible);
  EXPECT_EQ(view.Label15.text, "RC7999 not found");
  EXPECT_EQ(view.PName_Lb.text, "PETIT");
  EXPECT_EQ(view.SID_Lb.text, sample);
  int pictures = 0;
  for (const auto& [path, size] : Pictures()) {
    if (path.find(sample + "_") == std::string::npos) continue;
    ++pictures;
    EXPECT_NE(path.find("_20250318110100.JPG"), std::string::npos) << path;
    EXPECT_EQ(size.first, kWidth) << path;
  }
  EXPECT_EQ(pictures, 2);  // a grid picture and a resolution picture
  EXPECT_FALSE(Has(HistoricalWorkbookPath("PANEL C", sample).value()));
  EXPECT_FALSE(Has(HistoricalWorkbookPath("SURGISCREEN", sample).value()));
  ASSERT_FALSE(Uploads(sample).empty());
  EXPECT_THAT(Uploads(sample)[0][1],
              ::testing::StartsWith("P|1|P7706234|||PETIT^LUCAS||20010903000000|"));
}

}  // namespace
}  // namespace dorvesta

namespace dorvesta {
namespace {

TEST_F(AnalysisEndToEnd, NothingOfOneFileShowsOnTheNext) {
  Start();
  PutResultFile("RE1.tra", Patient() + Screen("antibodies: K"));
  // The next patient's file gives no birth date and no control test.
  const std::string sample = "25B0012460";
  PutResultFile("RE2.tra", "patient: P7706299\nfamily: ROUX\nfirst: EMMA\nsample: " + sample +
                               "\n" + Screen("antibodies: "));
  Tick();
  EXPECT_TRUE(ui_.errors.empty()) << ui_.errors[0];
  EXPECT_FALSE(Has("Results/RE2.tra"));
  const ResultView& view = assistant_->view();
  EXPECT_EQ(view.AUTO_Test_lb.text, "NA");
  EXPECT_EQ(view.BDate_Lb.text, "");
  EXPECT_EQ(view.PName_Lb.text, "ROUX");
  EXPECT_EQ(view.Result_Lb.text, "   ");
  const auto uploads = Uploads(sample);
  ASSERT_FALSE(uploads.empty());
  EXPECT_EQ(uploads[0][1], "P|1|P7706299|||ROUX^EMMA||000000||||||||||||||||||||||||||");
}

}  // namespace
}  // namespace dorvesta

namespace dorvesta {
namespace {

// Every file the whole analysis leaves, by path (the log aside), when each
// of `deliveries` in turn is the result file "Results/RE1.tra" of one tick.
// The clock stands still, so that files written at different ticks compare.
std::map<std::string, std::string> OutputsOf(const std::vector<std::string>& deliveries) {
  FixedClock clock(Noon());
  MemoryFileSystem memory(&clock);
  CopyReferenceFiles(memory);
  for (const char* document : {"GridSource/8SS5512.xml", "GridSource/RC7310.xml"}) {
    CopyExampleFile(memory, document, document);
  }
  for (const char* folder : {"Results", "Pictures/Grid", "Pictures/Resolution", "LIS"}) {
    EXPECT_TRUE(memory.CreateDirectory(folder).ok());
  }
  RecordingUserInterface ui;
  const std::unique_ptr<Assistant> assistant =
      StartAssistant(memory, clock, ui,
                     "[Main]\nSource=Results\nGridDest=Pictures/Grid\n"
                     "ResolvDest=Pictures/Resolution\nInfoToLis=LIS\nAutores=BOTH\n");
  for (const std::string& bytes : deliveries) {
    EXPECT_TRUE(memory.WriteFile("Results/RE1.tra", bytes).ok());
    memory.SetLastWrite("Results/RE1.tra", {Noon().seconds - 60});
    assistant->Timer1Timer();
    EXPECT_TRUE(ui.errors.empty()) << ui.errors[0];
    EXPECT_FALSE(memory.FileExists("Results/RE1.tra"));
  }
  // Candidate lists and journals name the result file that wrote them by
  // its content digest; what they hold for the sample is compared.
  const auto without_digests = [](std::string text) {
    std::string kept;
    const TextList lines = TextList::FromText(text);
    for (const std::string& line : lines.lines()) {
      if (!line.starts_with("by ") && !line.starts_with("analysed ")) kept += line + "\r\n";
    }
    return kept;
  };
  std::map<std::string, std::string> outputs;
  for (const std::string& path : memory.Files()) {
    if (path == "log/log.txt") continue;
    outputs[path] = *memory.ReadFile(path);
    if (path.starts_with("Consolidated/") || path.starts_with("Journal/")) {
      outputs[path] = without_digests(outputs[path]);
    }
  }
  return outputs;
}

std::string ReplacedAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Each sample of a file is analysed as if it came alone: its own patient,
// reactions, pictures, workbooks, candidate list and uploads.
TEST(AnalysisOfSamples, ASecondSampleGivesTheOutputsItWouldGiveAlone) {
  const std::string first =
      ExampleResultFile(Patient() + PanelC("antibodies: K") + Screen("antibodies: K"));
  const std::string second = ExampleResultFile(
      "patient: P7700002\nfamily: DUPONT\nfirst: JEAN\nbirth: 19600101\nsample: 25B0012499\n"
      "abo: A\nrh: POS\nauto: NEG\n" +
      PanelC("antibodies: E") + Screen("antibodies: E"));
  const std::string end = "</VisionExport>";
  const std::size_t patient = second.find(" <Patient");
  ASSERT_NE(patient, std::string::npos);
  std::string both = first;
  both.insert(both.find(end), second.substr(patient, second.find(end) - patient));

  const std::map<std::string, std::string> alone = OutputsOf({first, second});
  const std::map<std::string, std::string> together = OutputsOf({both});
  EXPECT_TRUE(alone.count("LIS/25B0012499_0.UPL") && alone.count("LIS/25B0012433_0.UPL"));
  EXPECT_NE(alone.at("Consolidated/25B0012433.txt"), alone.at("Consolidated/25B0012499.txt"));
  ASSERT_EQ(together.size(), alone.size());
  for (const auto& [path, bytes] : alone) {
    EXPECT_TRUE(together.count(path) && together.at(path) == bytes) << path;
  }
}

// Attributes the analysis does not read, in front of those it reads, a
// result in a comment, attributes over several lines and a character
// reference for a letter change nothing.
TEST(AnalysisOfSamples, ASpelledFileGivesTheOutputsOfThePlainOne) {
  const std::string plain =
      ExampleResultFile(Patient() + PanelC("antibodies: E,K") + Screen("antibodies: K"));
  std::string spelled = ReplacedAll(plain, " URValue=\"", "\r\n     RawURValue=\"30\" URValue=\"");
  spelled = ReplacedAll(spelled, "SampleID=\"", "ParentSampleID=\"25B0099999\" SampleID=\"");
  spelled = ReplacedAll(spelled, "FamilyName=\"", "BirthFamilyName=\"SMITH\" FamilyName=\"");
  spelled = ReplacedAll(spelled, "M\xDCLLER", "M&#xDC;LLER");
  spelled = ReplacedAll(spelled, "   </Test>",
                        "   <!-- <Result Hole=\"1\" URClassName=\"Panel C cell 1\" "
                        "URValue=\"40\"/> -->\r\n   </Test>");
  ASSERT_NE(spelled, plain);
  const std::map<std::string, std::string> expected = OutputsOf({plain});
  const std::map<std::string, std::string> outputs = OutputsOf({spelled});
  ASSERT_EQ(outputs.size(), expected.size());
  for (const auto& [path, bytes] : expected) {
    EXPECT_TRUE(outputs.count(path) && outputs.at(path) == bytes) << path;
  }
}

// Pictures encoded and written by worker threads: every output the same, to
// the byte, as when the analysis writes them itself; a file whose picture
// cannot be written stays and is reported, and the others go on.
TEST(AnalysisWithWorkers, WritesTheSameOutputsAsWithout) {
  std::map<std::string, std::string> outputs[2];
  for (const int threads : {0, 2, -2}) {
    SCOPED_TRACE(threads);
    FixedClock clock(Noon());
    MemoryFileSystem memory(&clock);
    FaultyFileSystem fs(memory);
    if (threads < 0) fs.FailWhen(FaultyFileSystem::Op::kWrite, "Resolution/25B0012470_");
    CopyReferenceFiles(memory);
    for (const char* document : {"GridSource/8SS5512.xml", "GridSource/RC7310.xml"}) {
      CopyExampleFile(memory, document, document);
    }
    for (const char* folder : {"Results", "Pictures/Grid", "Pictures/Resolution", "LIS"}) {
      ASSERT_TRUE(memory.CreateDirectory(folder).ok());
    }
    const std::string files[] = {
        Patient() + PanelC("antibodies: K") + Screen("antibodies: K"),
        Patient() + PanelC("antibodies: E,K", "20250318101500"),
        Patient("25B0012470") + Screen("antibodies: "),
    };
    for (int n = 0; n < 3; ++n) {
      const std::string path = "Results/RE" + std::to_string(n) + ".tra";
      ASSERT_TRUE(memory.WriteFile(path, ExampleResultFile(files[n])).ok());
      memory.SetLastWrite(path, {Noon().seconds - 60});
    }
    RecordingUserInterface ui;
    ASSERT_TRUE(memory
                    .WriteFile("bin/config.ini",
                               "[Main]\nSource=Results\nGridDest=Pictures/Grid\n"
                               "ResolvDest=Pictures/Resolution\nInfoToLis=LIS\nAutores=BOTH\n")
                    .ok());
    Assistant::Environment env;
    env.fs = &fs;
    env.clock = &clock;
    env.ui = &ui;
    env.executable_path = "bin/dorvesta";
    env.output_threads = threads < 0 ? -threads : threads;
    Assistant assistant(env);
    assistant.FormCreate();
    assistant.Timer1Timer();
    if (threads < 0) {
      ASSERT_EQ(ui.errors.size(), 1u);
      EXPECT_NE(ui.errors[0].find("Results/RE2.tra: "), std::string::npos) << ui.errors[0];
      EXPECT_TRUE(memory.FileExists("Results/RE2.tra"));
      EXPECT_FALSE(memory.FileExists("Results/RE1.tra"));
      EXPECT_TRUE(memory.List("Pictures/Resolution", "25B0012470_*")->empty());
      EXPECT_FALSE(memory.List("Pictures/Resolution", "25B0012433_*")->empty());
      continue;
    }
    EXPECT_TRUE(ui.errors.empty()) << ui.errors[0];
    for (const std::string& path : memory.Files()) {
      if (path != "log/log.txt") outputs[threads == 0 ? 0 : 1][path] = *memory.ReadFile(path);
    }
  }
  EXPECT_GT(outputs[0].size(), 20u);
  EXPECT_EQ(outputs[0].size(), outputs[1].size());
  for (const auto& [path, bytes] : outputs[0]) {
    EXPECT_TRUE(outputs[1].count(path) && outputs[1].at(path) == bytes) << path;
  }
}

// Two samples whose identifiers differ only in letter case would share every
// output where names ignore case: the second is refused, on either kind of
// file system, before anything is written for it.
class CaseOnlyTwins : public AnalysisEndToEnd, public ::testing::WithParamInterface<NameCase> {
 protected:
  CaseOnlyTwins() {
    memory_ = MemoryFileSystem(&clock_, GetParam());
    PrepareWorkspace();
  }

  void ExpectRefused(const std::string& file, const std::string& twin_of) {
    ASSERT_EQ(ui_.errors.size(), 1u);
    EXPECT_THAT(ui_.errors[0], ::testing::StartsWith("Results/" + file + ": "));
    EXPECT_THAT(ui_.errors[0], ::testing::HasSubstr("differs only in letter case from " + twin_of));
    EXPECT_TRUE(Has("Results/" + file));
  }
};

TEST_P(CaseOnlyTwins, SecondSampleOfOneCheckIsRefused) {
  Start();
  PutResultFile("RE1.tra", Patient("24A0031590") + Screen("antibodies: Fya"));
  PutResultFile("RE2.tra", Patient("24a0031590") + Screen("antibodies: K"));
  Tick();
  ExpectRefused("RE2.tra", "\"24A0031590\" of a sample analysed in this check");
  EXPECT_FALSE(Has("Results/RE1.tra"));
  EXPECT_FALSE(fs_.Written("24A0031590").empty());
  EXPECT_TRUE(fs_.Written("24a0031590").empty());
  EXPECT_TRUE(Has("Consolidated/24A0031590.txt"));
  EXPECT_THAT(*memory_.ReadFile("Consolidated/24A0031590.txt"), ::testing::HasSubstr(",Fya,"));
}

TEST_P(CaseOnlyTwins, OutputOfAnEarlierCheckRefusesItsTwinButNotItsOwnSample) {
  Start();
  PutResultFile("RE1.tra", Patient("24a0031590") + Screen("antibodies: Fya"));
  Tick();
  ASSERT_TRUE(ui_.errors.empty()) << ui_.errors[0];

  PutResultFile("RE2.tra", Patient("24A0031590") + PanelC("antibodies: K"));
  Tick();
  // The first output listed of the other spelling is named.
  ExpectRefused("RE2.tra", "\"24a0031590\" of the existing output ");
  EXPECT_TRUE(fs_.Written("24A0031590").empty());
  EXPECT_FALSE(Has(HistoricalWorkbookPath("PANEL C", "24a0031590").value()));
  ui_.errors.clear();

  // The same sample again, and one whose identifier only begins like it.
  PutResultFile("RE3.tra", Patient("24a0031590") + PanelC("antibodies: Fya"));
  PutResultFile("RE4.tra", Patient("24A003159") + Screen("antibodies: Fya"));
  Tick();
  EXPECT_EQ(ui_.errors.size(), 0u) << ui_.errors[0];
  EXPECT_FALSE(Has("Results/RE3.tra"));
  EXPECT_FALSE(Has("Results/RE4.tra"));
  EXPECT_TRUE(Has("Results/RE2.tra"));
}

TEST_P(CaseOnlyTwins, TwinSamplesOfOneFileRefuseTheWholeFile) {
  Start();
  // The second patient's block of another file, put into the first.
  std::string file = ExampleResultFile(Patient("24A0031590") + Screen("antibodies: Fya"));
  const std::string other = ExampleResultFile(Patient("24a0031590") + Screen("antibodies: K"));
  const std::size_t from = other.find(" <Patient "), to = other.find("</VisionExport>");
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  file.insert(file.find("</VisionExport>"), other.substr(from, to - from));
  ASSERT_TRUE(memory_.WriteFile("Results/RE1.tra", file).ok());
  memory_.SetLastWrite("Results/RE1.tra", {clock_.Now().seconds - 60});
  Tick();
  ExpectRefused("RE1.tra", "\"24A0031590\" of another sample of this file");
  EXPECT_THAT(ui_.errors[0], ::testing::HasSubstr(": sample 2 of 2: "));
  EXPECT_TRUE(fs_.Written("24A0031590").empty());
  EXPECT_TRUE(fs_.Written("24a0031590").empty());
}

INSTANTIATE_TEST_SUITE_P(FileSystems, CaseOnlyTwins,
                         ::testing::Values(NameCase::kIgnored, NameCase::kExact),
                         [](const auto& info) {
                           return info.param == NameCase::kIgnored ? "NamesIgnoringCase"
                                                                   : "NamesExact";
                         });

}  // namespace
}  // namespace dorvesta
