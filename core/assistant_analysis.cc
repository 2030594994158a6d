// The handlers of the analysis of one result file: reading it, placing its
// reactions beside the antigram of each lot, closing each panel (workbook,
// pictures, identification, resizing, uploads), the 14-cell consolidation
// of a sample, and the closing of the file.
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "analysis/analysis_readiness.h"
#include "analysis/consolidation.h"
#include "analysis/placement.h"
#include "analysis/result_images.h"
#include "analysis/result_parser.h"
#include "analysis/result_sorter.h"
#include "core/assistant.h"
#include "core/candidate_list_file.h"
#include "core/code_table_lookup.h"
#include "core/cycle.h"
#include "core/result_labels.h"
#include "identification/conclusion.h"
#include "identification/exclusion.h"
#include "images/image_resizer.h"
#include "lis/lis_upload.h"
#include "panel/panel_layout.h"
#include "panel/panel_loader.h"
#include "platform/base/abandon.h"
#include "platform/base/numbers.h"
#include "platform/files/output_names.h"
#include "platform/files/paths.h"
#include "platform/graphics/jpeg.h"
#include "platform/graphics/renderer.h"
#include "platform/text/codepage.h"
#include "platform/xls/workbook.h"
#include "reference/antigen_table.h"

namespace dorvesta {
namespace {

constexpr int kWindowHeightAfterAnalysis = 696;

bool Contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

}  // namespace

// ---------------------------------------------------------------------------
// Start-up: the reference tables

void Assistant::LoadAntigenTable() {
  state_.table_antigènes =
      Require(dorvesta::LoadAntigenTable(fs_, std::string(kAntigenTableFile), state_.AgPassword));
  report_reference_.reset();
}

// ---------------------------------------------------------------------------
// The result-file sorter

void Assistant::Button4Click() {
  // The screen test first in the sample in hand. The file on disk stays as
  // the analyser wrote it: it is deleted once analysed, and kept whole when
  // its analysis fails.
  sample_in_hand_ = SortScreenTestFirst(sample_in_hand_);
}

// ---------------------------------------------------------------------------
// The checks before anything is written for a result file

Assistant::Verdict Assistant::CheckBeforeAnalysis(const std::string& path, const FileInfo& listed,
                                                  bool sort) {
  if (listed.size > kMaxInputBytes) {
    return Verdict::Refuse("it is larger than " + std::to_string(kMaxInputBytes) +
                           " bytes: not a result file");
  }
  const Result<std::string> bytes = ReadStableInput(path, listed);
  if (!bytes.ok()) return Verdict::Wait(bytes.status().message());
  AnalysisReadiness readiness =
      CheckReadyForAnalysis(*bytes, sort, CodeTableLookup(state_.Grille_colonnes));
  switch (readiness.kind) {
    case AnalysisReadiness::Kind::kIncomplete:
      if (clock_.UtcMilliseconds() - listed.last_write_utc_ms < kIncompleteReportSeconds * 1000) {
        return Verdict::WaitIncomplete("incomplete: its writer has not finished it");
      }
      return Verdict::Refuse("it is still incomplete 10 minutes after its last write (" +
                             readiness.reason + ")");
    case AnalysisReadiness::Kind::kRefused:
      return Verdict::Refuse(readiness.reason);
    case AnalysisReadiness::Kind::kReady:
      break;
  }
  // The panel documents may still be mended or delivered: a misfit is an
  // error that is tried again at each check, not a refusal of the file.
  PanelsForCheck panels;
  for (ReadySample& ready : readiness.samples) {
    CheckReactionsFitPanels(ready.temp, ready.rows, panels);
  }
  if (const std::optional<std::string> twin = CaseOnlyTwin(readiness.samples)) {
    return Verdict::Refuse(*twin);
  }
  for (ReadySample& ready : readiness.samples) {
    OutputIndex().AddSample(ready.OID);
    in_hand_.samples.push_back(std::move(ready.sample));
    in_hand_.sample_ids.push_back(std::move(ready.OID));
  }
  in_hand_.digest = ContentDigest(*bytes);
  return Verdict::Done();
}

std::optional<std::string> Assistant::CaseOnlyTwin(const std::vector<ReadySample>& samples) {
  // The samples of this file among themselves, then against the outputs and
  // the samples taken up in this check.
  SampleOutputIndex in_file;
  for (std::size_t n = 0; n < samples.size(); ++n) {
    const std::string& OID = samples[n].OID;
    std::optional<SampleOutputIndex::Twin> twin = in_file.FindTwin(OID);
    const char* of_sample = "another sample of this file";
    if (!twin) {
      twin = OutputIndex().FindTwin(OID);
      of_sample = "a sample analysed in this check";
    }
    in_file.AddSample(OID);
    if (!twin) continue;
    const std::string sample = samples.size() > 1 ? "sample " + std::to_string(n + 1) + " of " +
                                                        std::to_string(samples.size()) + ": "
                                                  : "";
    return sample + "its sample identifier \"" + OID + "\" differs only in letter case from \"" +
           twin->OID + "\" of " +
           (twin->path.empty() ? std::string(of_sample)
                               : "the existing output \"" + twin->path + "\"") +
           ": where file names ignore case (Windows, network shares) the outputs of both "
           "samples would be the same files";
  }
  return std::nullopt;
}

SampleOutputIndex& Assistant::OutputIndex() {
  if (output_index_) return *output_index_;
  SampleOutputIndex index;
  const auto add = [&](const std::string& folder, const std::vector<std::string>& heads) {
    // An empty folder setting is the working directory.
    index.AddFolder(folder, Require(fs_.ListFileNames(folder.empty() ? "." : folder, "*")), heads);
  };
  if (!state_.Consolidated.empty()) add(state_.Consolidated, {""});
  // The two types that keep a workbook (KeepsHistoricalWorkbook).
  add(std::string(kHistoricalGridFolder), {"SURGISCREEN_", "PANEL C_"});
  add(std::string(kSampleJournalFolder), {""});
  add(state_.GridDest, {""});
  if (state_.ResolvDest != state_.GridDest) add(state_.ResolvDest, {""});
  if (!state_.ResizedImageDest.empty()) add(state_.ResizedImageDest, {""});
  if (!state_.InfoToLis.empty()) add(state_.InfoToLis, {state_.InfoToLisPrefix});
  if (!state_.ReportDest.empty()) add(state_.ReportDest, {""});
  return output_index_.emplace(std::move(index));
}

std::string Assistant::AwaitedLots() const {
  const std::vector<std::string>& lots = in_hand_.lots_without_document;
  std::string text = "waiting for the antigram of lot";
  if (lots.size() > 1) text += "s";
  for (std::size_t n = 0; n < lots.size(); ++n) {
    text += (n == 0 ? " " : n + 1 == lots.size() ? " and " : ", ") + lots[n];
  }
  return text;
}

void Assistant::CheckReactionsFitPanels(const StringGrid& temp, const std::vector<int>& rows,
                                        PanelsForCheck& panels) {
  for (const int r : rows) {
    const std::string& prefix = temp.Text(kTempDocument, r);
    auto panel = panels.find(prefix);
    if (panel == panels.end()) {
      panel = panels.emplace(prefix, LoadPanelForCheck(prefix)).first;
      if (!panel->second) in_hand_.lots_without_document.push_back(prefix);
    }
    if (!panel->second) continue;
    const int cell = Require(StrToInt(temp.Text(kTempCell, r)));
    const int column = Require(StrToInt(temp.Text(kTempResultColumn, r)));
    if (!ReactionFits(*panel->second, cell, column)) {
      Require(CorruptError("the reaction of cell " + temp.Text(kTempCell, r) + " of the test \"" +
                           temp.Text(kTempProgram, r) + "\" has no donor row in the panel \"" +
                           prefix + "\" (its document holds " +
                           std::to_string(CountDonorRows(*panel->second)) + " cells)"));
    }
  }
}

std::shared_ptr<const StringGrid> Assistant::LoadPanelForCheck(const std::string& prefix) {
  const std::optional<std::string> path =
      FindPanelDocument(PanelFolderNames(), state_.GridSource, prefix);
  if (!path) return nullptr;
  std::string bytes = Require(fs_.ReadFile(*path));
  if (std::shared_ptr<const StringGrid> kept = panel_grids_.Find(*path, bytes)) return kept;
  StringGrid grid(panel::kColumnCount, panel::kRowsBeforeLoad);
  PanelLoad load;
  Require(LoadPanelGrid(DecodeFileText(bytes), state_.Grille_colonnes, grid, load)
              .Prefixed("panel document \"" + *path + "\""));
  return panel_grids_.Keep(*path, std::move(bytes), std::move(grid));
}

// ---------------------------------------------------------------------------
// The analysis

void Assistant::ForgetPreviousResultFile() {
  static_cast<ResultFileData&>(state_) = ResultFileData{};
  state_.AUTO_Test_lb = "NA";
  state_.RDT2.clear();
  // The panel type names the pictures: a "No XML" picture must not carry the
  // type of another file's panel.
  state_.Typec.clear();
  state_.SubType.clear();
}

void Assistant::Button2Click() {
  const PlaceableRows placeable = ReadResultFile();
  PlaceReactions(placeable.rows);
  ClosePanel(/*in_loop=*/false);
  CloseResultFile();
}

PlaceableRows Assistant::ReadResultFile() {
  // The values and reactions of the sample in hand, as the intake read and
  // checked it (sorted when the sorter ran). Nothing of the previous sample
  // or file may show on this one's pictures, workbooks or uploads: every
  // value a result file provides starts empty.
  ForgetPreviousResultFile();
  Require(ParseResultSample(sample_in_hand_, CodeTableLookup(state_.Grille_colonnes), state_,
                            state_.TempGrid));
  view_.AUTO_Test_lb.text = state_.AUTO_Test_lb;
  exclusion_ran_ = false;
  list_saved_.reset();
  StartReport();
  PlaceableRows placeable = FindPlaceableRows(state_.TempGrid);
  CHECK(!placeable.rows.empty());  // the intake refuses a file without them
  if (!placeable.unknown.empty()) {
    Report(state_.OpenDialog1_FileName + ": " + placeable.unknown +
           ": its reactions are not placed");
  }
  return placeable;
}

void Assistant::PlaceReactions(const std::vector<int>& rows) {
  // Consecutive tests of one lot share its panel; another lot closes it.
  state_.grille_precedente.clear();
  for (const int r : rows) {
    state_.lignGrille = r;
    const std::string& document = state_.TempGrid.Text(kTempDocument, r);
    if (document != state_.grille_precedente) OpenPanel(document);
    PlaceReaction(r);
  }
}

void Assistant::OpenPanel(const std::string& document) {
  const bool first_panel = state_.grille_precedente.empty();
  if (!first_panel) ClosePanel(/*in_loop=*/true);
  state_.XML_a_charger = document;
  state_.grille_precedente = document;
  Import_XML_BtClick();
  if (!state_.xmlExists) {
    ShowNoDocument();
    return;
  }
  // Only for the file's first panel: a "not found" note of an earlier panel
  // stays on the pictures of the next one.
  if (first_panel) view_.Label15.visible = false;
  view_.AdvStringGrid1.visible = true;
  view_.No_XML.visible = false;
  ShowResultLabels();
}

void Assistant::CloseResultFile() {
  view_.Label15.visible = false;
  const std::optional<StringGrid> screen = LoadHistoricalWorkbook("SURGISCREEN");
  const std::optional<StringGrid> panel = screen ? LoadHistoricalWorkbook("PANEL C") : std::nullopt;
  if (screen && panel) Consolidate(*screen, *panel);
  Resolve_btClick();
  FinishFinalView(view_.AdvStringGrid1.grid, view_.Conso_lb.text == kFourteenDonors);
  view_.SetHeight(kWindowHeightAfterAnalysis);
  ui_.Repaint();
  SaveImage(ImagePoint::kFinal, state_.ResolvDest);
  WriteReport();

  // Between files the view keeps its labels and shows an empty panel grid.
  view_.Conso_lb.text.clear();
  view_.AdvStringGrid1.grid.Clear();
  view_.AdvStringGrid1.grid.SetRowCount(2);
  view_.SetHeight(kWindowHeightAfterAnalysis);
  ui_.Repaint();
  ui_.Pause(500);
}

void Assistant::RemoveAnalysedFile() {
  // Once every output of every sample exists, and only then, the result file
  // goes.
  pipeline_.Submit(
      {.prepare = nullptr,
       .commit = [this, file = in_hand_,
                  awaited = in_hand_.lots_without_document.empty()
                                ? std::string()
                                : AwaitedLots()] { return ReleaseInput(file, awaited); },
       .group = output_group_});
  RequireOutputsSoFar();
}

Status Assistant::ReleaseInput(const FileInHand& file, const std::string& awaited) {
  // Its reactions of a lot without antigram are identified once it arrives.
  if (!awaited.empty()) {
    DV_RETURN_IF_ERROR(PutOutputsOnDisk(file.path));
    return MoveInput(file.path, file.read_as, kAwaitingPanelFolder, awaited).status();
  }
  // Known as analysed once its outputs are on the disk (the journal goes on
  // the disk after them), and before it is deleted: after an interruption
  // between the two, the file is known as analysed.
  for (const auto& [sample, journal] : file.journals) {
    journal->analysed.insert(file.digest);
    DV_RETURN_IF_ERROR(SaveJournal(sample, *journal));
  }
  // Deleted with the files analysed after it, once the outputs of them all
  // are on the disk: one round of syncs for several files, and the first of
  // them on the disk within a second.
  const std::int64_t now_ms = clock_.UtcMilliseconds();
  if (releasing_.empty()) first_released_ms_ = now_ms;
  releasing_.push_back({file.path, file.read_as});
  if (releasing_.size() < kFilesReleasedTogether && now_ms - first_released_ms_ < 1000) {
    return Status::Ok();
  }
  return ReleaseAnalysedFiles();
}

Status Assistant::ReleaseAnalysedFiles() {
  if (releasing_.empty()) return Status::Ok();
  const std::vector<Releasing> files = std::exchange(releasing_, {});
  // Kept when their outputs cannot be put on the disk: analysed again at the
  // next check, since their journals did not reach it either.
  if (Status committed = stage_.Commit(); !committed.ok()) {
    commit_failed_ = true;  // said for these files, not again for the check
    std::string names;
    for (const Releasing& file : files) names += (names.empty() ? "\"" : ", \"") + file.path + "\"";
    return committed.Prefixed("the outputs of " + names + " cannot be put on the disk");
  }
  for (const Releasing& file : files) {
    // A new version that replaced it meanwhile is analysed at the next check.
    if (!StillAsRead(file.path, file.read_as)) {
      Note("kept " + file.path + ": it changed since it was read; it is analysed again at the " +
           "next check");
      continue;
    }
    RemoveInput(file.path, "analysed");
  }
  SyncLog();
  return Status::Ok();
}

void Assistant::PlaceReaction(int r) {
  // Without an antigram there is no panel to write into: the "No XML"
  // picture shows the test, and the reactions stay in the result file.
  if (!state_.xmlExists) return;
  // The intake checked that every reaction has its donor row and column.
  CHECK(dorvesta::PlaceReaction(state_.TempGrid, r, view_.AdvStringGrid1.grid));
}

void Assistant::ShowResultLabels() {
  const ResultLabels labels = ResultLabelsOf(state_, state_.RDT2);
  state_.RDT2 = labels.ResDate_Lb;
  view_.PName_Lb.text = labels.PName_Lb;
  view_.PFName_Lb.text = labels.PFName_Lb;
  view_.BDate_Lb.text = labels.BDate_Lb;
  view_.PID_Lb.text = labels.PID_Lb;
  view_.SID_Lb.text = labels.SID_Lb;
  view_.SDate_Lb.text.clear();
  view_.ResDate_Lb.text = labels.ResDate_Lb;
  view_.Result_Lb.text = labels.Result_Lb;
  view_.Tech_Lb.text.clear();
  ui_.Repaint();
}

void Assistant::ShowNoDocument() {
  view_.AdvStringGrid1.visible = false;
  view_.No_XML.visible = true;
  view_.Label15.text = state_.XML_a_charger + " not found";
  view_.Label15.visible = true;
  view_.Comment_grid.visible = false;
  // The picture is saved under this sample's name: the header shows this
  // file's patient and sample, not the previous file's.
  ShowResultLabels();
}

void Assistant::ClosePanel(bool in_loop) {
  if (!in_loop) {
    ui_.Repaint();
    ui_.Pause(10);
  }
  if (state_.Autores == "NO" || state_.Autores == "BOTH") view_.Comment_grid.visible = false;
  ui_.Repaint();
  view_.Conso_lb.visible = false;
  ExportHistoricalWorkbook();
  CaptureReportPanel();
  SaveImage(in_loop ? ImagePoint::kGridInLoop : ImagePoint::kGridLast, state_.GridDest);
  Resolve_btClick();
  Resize_btClick();
  // Without the conclusion, tempstr still holds an earlier picture's name or
  // a work value of the parser: that call must send nothing.
  if (!Contains(state_.Phases, "A")) state_.tempstr.clear();
  GlimsClick();
  if (!state_.flagNoXML.empty()) view_.Comment_grid.visible = false;
  if (!in_loop) ui_.Repaint();
  SaveImage(in_loop ? ImagePoint::kResolutionInLoop : ImagePoint::kResolutionLast,
            state_.ResolvDest);
}

void Assistant::ExportHistoricalWorkbook() {
  // A panel whose document was not found keeps no workbook: the grid still
  // holds another lot's antigram.
  if (!state_.flagNoXML.empty()) return;
  if (!KeepsHistoricalWorkbook(state_.Typec)) return;
  Require(ExportWorkbook(fs_, Require(HistoricalWorkbookPath(state_.Typec, state_.OID)),
                         view_.AdvStringGrid1.grid));
}

std::optional<StringGrid> Assistant::LoadHistoricalWorkbook(const std::string& type) {
  const std::string path = Require(HistoricalWorkbookPath(type, state_.OID));
  if (!fs_.FileExists(path)) return std::nullopt;
  Result<StringGrid> grid = ImportWorkbook(fs_, path);
  if (!grid.ok() &&
      (grid.status().code() == StatusCode::kIoError || grid.status().code() == StatusCode::kBusy)) {
    Require(grid.status());  // the file may be readable at the next check
  }
  if (!grid.ok()) {
    SetAside(path, "the historical workbook cannot be read (" + grid.status().message() + ")");
    return std::nullopt;
  }
  if (grid->RowCount() == 0) {
    SetAside(path, "the historical workbook is empty");
    return std::nullopt;
  }
  return *std::move(grid);
}

void Assistant::Consolidate(const StringGrid& screen, const StringGrid& panel) {
  view_.Comment_grid.visible = false;
  view_.SetHeight(kConsolidatedWindowHeight);
  view_.Type_Lb.text = "RAI + " + view_.Type_Lb.text;
  view_.Conso_lb.text = kFourteenDonors;
  ui_.Repaint();
  StringGrid& grid = view_.AdvStringGrid1.grid;
  ImportKeepingSize(grid, screen);
  view_.AdvStringGrid1.height = kConsolidatedGridHeight;
  ui_.Repaint();
  ui_.Pause(300);
  state_.Panel_grid = panel;
  ui_.Pause(300);
  BuildFourteenCellView(grid, state_.Panel_grid);
  ui_.Repaint();
  SaveImage(ImagePoint::kConsolidated, state_.GridDest);
}

void Assistant::SaveImage(ImagePoint point, const std::string& folder) {
  // Nothing is captured for a picture that Autores does not let be written.
  if (!AutoresAllows(point, state_.Autores)) return;
  if (folder.empty()) {
    // An empty folder would put the picture at the root of the drive.
    ReportOnce(std::string("a picture folder setting (") +
               std::string(PictureFolderSetting(point)) +
               ") is empty: those pictures are not written");
    return;
  }
  ui_.Repaint();
  const std::string name = PictureFileName(state_.OID, state_.SubType, state_.Typec, state_.RDT);
  SubmitPicture(folder, name);
  RequireOutputsSoFar();
  if (PointNotifiesLis(point)) {
    state_.tempstr = name;
    GlimsClick();
  }
}

void Assistant::SubmitPicture(const std::string& folder, const std::string& name) {
  // Laid out now, from the view as it stands; painted, encoded and written
  // beside the analysis. A picture is painted on the core that encodes it,
  // which then finds its pixels in its own cache.
  std::shared_ptr<PreparedPicture> picture = Require(PrepareForm(view_.AsForm()));
  NoteReportPicture(folder, name);
  auto jpeg = std::make_shared<std::string>();
  pipeline_.Submit({.prepare = [picture, jpeg]() -> Status {
                      DV_ASSIGN_OR_RETURN(*jpeg, EncodeJpeg(picture->Paint(), kJpegQuality));
                      return Status::Ok();
                    },
                    .commit =
                        [this, folder, name, jpeg,
                         underscore = BlankTypePictureFileName(state_.OID, state_.RDT)] {
                          return SaveResultImage(fs_, folder, name, underscore, *jpeg).status();
                        },
                    .group = output_group_});
}

// ---------------------------------------------------------------------------
// Identification

void Assistant::Resolve_btClick() {
  view_.Comment_grid.visible = false;
  view_.Comment_grid.grid.Clear();
  ui_.Repaint();
  if (ExclusionApplies(state_.Autores, view_.No_XML.visible) && !RunExclusion()) return;
  if (Contains(state_.Phases, "A")) ShowConclusion();
}

bool Assistant::RunExclusion() {
  // Without a folder for them, the candidate lists are not kept per sample
  // (an empty setting would put them at the root of the drive).
  const bool keep_lists = !state_.Consolidated.empty();
  if (!keep_lists) {
    ReportOnce("the setting Consolidated is empty: the candidate lists are not kept per sample");
  }
  const std::string path =
      keep_lists ? Require(CandidateListPath(state_.Consolidated, state_.OID)) : "";
  std::optional<std::string> stored;
  if (keep_lists && ConsolidatesPerSample(state_.Phases)) stored = CandidateListOf(path).now;
  if (!report_carry_) report_carry_ = stored.has_value();
  const StartingList start = ChooseStartingList(state_.Phases, stored, view_.Type_Lb.text);
  state_.conso_chain = start.conso_chain;
  if (start.conso_lb != ConsoLabel::kUnchanged) {
    view_.Conso_lb.visible = start.conso_lb == ConsoLabel::kShow;
  }
  // A new list starts full; when the exclusion runs it is saved once, after it.
  if (!start.run_exclusion) {
    if (start.create_file && keep_lists) SaveCandidateList(path, std::string(kFullAntigenList));
    return false;
  }
  ExcludeAntibodies(view_.AdvStringGrid1.grid, state_.conso_chain, rule_out_policy_);
  ui_.Repaint();
  if (keep_lists) SaveCandidateList(path, state_.conso_chain);
  exclusion_ran_ = true;
  return true;
}

void Assistant::SaveCandidateList(const std::string& path, const std::string& list) {
  if (list_saved_ && list_saved_->first == path && list_saved_->second == list) return;
  list_saved_.reset();  // until the new one is saved whole
  FileInHand::CandidateList& kept = CandidateListOf(path);
  Require(WriteFileAtomically(fs_, path,
                              FormatCandidateListFile({list, CandidateListMark(), kept.before})));
  kept.now = list;
  list_saved_.emplace(path, list);
}

Assistant::FileInHand::CandidateList& Assistant::CandidateListOf(const std::string& path) {
  const auto [it, first] = in_hand_.candidate_lists.try_emplace(path);
  FileInHand::CandidateList& kept = it->second;
  if (!first) return kept;
  Result<std::string> text = fs_.ReadFile(path);
  if (text.status().code() == StatusCode::kNotFound) return kept;
  const Result<CandidateListFile> file = ParseCandidateListFile(Require(std::move(text)));
  if (!file.ok()) {
    SetAside(path, file.status().message());
    return kept;
  }
  // Written by an attempt at this very file that was interrupted: the file
  // starts from the list as it was before that attempt.
  kept.before = file->written_by == CandidateListMark() ? file->before : file->list;
  kept.now = kept.before;
  return kept;
}

std::string Assistant::CandidateListMark() const {
  return std::string(BaseName(in_hand_.path)) + " " + in_hand_.digest;
}

void Assistant::ShowConclusion() {
  view_.Comment_grid.visible = true;
  ui_.Repaint();
  StringGrid& comments = view_.Comment_grid.grid;
  comments.Clear();
  WriteConclusionHeadings(state_.table_antigènes, comments);
  // A candidate list left by another sample is never listed: without an
  // exclusion for this sample in this analysis the table keeps its headings.
  if (exclusion_ran_) {
    const std::string sequence = Require(LoadFileToStr(fs_, "sequence.txt"));
    ListCandidates(state_.table_antigènes, sequence, state_.conso_chain, comments);
  }
  state_.tempstr.clear();
  ui_.Repaint();
}

// ---------------------------------------------------------------------------
// LIS upload and image resizing

void Assistant::RequireOutputsSoFar() {
  if (pipeline_.threads() == 0) Require(TakeOutputFailures());
}

void Assistant::GlimsClick() {
  const UploadInput input = UploadInputOf(state_, state_, view_.Type_Lb.text, clock_.Now());
  // After the picture it names, in the order of the requests.
  const std::shared_ptr<SampleJournal> journal = in_hand_.journals.at(state_.OID);
  pipeline_.Submit({.prepare = nullptr,
                    .commit =
                        [this, input, journal] {
                          DV_ASSIGN_OR_RETURN(const UploadOutcome outcome,
                                              WriteUpload(fs_, input, journal->uploads));
                          if (!RecordUpload(*journal, outcome)) return Status::Ok();
                          return SaveJournal(input.OID, *journal);
                        },
                    .group = output_group_});
  RequireOutputsSoFar();
}

void Assistant::Resize_btClick() {
  // No picture folder, no pictures to scale (an empty one is never scanned).
  if (state_.GridDest.empty()) return;
  if (!ResizingOn(state_.ResizeFactor, state_.ResizedImageDest)) return;
  pipeline_.Drain();  // the pictures it scales are written
  Require(TakeOutputFailures());
  Require(ResizeImages(fs_, state_.GridDest, state_.ResizedImageDest, state_.ResizeFactor));
}

}  // namespace dorvesta
