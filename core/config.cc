#include "core/config.h"

#include "platform/base/numbers.h"
#include "platform/files/paths.h"
#include "platform/text/codepage.h"

namespace dorvesta {

Status ReadConfig(const IniFile& ini, Config& c) {
  const auto main = [&](const char* key, std::string& value) {
    value = ini.ReadString("Main", key, value);
  };
  const auto main_int = [&](const char* key, int& value) -> Status {
    const std::string text = ini.ReadString("Main", key, std::to_string(value));
    Result<int> number = StrToInt(text);
    if (!number.ok()) return number.status().Prefixed(std::string("config.ini, setting ") + key);
    value = *number;
    return Status::Ok();
  };
  main("Source", c.Source);
  main("GridSource", c.GridSource);
  c.Grid_Source = c.GridSource;
  main("GridDest", c.GridDest);
  main("ResolvDest", c.ResolvDest);
  main("Phases", c.Phases);
  main("tempfolder", c.tempfolder);
  main("KeepGrid", c.KeepGrid);
  main("Tra_Dest", c.ForVisionImage);
  main("Prefix", c.Prefix);
  DV_RETURN_IF_ERROR(main_int("BagStart", c.BagStart));
  DV_RETURN_IF_ERROR(main_int("BagLenght", c.BagLenght));
  main("Extension", c.Extension);
  main("Visible", c.AppVisible);
  main("InfoToLis", c.InfoToLis);
  main("InfoToLisPrefix", c.InfoToLisPrefix);
  main("ResizeFactor", c.ResizeFactor);
  main("ResizedImageDest", c.ResizedImageDest);
  main("DAT_Source", c.dat_Source);
  main("Autores", c.Autores);
  main("Consolidated", c.Consolidated);
  main("JNumber", c.JNumber);
  c.instrCount = ini.ReadString("Multi", "instrCount", c.instrCount);
  for (int i = 0; i < 10; ++i) {
    c.traVision[i] = ini.ReadString("Multi", "traVision" + std::to_string(i + 1), c.traVision[i]);
  }
  main("AgPassword", c.AgPassword);
  main("MinFileAge", c.MinFileAge);
  main("ReportDest", c.ReportDest);
  main("ReportCells", c.ReportCells);
  main("ReportIndexDays", c.ReportIndexDays);
  return Status::Ok();
}

std::string SettingsPath(std::string_view named_path, std::string_view program_folder) {
  return named_path.empty() ? JoinPath(program_folder, "config.ini") : std::string(named_path);
}

Result<SettingsText> ChooseSettings(const Result<std::string>& bytes, std::string_view path,
                                    bool named) {
  const std::string shown(path);
  if (bytes.ok())
    return SettingsText{IniFile::Parse(DecodeFileText(*bytes)), "settings read from " + shown};
  if (bytes.status().code() != StatusCode::kNotFound || named) {
    return bytes.status().Prefixed("the settings file \"" + shown + "\"");
  }
  return SettingsText{IniFile(), "no settings file " + shown + ": the defaults apply"};
}

namespace {

Status CheckNamePart(const std::string& value, const char* setting) {
  const auto refuse = [&](const std::string& why) {
    return InvalidError(std::string("config.ini, setting ") + setting + " \"" + value +
                        "\": " + why);
  };
  if (value.empty()) return refuse("it is empty");
  for (const char ch : value) {
    const auto byte = static_cast<unsigned char>(ch);
    if (ch == '*' || ch == '?') return refuse("it holds a wildcard");
    if (ch == '/' || ch == '\\') return refuse("it holds a folder separator");
    if (ch == ' ' || byte < 0x20 || byte == 0x7F)
      return refuse("it holds a blank or a control character");
    if (std::string_view("<>:\"|").find(ch) != std::string_view::npos) {
      return refuse("it holds a character that a file name cannot hold");
    }
  }
  return Status::Ok();
}

}  // namespace

Status CheckSettings(Config& c) {
  DV_RETURN_IF_ERROR(CheckNamePart(c.Prefix, "Prefix"));
  DV_RETURN_IF_ERROR(CheckNamePart(c.Extension, "Extension"));
  if (c.Extension.front() == '.') {
    return InvalidError("config.ini, setting Extension \"" + c.Extension +
                        "\": write the extension without its dot");
  }
  const Result<int> age = StrToInt(c.MinFileAge);
  if (!age.ok() || *age < 0) {
    return InvalidError("config.ini, setting MinFileAge \"" + c.MinFileAge +
                        "\": it must be a whole number of seconds from 0");
  }
  c.min_file_age = *age;
  return Status::Ok();
}

Status ConvertInstrumentCount(Config& c) {
  if (c.instrCount.empty()) return Status::Ok();
  Result<int> number = StrToInt(c.instrCount);
  if (!number.ok()) return number.status().Prefixed("config.ini, setting instrCount");
  c.instrnumber = *number;
  return Status::Ok();
}

TextList BuildFolderList(const Config& c) {
  TextList list;
  if (c.instrnumber <= 0) return list;
  list.Add(c.Source);
  for (const std::string& folder : c.traVision) {
    if (!folder.empty()) list.Add(folder);
  }
  return list;
}

}  // namespace dorvesta
