/*
 * Tables of inputs and expected results pin down how file names are matched against wildcards,
 * folded, ordered and checked as name parts, and how text becomes an integer and halves are
 * rounded. Every test calls the functions directly and keeps its data local, so the tests can run
 * in any order. No file is touched: the directory entries that get sorted are built in memory.
 */
#include "platform/files/paths.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/numbers.h"
#include "platform/files/file_system.h"

namespace dorvesta {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Appends whole byte sequences, so a two-byte UTF-8 character stays intact and the result has
// `times` characters but twice as many bytes.
std::string Repeat(std::string_view text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

TEST(Wildcard, MatchesWholeNamesIgnoringCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  // The pattern has to cover the name to its end, hence no match for "x.xlsx". In "xxaxxbxb" the
  // first b after the a is followed by more text, so a matcher has to go on to the last b instead
  // of settling for the first.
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

TEST(FoldNameCase, FoldsTheLettersWindowsNamesIgnoreTheCaseOf) {
  // É and é differ by 0x20 in their second byte, but adding 0x20 across that whole range would
  // turn × into ÷ and ß into ÿ.
  const std::pair<std::string, std::string> cases[] = {
      {"Case.TXT", "case.txt"},
      {"R\xC3\x89SULTATS/\xC3\x80 faire", "r\xC3\xA9sultats/\xC3\xA0 faire"},  // É, À
      {"\xC3\x97\xC3\x9F", "\xC3\x97\xC3\x9F"},  // × and ß have no other case
      {"\xC3", "\xC3"},                          // a cut sequence stays
      {"\xE2\x82\xAC 1-9_[]", "\xE2\x82\xAC 1-9_[]"},
  };
  for (const auto& [name, folded] : cases) EXPECT_EQ(FoldNameCase(name), folded) << name;
}

TEST(NameOrder, IgnoresCaseThenPutsShorterNamesAndUpperCaseFirst) {
  const std::vector<std::string> sorted = {
      "26B0000002.txt", "a",     "A.txt",  "a.txt", "a.TXT~",   "a_b",     "B",
      "b.txt",          "PANEL", "panel ", "z",     "\xC3\x89", "\xC3\xA9"};
  // Checking both directions proves the order strict: names that differ only in case, such as
  // "A.txt" and "a.txt", must not compare as equal.
  for (std::size_t i = 0; i + 1 < sorted.size(); ++i) {
    EXPECT_TRUE(NameLess(sorted[i], sorted[i + 1])) << sorted[i] << " < " << sorted[i + 1];
    EXPECT_FALSE(NameLess(sorted[i + 1], sorted[i])) << sorted[i + 1] << " < " << sorted[i];
  }
  // A listing is sorted in that order, whatever order the folder gave.
  std::vector<DirEntry> entries;
  for (auto name = sorted.rbegin(); name != sorted.rend(); ++name) {
    entries.push_back({*name, {}, FileKind::kRegular, 0});
  }
  // Breaks the exact reversal, so that merely turning the list round would not pass.
  std::swap(entries[2], entries[7]);
  SortByName(entries);
  std::vector<std::string> names;
  for (const DirEntry& entry : entries) names.push_back(entry.name);
  EXPECT_EQ(names, sorted);
}

TEST(FileNamePart, RefusesWhatIsNoFileNameOnEverySystem) {
  const std::string longest(kMaxNamePartCharacters, 'x');
  // 100 characters in 200 bytes: accepting it shows that the limit counts characters, not bytes.
  const std::string longest_accented = Repeat("\xC3\xA9", kMaxNamePartCharacters);
  // Several of these are near misses of device names: COM and LPT need one digit from 1 to 9, so
  // "COM", "COM10" and "LPT0" stay usable.
  for (const std::string& good :
       {std::string("25B0012345"), std::string("8SS5512"), std::string("a b"), std::string("é"),
        std::string("CONSOLE"), std::string("COM10"), std::string("LPT0"), std::string("xNUL"),
        std::string("COM"), std::string("AUX1.txt"), std::string(".hidden"), longest,
        longest_accented}) {
    EXPECT_TRUE(CheckFileNamePart(good, "sample identifier").ok()) << good;
  }
  struct Case {
    std::string value;
    std::string why;
  };
  // A device name counts whatever its case and extension: "COM1.tar.gz" is judged by what stands
  // before the first dot, and "nul .txt" without the blank before it. The superscript digit in
  // "COM\xC2\xB9" counts as a digit too.
  const Case cases[] = {
      {"", "empty"},
      {".", "folder"},
      {"..", "folder"},
      {"a/b", "separator"},
      {"a\\b", "separator"},
      {"..x", "\"..\""},
      {"C:x", "character :"},
      {"a|b", "character |"},
      {"a?", "character ?"},
      {"a*", "character *"},
      {"a<", "character <"},
      {"a>", "character >"},
      {"a\"", "character \""},
      {"a\tb", "control character"},
      {"a\xC2\x85", "control character"},  // C1 control NEL
      {"CON", "device"},
      {"con", "device"},
      {"Nul", "device"},
      {"PRN", "device"},
      {"aux", "device"},
      {"COM1", "device"},
      {"com9", "device"},
      {"LPT1.txt", "device"},
      {"COM1.tar.gz", "device"},
      {"nul .txt", "device"},
      {"COM\xC2\xB9", "device"},
      {"25B0012345 ", "blank or a dot"},
      {"25B0012345.", "blank or a dot"},
      {longest + "x", "longer than 100"},
      {longest_accented + "\xC3\xA9", "longer than 100"},
  };
  for (const Case& c : cases) {
    const Status status = CheckFileNamePart(c.value, "sample identifier");
    // Stops the test at the first value wrongly accepted, as the checks below need an error to
    // look at.
    ASSERT_FALSE(status.ok()) << c.value;
    EXPECT_EQ(status.code(), StatusCode::kInvalid) << c.value;
    EXPECT_THAT(status.message(), HasSubstr("sample identifier")) << c.value;
    EXPECT_THAT(status.message(), HasSubstr(c.why)) << c.value;
  }
  // A control character is shown escaped; a long value is cut.
  EXPECT_THAT(CheckFileNamePart("a\tb", "id").message(), HasSubstr("\"a\\x09b\""));
  // The message must not hold 100 x's in a row, so the cut has to fall before the full limit.
  EXPECT_THAT(CheckFileNamePart(longest + "x", "id").message(), Not(HasSubstr(longest)));
  // A whole file name may be longer than an identifier.
  EXPECT_TRUE(CheckFileNamePart(longest + "x.jpg", "picture", kMaxFileNameCharacters).ok());
}

TEST(Numbers, StrToIntAcceptsWhatTheOriginalConversionAccepted) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  };
  // A leading blank is accepted but a trailing one is not, and $ introduces hexadecimal: $1F is 16
  // + 15 = 31. The last row does not fit a 32-bit int and must fail rather than wrap.
  const Case cases[] = {{"0", true, 0},    {"42", true, 42},         {" 7", true, 7},
                        {"-3", true, -3},  {"+5", true, 5},          {"$1F", true, 31},
                        {"", false, 0},    {"4+", false, 0},         {"7 ", false, 0},
                        {"1.5", false, 0}, {"99999999999", false, 0}};
  for (const Case& c : cases) {
    Result<int> got = StrToInt(c.text);
    EXPECT_EQ(got.ok(), c.ok) << c.text;
    // The value is read only from a successful result; the 0 in the refused rows is never
    // compared.
    if (c.ok && got.ok()) {
      EXPECT_EQ(*got, c.value) << c.text;
    }
  }
  // Halves go to the even neighbour: 334.5 gives 334 and 335.5 gives 336, where rounding up would
  // turn 334.5 into 335.
  EXPECT_EQ(RoundHalfEven(884.5), 884);
  EXPECT_EQ(RoundHalfEven(334.5), 334);
  EXPECT_EQ(RoundHalfEven(335.5), 336);
}

}  // namespace
}  // namespace dorvesta
