// Fuzz target for the panel document reader and the panel loader: any text
// must end in a value or a Status, never hang or read past the end.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "panel/panel_document.h"
#include "panel/panel_layout.h"
#include "panel/panel_loader.h"
#include "platform/text/codepage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text =
      dorvesta::DecodeFileText(std::string_view(reinterpret_cast<const char*>(data), size));
  (void)dorvesta::ReadPanelDocument(text);
  dorvesta::StringGrid grid = dorvesta::MakePanelGrid();
  dorvesta::PanelLoad load;
  (void)dorvesta::LoadPanelGrid(text, dorvesta::StringGrid(10, 1), grid, load);
  return 0;
}
