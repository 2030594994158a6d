#include "platform/text/ini_file.h"

#include <gtest/gtest.h>

namespace dorvesta {
namespace {

constexpr char kIni[] =
    "; a comment line\r\n"
    "[Main]\r\n"
    "Source = C:\\data\\in \r\n"
    "Odd=a;b#c=d^e\r\n"
    "Empty=\r\n"
    "Quoted=\"  spaced  \"\r\n"
    ";Hidden=yes\r\n"
    "Dup=first\r\n"
    "Dup=second\r\n"
    "  [ multi ]  \n"
    "INSTRCOUNT=2\n"
    "noequals\n";

TEST(IniFile, ReadsAsWindowsDoes) {
  const IniFile ini = IniFile::Parse(kIni);
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  };
  const Case cases[] = {
      {"Main", "Source", "C:\\data\\in"},  // blanks around the value dropped
      {"main", "SOURCE", "C:\\data\\in"},  // names match ignoring case
      {"Main", "Odd", "a;b#c=d^e"},        // no inline comments
      {"Main", "Empty", ""},               // present and empty: empty, not the default
      {"Main", "Quoted", "  spaced  "},    // surrounding quotes dropped
      {"Main", "Hidden", "default"},       // a comment line is no key
      {"Main", "Dup", "first"},            // the first of two keys counts
      {"Multi", "instrCount", "2"},
      {"Multi", "Source", "default"},  // keys belong to their section
      {"Other", "Source", "default"},  // a missing section gives the default
      {"Multi", "noequals", "default"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ini.ReadString(c.section, c.key, "default"), c.expected) << c.section << "/" << c.key;
  }
}

}  // namespace
}  // namespace dorvesta
