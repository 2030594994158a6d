// Fuzz target for the settings file: any bytes as "config.ini", read into
// the configuration as at start-up, with the folder list of the
// multi-analyser mode.
//
// Whatever the file holds, a key it gives in section "Main" must be what
// the configuration reads, and a file whose check passes must read whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "core/config.h"
#include "platform/text/codepage.h"
#include "platform/text/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dorvesta;
  const IniFile ini = IniFile::Parse(
      DecodeTextPreferringUtf8(std::string_view(reinterpret_cast<const char*>(data), size)));
  const bool checked = CheckSettingsFile(ini).ok();
  Config config;
  if (!ReadConfig(ini, config).ok()) {
    if (checked) std::abort();
    return 0;
  }
  const std::optional<std::string> source = ini.Find("main", "SOURCE");
  if (config.Source != source.value_or("")) std::abort();
  if (ConvertInstrumentCount(config).ok()) {
    (void)BuildFolderList(config);
    (void)WorkSwitchedOff(config);
  } else if (checked) {
    std::abort();
  }
  return 0;
}
