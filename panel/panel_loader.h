// Loading a reagent lot's panel document into the panel grid
// `AdvStringGrid1` and the reagent fields of the result view.
//
// The work of Import_XML_BtClick, in order:
//   1. FindPanelDocument() in the panel folder with the prefix XML_a_charger;
//   2. if found: read the file, decode it (DecodeFileText), and
//      LoadPanelGrid() into the grid; apply the reagent fields; hide No_XML,
//      flagNoXML empty, xmlExists true only when LoadPanelGrid succeeded;
//   3. if not found: Type_Lb = PanelClass, Lot_Lb = XML_a_charger, flagNoXML
//      "_NoXML"; grid and other fields unchanged.
#ifndef DORVESTA_PANEL_PANEL_LOADER_H_
#define DORVESTA_PANEL_PANEL_LOADER_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/status.h"
#include "platform/files/file_system.h"
#include "platform/text/string_grid.h"

namespace dorvesta {

// The reagent fields that a document's header sets.
struct PanelReagent {
  std::string Expiry_Lb;   // the expiry
  std::string Lot_Lb;      // the kit identifier
  std::string SubType_Lb;  // the subtype, without the trailing blank
  std::string SubType;     // subtype + " " when the attribute is present, else ""
  std::string Typec;       // the type after its first "OCD " ("PANEL A")
  std::string Type_Lb;     // SubType + Typec ("0.8% PANEL A", " SURGISCREEN")
};

struct PanelLoad {
  // Set once the header has been read, even when a later record fails.
  std::optional<PanelReagent> reagent;
  // 22 x (L - 1) + 70, L the donor row of the last record read; set only
  // when the whole document was placed.
  std::optional<int> grid_height;
};

// Empties `AdvStringGrid1` (texts, colours, fonts, alignment and merges;
// column widths stay), then builds the whole panel from the document text
// (UTF-8, line breaks kept): headings, one donor row per cell record placed
// as soon as it is read, footer, colours, widths. The seven result column
// headings come from the code table: result column n is headed by cell
// (2 + n, 0) of `Grille_colonnes`.
//
// On failure the grid keeps what was built so far (headings and the records
// placed before the failing one, without footer or colours) and `load`
// holds the reagent fields when the header was read; the Status says what
// went wrong (kConversion for an index that is not an integer, kCorrupt for
// a document the reader cannot follow or a cell number outside 1..999).
//
// REQUIRES: AdvStringGrid1 has panel::kColumnCount columns.
Status LoadPanelGrid(std::string_view document, const StringGrid& Grille_colonnes,
                     StringGrid& AdvStringGrid1, PanelLoad& load);

// Whether a reaction of cell `cell` written into result column `column` falls
// on a donor row of the panel now in `AdvStringGrid1` (a row that a cell
// record filled, above the footer) and on one of the seven result columns.
bool ReactionFits(const StringGrid& AdvStringGrid1, int cell, int column);
// The number of donor rows (cell records placed) of the panel in the grid.
int CountDonorRows(const StringGrid& AdvStringGrid1);

// The names of the regular files of the panel folder, in no particular
// order; kNotFound when the folder itself does not exist (never "no
// document": the analysis would go on without the antigram of every lot).
// A laboratory's folder holds a document for every lot ever delivered: the
// analysis lists it once and looks each lot up in the listing.
Result<std::vector<std::string>> ListPanelFolder(FileSystem& fs, std::string_view folder);

// The panel document of a lot among `names` (a listing of `folder`): those
// whose names begin with `prefix` and end with ".xml", both compared
// ignoring letter case and the prefix taken literally ("*" and "?" in a lot
// are plain characters); the first in name order. Returns the path (folder,
// "/", name), or std::nullopt when none matches. An empty prefix matches
// every document.
std::optional<std::string> FindPanelDocument(const std::vector<std::string>& names,
                                             std::string_view folder, std::string_view prefix);

// The same, listing `folder` first.
Result<std::optional<std::string>> FindPanelDocument(FileSystem& fs, std::string_view folder,
                                                     std::string_view prefix);

}  // namespace dorvesta

#endif  // DORVESTA_PANEL_PANEL_LOADER_H_
