// make-result-file: writes an analyser result file (".tra") from a result
// description (format in testing/result_file_writer.h). Tests that name
// antibodies take their reactions from the lot's panel document,
// PANEL_FOLDER/<panel>.xml.
//
//   make-result-file DESCRIPTION OUTPUT.tra [PANEL_FOLDER]
#include <cstdio>
#include <string>

#include "panel/panel_document.h"
#include "platform/files/file_system.h"
#include "platform/files/output_names.h"
#include "platform/os/env.h"
#include "platform/text/codepage.h"
#include "testing/result_file_writer.h"

namespace dorvesta {
namespace {

Status Run(const std::string& description_path, const std::string& output_path,
           const std::string& panel_folder) {
  RealFileSystem fs;
  DV_ASSIGN_OR_RETURN(const std::string description, fs.ReadFile(description_path));
  const PanelDocumentLookup lookup = [&](const std::string& kit) -> Result<PanelDocument> {
    if (panel_folder.empty()) {
      return InvalidError("the test of panel " + kit + " needs a panel folder");
    }
    DV_ASSIGN_OR_RETURN(const std::string path, PanelDocumentPath(panel_folder, kit));
    DV_ASSIGN_OR_RETURN(const std::string bytes, fs.ReadFile(path));
    Result<PanelDocument> document = ReadPanelDocument(DecodeFileText(bytes));
    if (!document.ok()) return document.status().Prefixed(path);
    return document;
  };
  // The description is UTF-8 text, like the rest of our sources.
  Result<std::string> file = MakeResultFile(description, lookup);
  if (!file.ok()) return file.status().Prefixed(description_path);
  DV_RETURN_IF_ERROR(WriteFileAtomically(fs, output_path, *file));
  std::printf("%s\n", output_path.c_str());
  return Status::Ok();
}

}  // namespace
}  // namespace dorvesta

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: make-result-file DESCRIPTION OUTPUT.tra [PANEL_FOLDER]\n");
    return 2;
  }
  const dorvesta::Status status = dorvesta::Run(argv[1], argv[2], argc == 4 ? argv[3] : "");
  if (!status.ok()) {
    std::fprintf(stderr, "make-result-file: %s\n", status.message().c_str());
    return 1;
  }
  return 0;
}
