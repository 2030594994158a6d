// The configuration: the keys of config.ini, sections "Main" and "Multi",
// with their defaults, read once at start-up.
#ifndef DORVESTA_CORE_CONFIG_H_
#define DORVESTA_CORE_CONFIG_H_

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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
  // The rule-out policy: a profile ("system", "aabb", "two-cells") or the
  // path of a laboratory's table (doc/rule-out-policies.md).
  std::string RuleOutPolicy = "system";
  // The test programs (names of the code table's column 0, separated by ",")
  // whose cells are enzyme-treated, DTT-treated, or tested at room
  // temperature; every other program is antiglobulin.
  std::string EnzymePrograms;
  std::string DttPrograms;
  std::string RoomTemperaturePrograms;
  // The antibody register: the SQLite file it is kept in (empty: none), or
  // the PostgreSQL server shared by several workstations (a libpq connection
  // string; the file then keeps what the server could not take yet), and how
  // many days an identification is kept (empty: for ever).
  std::string Register;
  std::string RegisterServer;
  std::string RegisterRetention;
};

// What a setting may hold. Words are compared exactly and case-sensitively.
struct AllowedValues {
  enum class Kind { kText, kWords, kWholeNumber };
  Kind kind = Kind::kText;
  std::vector<std::string_view> words;  // kWords
  long long low = 0, high = 0;          // kWholeNumber, both included
  bool empty_allowed = false;           // kWholeNumber: the empty value too

  // "NO, YES or BOTH", "a whole number from 0 to 10, or nothing"...
  std::string Describe() const;
  bool Allows(std::string_view value) const;
};

// A key of config.ini the program knows: its section, its name as written in
// the file, what it may hold, and the field of Config it goes into (a text
// or a whole number).
struct KnownSetting {
  std::string_view section;
  std::string key;
  AllowedValues allowed;
  std::function<std::string&(Config&)> text;
  int Config::*number = nullptr;
};

// Every key the program knows, in the order they are read. A new setting is
// one row here and its field in Config.
const std::vector<KnownSetting>& KnownSettings();

// Reads the keys in the order of KnownSettings() into `config`. A missing
// key keeps its default; a key present with an empty value gives the empty
// string. "BagStart" and "BagLenght" must be whole numbers: the first that
// is not stops the reading there with a conversion error, the keys before it
// keeping their values.
Status ReadConfig(const IniFile& ini, Config& config);

// The settings file as written, before any of it is read: each setting that
// Windows' reader would skip or the program would read as something else is
// refused, so that no work is switched off without a word. Refused: a
// section other than [Main] and [Multi], or one of them given twice (Windows
// reads the first only); a line before the first section; in [Main] and
// [Multi], a key the program does not know (named with the nearest known
// one), a line without "=" (a section line without its "]" is one), a key
// given twice, a value that holds a NUL, and a value outside the words or
// numbers its setting allows. Fails (kInvalid) with every problem, each by
// its line.
Status CheckSettingsFile(const IniFile& ini);

// What the settings leave undone, in plain words for the start-up line:
// "no LIS upload (InfoToLis is empty)", "no identification (Autores=NO)"...
// Empty when every step is on.
std::vector<std::string> WorkSwitchedOff(const Config& config);

// The settings file: the one named on the command line (`named_path`), or
// config.ini in the program's folder.
std::string SettingsPath(std::string_view named_path, std::string_view program_folder);

// The settings as the reading of the settings file `path` gives them, and
// the log's note of where they came from.
struct SettingsText {
  IniFile ini;
  std::string note;
};
// `bytes` is what reading `path` gave, taken as UTF-8 when it is valid UTF-8
// (with or without a byte-order mark) and as Windows-1252 otherwise; the note
// names the encoding when the file holds more than ASCII. Without config.ini beside the program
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
