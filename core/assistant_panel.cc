// The handlers of the panel antigram: the code table at start-up, the
// antigram data converter and the panel loader.
#include "core/assistant.h"
#include "core/rule_out_settings.h"
#include "identification/tested_cell.h"
#include "panel/antigram_converter.h"
#include "panel/panel_document.h"
#include "panel/panel_loader.h"
#include "platform/base/abandon.h"
#include "platform/crypto/crypto.h"
#include "platform/text/codepage.h"
#include "reference/code_table.h"

namespace dorvesta {

void Assistant::LoadCodeTable() {
  state_.Grille_colonnes = Require(dorvesta::LoadCodeTable(fs_, "Code programme.xls"));
  // The kept panel grids take their headings from the code table.
  panel_grids_.Clear();
}

void Assistant::LoadRuleOutPolicy() {
  const auto read = [this](std::string_view path) -> Result<PolicyFile> {
    DV_ASSIGN_OR_RETURN(std::string bytes, fs_.ReadFile(path));
    DV_ASSIGN_OR_RETURN(std::string hex, Sha1Hex(bytes));
    return PolicyFile{std::move(bytes), std::move(hex)};
  };
  report::RuleOutPolicy policy = Require(ChooseRuleOutPolicy(state_.RuleOutPolicy, read));
  policy.program_kinds = Require(ReadProgramKinds(state_, state_.Grille_colonnes));
  rule_out_policy_ = std::move(policy);
  const std::string kinds = report::ProgramKindsText(rule_out_policy_);
  Note("rule-out policy " + report::PolicyTitle(rule_out_policy_) + "; test programs " +
       (kinds.empty() ? "all antiglobulin" : kinds + ", the others antiglobulin"));
}

// The folder is listed on the first call and later calls reuse that list, so LoadPanelForCheck and
// Import_XML_BtClick search the same names until panel_folder_names_ is reset.
const std::vector<std::string>& Assistant::PanelFolderNames() {
  if (!panel_folder_names_) {
    panel_folder_names_ = Require(ListPanelFolder(fs_, state_.GridSource));
  }
  return *panel_folder_names_;
}

void Assistant::Button3Click() {
  const AntigramConversion conversion =
      Require(ConvertAntigramFile(fs_, state_.Memo5, state_.Grid_Source, clock_.Now()));
  state_.SubType = conversion.SubType;
  TellPanelReplacement(conversion.kit, conversion.replacement);
}

void Assistant::TellPanelReplacement(const std::string& lot, const PanelReplacement& replacement) {
  switch (replacement.kind) {
    case PanelReplacement::Kind::kNew:
      return;
    case PanelReplacement::Kind::kSame:
      Note("lot " + lot + ": the antigram data says what its panel document " +
           replacement.document_path + " says: nothing changed");
      return;
    case PanelReplacement::Kind::kReissued:
      break;
  }
  // Every change goes to the log; the warning shows the first few.
  constexpr std::size_t kChangesShown = 5;
  const std::size_t count = replacement.changes.size();
  std::string shown;
  for (std::size_t i = 0; i < count && i < kChangesShown; ++i) {
    shown += (i == 0 ? "" : "; ") + replacement.changes[i];
  }
  if (count > kChangesShown) shown += "; and " + std::to_string(count - kChangesShown) + " more";
  const std::string warning = "lot " + lot +
                              " was re-issued with other antigram data: " + std::to_string(count) +
                              (count == 1 ? " change (" : " changes (") + shown +
                              "); its panel document " + replacement.document_path +
                              " is replaced, the previous one is kept as " + replacement.kept_path;
  Warn(warning);
  for (const std::string& change : replacement.changes) Note("lot " + lot + ": " + change);
}

void Assistant::Import_XML_BtClick() {
  state_.Memo2.Clear();
  state_.xmlExists = false;
  const std::optional<std::string> path =
      FindPanelDocument(PanelFolderNames(), state_.GridSource, state_.XML_a_charger);
  if (!path) {
    view_.Type_Lb.text = state_.PanelClass;
    view_.Lot_Lb.text = state_.XML_a_charger;
    // The expiry shown was another lot's: next to this lot it would be wrong.
    view_.Expiry_Lb.text.clear();
    view_.Expiry_Lb.color = kWindowText;
    state_.flagNoXML = "_NoXML";
    return;
  }
  panel_document_path_ = *path;
  state_.Memo2 = TextList::FromText(DecodeFileText(Require(fs_.ReadFile(*path))));
  view_.AdvStringGrid1.grid.Clear();
  view_.AdvStringGrid1.visible = true;
  Extract_XML_BtClick();
  view_.No_XML.visible = false;
  state_.flagNoXML.clear();
  state_.xmlExists = true;
}

void Assistant::Extract_XML_BtClick() {
  view_.No_XML.visible = false;
  PanelLoad load;
  const Status status = panel_loads_.Load(state_.Memo2.ToText(), state_.Grille_colonnes,
                                          view_.AdvStringGrid1.grid, load);
  if (load.reagent) {
    view_.Expiry_Lb.text = load.reagent->Expiry_Lb;
    // A lot used after its expiry is used as it is, and said: in red on the
    // pictures, once per result file to the person in charge, in the report.
    const bool expired = ExpiredOn(load.reagent->Expiry_Lb, state_.RDT);
    view_.Expiry_Lb.color = expired ? kRed : kWindowText;
    // Once per result file: a lot tested twice in it is told once.
    if (expired && expired_lots_.insert({load.reagent->Lot_Lb, load.reagent->Expiry_Lb}).second) {
      Warn("result file " + state_.SR_Name + ": the panel lot " + load.reagent->Lot_Lb +
           " expired on " + load.reagent->Expiry_Lb +
           ", before the result date; its antigram is used as it is");
    }
    view_.Lot_Lb.text = load.reagent->Lot_Lb;
    view_.SubType_Lb.text = load.reagent->SubType_Lb;
    state_.SubType = load.reagent->SubType;
    state_.Typec = load.reagent->Typec;
    view_.Type_Lb.text = load.reagent->Type_Lb;
  }
  if (load.grid_height) view_.AdvStringGrid1.height = *load.grid_height;
  ui_.Repaint();
  Require(status.Prefixed("panel document \"" + panel_document_path_ + "\""));
  for (const std::string& heading : report::UnknownAntigenHeadings(view_.AdvStringGrid1.grid)) {
    WarnOnce("panel document \"" + panel_document_path_ + "\": the antigen \"" + heading +
             "\" is not one this system knows; its typings are not read and exclude nothing");
  }
}

}  // namespace dorvesta
