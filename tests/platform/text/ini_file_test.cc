#include "platform/text/ini_file.h"

#include <gtest/gtest.h>

#include <string>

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

// Where a careless reader differs from Windows' own: checked against it under
// Wine by tests/platform/os/windows_ini_test.cc on the same kind of files.
TEST(IniFile, AgreesWithWindowsOnTheOddCases) {
  using namespace std::string_literals;
  struct Case {
    const char* what;
    std::string text;
    const char* section;
    const char* key;
    const char* expected;
  };
  const Case cases[] = {
      {"a key only in a second section of the name", "[Main]\nA=1\n[main]\nB=2\n", "Main", "B",
       "default"},
      {"the first section of the name counts even when empty", "[Main]\n[Main]\nA=1\n", "Main", "A",
       "default"},
      {"a section line without its ] opens none", "[Main]\nA=1\n[Multi\nB=2\n", "Main", "B", "2"},
      {"... so the next section has nothing", "[Main]\n[Multi\nB=2\n", "Multi", "B", "default"},
      {"the name ends at the last ]", "[Main]x]\nK=1\n", "Main]x", "K", "1"},
      {"what follows the ] is ignored", "[Main] ; settings\nK=1\n", "Main", "K", "1"},
      {"tabs and a Ctrl+Z are blanks", "[Main]\n\tA\t=\t1\x1a\n", "Main", "A", "1"},
      {"a blank inside a key", "[Main]\nIn fo = x\n", "Main", "In fo", "x"},
      {"quotes go only in pairs", "[Main]\nD=\"a\" b\"\n", "Main", "D", "a\" b"},
      {"mixed quotes stay", "[Main]\nE='a\"\n", "Main", "E", "'a\""},
      {"one quote stays", "[Main]\nH=\"\n", "Main", "H", "\""},
      {"a NUL ends the value", "[Main]\nF=a\0b\n"s, "Main", "F", "a"},
      {"a line without = is a key without value", "[Main]\nA\nA=1\n", "Main", "A", "default"},
      {"CR alone ends a line", "[Main]\rA=1\rB=2\r", "Main", "B", "2"},
      {"keys before any section are in none", "Z=0\n[Main]\n", "Main", "Z", "default"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IniFile::Parse(c.text).ReadString(c.section, c.key, "default"), c.expected) << c.what;
  }
}

TEST(IniFile, KeepsInViewWhatWindowsWouldSkip) {
  const IniFile ini = IniFile::Parse("Z=0\n[Main]\nA\n[Multi\n[main]\nB=2\n");
  ASSERT_EQ(ini.lines().size(), 4u);
  EXPECT_EQ(ini.lines()[0].section, "");
  EXPECT_EQ(ini.lines()[1].key, "A");
  EXPECT_FALSE(ini.lines()[1].value.has_value());
  EXPECT_EQ(ini.lines()[2].key, "[Multi");
  EXPECT_EQ(ini.lines()[2].section, "Main");
  EXPECT_EQ(ini.lines()[3].number, 6);
  EXPECT_TRUE(ini.lines()[3].in_repeated_section);
  ASSERT_EQ(ini.sections().size(), 2u);
  EXPECT_FALSE(ini.sections()[0].repeated);
  EXPECT_TRUE(ini.sections()[1].repeated);
  EXPECT_EQ(ini.sections()[1].number, 5);
}

}  // namespace
}  // namespace dorvesta
