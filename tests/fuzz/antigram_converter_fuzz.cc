// Fuzz target for the antigram data converter: the bytes of a data file go
// through the intake preparation and the conversion; a document that comes
// out must read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "panel/antigram_converter.h"
#include "panel/panel_document.h"
#include "platform/text/codepage.h"
#include "platform/text/text_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dorvesta;
  const TextList lines = TextList::FromText(
      DecodeFileText(std::string_view(reinterpret_cast<const char*>(data), size)));
  auto conversion = ConvertAntigram(PrepareAntigramLines(lines));
  if (conversion.ok() && !ReadPanelDocument(conversion->document).ok()) std::abort();
  return 0;
}
