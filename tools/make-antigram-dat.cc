// make-antigram-dat: writes an antigram data file (".dat") from a panel
// description (format in testing/antigram_data_writer.h), then converts it
// back and checks that every cell comes out as described. With a panel
// folder, also writes the lot's panel document there.
//
//   make-antigram-dat DESCRIPTION OUTPUT.dat [PANEL_FOLDER]
#include <cstdio>
#include <string>

#include "panel/antigram_converter.h"
#include "panel/panel_document.h"
#include "platform/files/file_system.h"
#include "platform/files/output_names.h"
#include "platform/files/text_file.h"
#include "platform/os/env.h"
#include "platform/text/codepage.h"
#include "platform/text/text_list.h"
#include "testing/antigram_data_writer.h"

namespace dorvesta {
namespace {

// The special typing as the document carries it: without its quotes, with
// the comma of "@, HLA+" rewritten.
std::string ExpectedSpecial(const std::string& field) {
  // A field shorter than two characters cannot hold both quotes and counts as empty.
  std::string text = field.size() >= 2 ? field.substr(1, field.size() - 2) : "";
  // The pairs apply in turn to the same text: "@, HLA+ @" becomes "@ & HLA+ @", then "@ & HLA+ &
  // @".
  for (const auto& [from, to] :
       {std::pair{"@, HLA+", "@ & HLA+"}, std::pair{"HLA+ @", "HLA+ & @"}}) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 1)) {
      text.replace(at, std::string_view(from).size(), to);
    }
  }
  return text;
}

Status Check(const AntigramDescription& lot, const PanelDocument& document) {
  if (document.header.name != lot.kit)
    return InternalError("kit read back as " + document.header.name);
  // The loop below indexes both lists with the same i, so the counts must agree first.
  if (document.cells.size() != lot.cells.size()) {
    return InternalError(std::to_string(document.cells.size()) + " cells read back");
  }
  for (std::size_t i = 0; i < lot.cells.size(); ++i) {
    const AntigramCellDescription& want = lot.cells[i];
    const PanelCell& got = document.cells[i];
    const std::string where = "cell " + std::to_string(i + 1) + ": ";
    // A description holding the escaped quote is compared as r"r as a whole; anything around the
    // entity is dropped.
    const std::string rh = want.rh.find("r&quot;r") != std::string::npos ? "r\"r" : want.rh;
    if (got.donor != want.donor || got.rh != rh) return InternalError(where + "donor or rh differ");
    std::size_t antigen = 0;
    std::string special;
    // Antigens are matched by position, not by name: each item that is not special uses up the
    // next described value. The bound is tested before the index, so a surplus item is reported
    // instead of read past the end.
    for (const PanelItem& item : got.items) {
      if (item.kind == PanelItem::Kind::kSpecial) {
        special = item.value;
      } else if (antigen >= want.antigens.size() || item.value != want.antigens[antigen++]) {
        return InternalError(where + "antigen " + item.name + " differs");
      }
    }
    // The loop cannot notice missing antigens, so the count is compared here. A cell without a
    // special item leaves the text empty, which matches an empty described field.
    if (antigen != want.antigens.size() || special != ExpectedSpecial(want.special)) {
      return InternalError(where + "antigens or special typing differ");
    }
  }
  return Status::Ok();
}

// The steps run in a fixed order: the data file is written first and stays in place if a later
// step fails, while the panel document is written only after Check has passed.
Status Run(const std::string& description_path, const std::string& dat_path,
           const std::string& panel_folder) {
  RealFileSystem fs;
  DV_ASSIGN_OR_RETURN(const std::string description, fs.ReadFile(description_path));
  DV_ASSIGN_OR_RETURN(const AntigramDescription lot,
                      ParseAntigramDescription(DecodeFileText(description)));
  DV_RETURN_IF_ERROR(WriteFileAtomically(fs, dat_path, WriteAntigramData(lot)));

  // Reads the file back from disk instead of using the text in memory, so the check covers the
  // stored bytes and their loading too.
  DV_ASSIGN_OR_RETURN(const TextList file_lines, LoadTextList(fs, dat_path));
  DV_ASSIGN_OR_RETURN(const AntigramConversion conversion,
                      ConvertAntigram(PrepareAntigramLines(file_lines)));
  DV_ASSIGN_OR_RETURN(const PanelDocument document, ReadPanelDocument(conversion.document));
  DV_RETURN_IF_ERROR(Check(lot, document).Prefixed("the data does not convert back"));
  if (!panel_folder.empty()) {
    DV_ASSIGN_OR_RETURN(const std::string path, PanelDocumentPath(panel_folder, conversion.kit));
    // The converted document is UTF-8 in memory and is stored as Windows-1252, under a path
    // derived from the kit that the conversion found.
    DV_RETURN_IF_ERROR(WriteFileAtomically(fs, path, Utf8ToCp1252(conversion.document)));
  }
  std::printf("%s: kit %s, %zu cells, type \"%s\"\n", dat_path.c_str(), conversion.kit.c_str(),
              document.cells.size(), conversion.type.c_str());
  return Status::Ok();
}

}  // namespace
}  // namespace dorvesta

int main(int argc, char** argv) {
  // argc counts the program name, so 3 means no panel folder, which Run receives as an empty
  // string. Wrong usage exits with 2, a failed run with 1.
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: make-antigram-dat DESCRIPTION OUTPUT.dat [PANEL_FOLDER]\n");
    return 2;
  }
  const dorvesta::Status status = dorvesta::Run(argv[1], argv[2], argc == 4 ? argv[3] : "");
  if (!status.ok()) {
    std::fprintf(stderr, "make-antigram-dat: %s\n", status.message().c_str());
    return 1;
  }
  return 0;
}
