// The INI reader against Windows' own profile reader, on files where a
// reader written by hand easily differs from it. Runs in the Windows build
// (under Wine on the build machine); elsewhere there is nothing to compare.
#ifdef _WIN32
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/windows/wide_names.h"
#include "platform/text/codepage.h"
#include "platform/text/ini_file.h"

namespace dorvesta {
namespace {

using namespace std::string_literals;

// Files as laboratories and editors write them, odd ones included. Their
// text is read as Windows reads it: by the byte-order mark, else ANSI (the
// settings themselves take UTF-8 without a mark too, where Windows would not;
// these files hold more than ASCII only behind a mark).
const std::string kFiles[] = {
    "[Main]\r\nSource=in\r\nInfoToLis=LIS\r\n",
    "[Main]\r\nA=1\r\n[main]\r\nB=2\r\nA=dup\r\n",
    "[Main]\r\n[Main]\r\nA=1\r\n",
    "[Main]\r\nA=1\r\n[Multi\r\nB=2\r\n[Multi]\r\nC=3\r\n",
    "  [ Multi ]  \r\nC=3\r\n[Main]x]\r\nA=1\r\n[Main] ; comment\r\nB=2\r\n",
    "[Main]\r\n\tA\t=\t1\t\r\n   B=2\x1a\r\nIn fo = x\r\n",
    "[Main]\r\nA=BOTH ; both\r\nB=x # y\r\nC=\"q\"\r\nD='q'\r\nE=\"a\" b\"\r\nF='a\"\r\nG=\"\r\nH= "
    "\"\" \r\n",
    "[Main]\r\nA=a\0b\r\nB\r\nB=2\r\n;C=3\r\n#D=4\r\n"s,
    "[Main]\rA=1\rB=2\r",
    "[Main]\nA=1\nB=\n",
    "A=0\r\n[Main]\r\nB=1\r\n[Multi]\r\nA=2\r\n",
    "\xEF\xBB\xBF[Main]\r\nA=1\r\nB=R\xC3\xA9sultats-\xCE\x91\r\n",
    "\xFF\xFE" + Utf8ToUtf16Le("[Main]\r\nA=1\r\n[Multi]\r\nB=R\xC3\xA9sultats-\xCE\x91\r\n"),
    "[Main]\r\nA=1",
};

const char* const kSections[] = {"Main", "Multi"};
const char* const kKeys[] = {"Source", "InfoToLis", "A", "B", "C",     "D",
                             "E",      "F",         "G", "H", "In fo", "[Multi"};

std::wstring Wide(const char* ascii) {
  const std::string text(ascii);
  return std::wstring(text.begin(), text.end());
}

std::string WindowsReads(const std::wstring& path, const char* section, const char* key) {
  wchar_t buffer[4096];
  const DWORD length = ::GetPrivateProfileStringW(Wide(section).c_str(), Wide(key).c_str(),
                                                  L"<default>", buffer, 4096, path.c_str());
  return NarrowName(std::wstring_view(buffer, length));
}

TEST(IniFileOnWindows, ReadsWhatWindowsReads) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "dorvesta-ini-test";
  std::filesystem::create_directories(folder);
  for (std::size_t i = 0; i < std::size(kFiles); ++i) {
    const std::filesystem::path file = folder / ("case" + std::to_string(i) + ".ini");
    std::ofstream(file, std::ios::binary) << kFiles[i];
    const IniFile ini = IniFile::Parse(DecodeFileText(kFiles[i]));
    for (const char* section : kSections) {
      for (const char* key : kKeys) {
        EXPECT_EQ(ini.ReadString(section, key, "<default>"),
                  WindowsReads(std::filesystem::absolute(file).wstring(), section, key))
            << "file " << i << ", [" << section << "] " << key;
      }
    }
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace dorvesta
#endif  // _WIN32
