/*
 * Checks wildcard matching, the test for names that may become part of a path, listing a folder on
 * disk, and two number conversions. Three of the four tests need no files: they run literal inputs
 * through the functions and compare the answers. The listing test works on a real temporary
 * folder, which it fills through RealFileSystem, lists, and removes as its last step. No test
 * depends on what another left behind.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/file_system.h"
#include "platform/numbers.h"

namespace dorvesta {
namespace {

TEST(Wildcard, MatchesWholeNamesIgnoringCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  // "?" takes exactly one character, so "a?c" refuses "ac", while "*" may take none. In "xxaxxbxb"
  // the first "b" after the "a" leaves "xb" over, so matching "*a*b" has to go on to the last "b".
  const Case cases[] = {
      {"*.jpg", "PICTURE.JPG", true},
      {"*.jpg", "a.jpg.part", false},
      {"*.tra", "RE1.tra", true},
      {"*.tra", "RE1.txt", false},
      {"8SS5512*.xml", "8ss5512.XML", true},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"*", "", true},
      {"*a*b", "xxaxxbxb", true},
      {"*.xls", "x.xlsx", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
  }
}

TEST(FileNamePart, RefusesWhatCouldLeaveTheFolder) {
  for (const char* good : {"25B0012345", "8SS5512", "a b", "é"}) {
    EXPECT_TRUE(CheckFileNamePart(good, "sample identifier").ok()) << good;
  }
  // "..x" is refused as well, although it names no parent folder, and so is a control character
  // such as the tab.
  for (const char* bad :
       {"", ".", "..", "a/b", "a\\b", "..x", "C:x", "a|b", "a?", "a*", "a<", "a>", "a\"", "a\tb"}) {
    const Status status = CheckFileNamePart(bad, "sample identifier");
    EXPECT_FALSE(status.ok()) << bad;
    EXPECT_NE(status.message().find("sample identifier"), std::string::npos);
  }
}

TEST(RealFileSystem, ListsMatchesInNameOrderIgnoringCaseWithBothSeparators) {
  // mkdtemp replaces the XXXXXX in place, so it needs a writable string of our own.
  std::string pattern = (std::filesystem::temp_directory_path() / "dorvesta-list-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::string folder = pattern;
  RealFileSystem fs;
  for (const char* name : {"b.JPG", "A.jpg", "c.jpg.part", "C.txt"}) {
    // The files are named with a backslash and the folder below with a slash; List finds both only
    // if each separator leads into the same folder.
    ASSERT_TRUE(fs.WriteFile(std::string(folder) + "\\" + name, "x").ok());
  }
  ASSERT_TRUE(fs.CreateDirectory(std::string(folder) + "/d.jpg").ok());
  Result<std::vector<DirEntry>> entries = fs.List(folder, "*.jpg");
  ASSERT_TRUE(entries.ok());
  std::vector<std::string> names;
  for (const DirEntry& entry : *entries) names.push_back(entry.name);
  // "c.jpg.part" drops out because the pattern must cover the whole name. A folder whose name
  // matches is listed like a file.
  EXPECT_EQ(names, (std::vector<std::string>{"A.jpg", "b.JPG", "d.jpg"}));
  EXPECT_TRUE((*entries)[2].is_directory());
  // A missing folder counts as an empty listing and no error, while reading a missing file reports
  // kNotFound.
  EXPECT_TRUE(fs.List(std::string(folder) + "/missing", "*").ok());
  EXPECT_EQ(fs.ReadFile(std::string(folder) + "/missing.txt").status().code(),
            StatusCode::kNotFound);
  std::filesystem::remove_all(folder);
}

TEST(Numbers, StrToIntAcceptsWhatTheOriginalConversionAccepted) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  };
  // "$" marks hexadecimal: $1F is 1 * 16 + 15 = 31. A leading blank is accepted, a trailing one is
  // not, and a number too large for an int fails.
  const Case cases[] = {{"0", true, 0},    {"42", true, 42},         {" 7", true, 7},
                        {"-3", true, -3},  {"+5", true, 5},          {"$1F", true, 31},
                        {"", false, 0},    {"4+", false, 0},         {"7 ", false, 0},
                        {"1.5", false, 0}, {"99999999999", false, 0}};
  for (const Case& c : cases) {
    Result<int> got = StrToInt(c.text);
    EXPECT_EQ(got.ok(), c.ok) << c.text;
    if (c.ok && got.ok()) {
      EXPECT_EQ(*got, c.value) << c.text;
    }
  }
  // A tie goes to the even neighbour: 884.5 gives 884 where rounding half up would give 885, and
  // 335.5 gives 336.
  EXPECT_EQ(RoundHalfEven(884.5), 884);
  EXPECT_EQ(RoundHalfEven(334.5), 334);
  EXPECT_EQ(RoundHalfEven(335.5), 336);
}

}  // namespace
}  // namespace dorvesta
