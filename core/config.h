// The configuration: the keys of config.ini, sections "Main" and "Multi",
// with their defaults, read once at start-up.
#ifndef DORVESTA_CORE_CONFIG_H_
#define DORVESTA_CORE_CONFIG_H_

#include <array>
#include <string>
#include <string_view>

#include "platform/base/status.h"
#include "platform/text/ini_file.h"
#include "platform/text/text_list.h"
#include "reference/antigen_table.h"

namespace dorvesta {

struct Config {
  std::string Source;
  std::string GridSource = "GridSource";
  std::string Grid_Source = "GridSource";  // copy of GridSource: where converted panels go
  std::string GridDest;
  std::string ResolvDest;
  std::string Phases = "ABCD";
  std::string tempfolder = "temp";  // read, used by nothing
  std::string KeepGrid = "YES";     // read, used by nothing
  std::string ForVisionImage;       // key "Tra_Dest": read, used by nothing
  std::string Prefix = "RE";
  int BagStart = 0;   // read, used by nothing
  int BagLenght = 9;  // read, used by nothing
  std::string Extension = "tra";
  std::string AppVisible = "YES";
  std::string InfoToLis;
  std::string InfoToLisPrefix;
  std::string ResizeFactor = "100";
  std::string ResizedImageDest;
  std::string dat_Source;
  std::string Autores = "NO";
  std::string Consolidated = "Consolidated";
  std::string JNumber = "J6000xxxx";
  std::string instrCount;
  int instrnumber = 0;
  std::array<std::string, 10> traVision;  // keys "traVision1" .. "traVision10"
  // Seconds since its last write before an input file is taken: a file
  // younger than that may still be being written.
  std::string MinFileAge = "2";
  std::int64_t min_file_age = 2;  // MinFileAge as a number, set by CheckSettings()
  // The antigen table's password; its default is the password the tables
  // in use were written with. Never logged or shown.
  std::string AgPassword{kDefaultAntigenTablePassword};
  // The identification report: its folder (empty: no report), the number
  // of cells suggested per candidate and the days of its index, read as
  // text and checked when used.
  std::string ReportDest;
  std::string ReportCells = "3";
  std::string ReportIndexDays = "7";
};

// Reads the keys in the order of the configuration table into `config`. A
// missing key keeps its default; a key present with an empty value gives the
// empty string. "BagStart" and "BagLenght" must be whole numbers: the first
// that is not stops the reading there with a conversion error, the keys
// before it keeping their values.
Status ReadConfig(const IniFile& ini, Config& config);

// The settings file: the one named on the command line (`named_path`), or
// config.ini in the program's folder.
std::string SettingsPath(std::string_view named_path, std::string_view program_folder);

// The settings as the reading of the settings file `path` gives them, and
// the log's note of where they came from.
struct SettingsText {
  IniFile ini;
  std::string note;
};
// `bytes` is what reading `path` gave. Without config.ini beside the program
// the defaults apply (no key is set); a file named on the command line
// (`named`) must be there. A file that exists but cannot be read never gives
// the defaults, which could delete the laboratory's files: its error is
// returned, naming the file.
Result<SettingsText> ChooseSettings(const Result<std::string>& bytes, std::string_view path,
                                    bool named);

// The settings that could make the cycle delete or miss files, checked once
// read: Prefix and Extension must be plain parts of a file name (not empty;
// no wildcard, folder separator, blank or character a file name cannot hold;
// the extension without its dot), and MinFileAge a whole number of seconds
// from 0. Sets min_file_age. Fails (kInvalid) naming the setting and why.
Status CheckSettings(Config& config);

// `instrnumber` from `instrCount` (0 when it is empty).
Status ConvertInstrumentCount(Config& config);

// The folder list of the multi-analyser mode: empty unless instrnumber > 0;
// then Source followed by the non-empty traVision folders in order.
TextList BuildFolderList(const Config& config);

}  // namespace dorvesta

#endif  // DORVESTA_CORE_CONFIG_H_
