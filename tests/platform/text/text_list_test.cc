/*
 * Checks lists of lines and the encodings they pass through between memory and file. Loading turns
 * a file into UTF-8 lines, and saving turns such lines back into Windows-1252 bytes. The file
 * tests use a MemoryFileSystem, so they can store exact bytes and see every file a save leaves
 * behind. The code page tests then check the conversions alone, along with the functions that find
 * and display bad characters.
 */
#include "platform/text/text_list.h"

#include <gtest/gtest.h>

#include "platform/files/text_file.h"
#include "platform/text/codepage.h"

namespace dorvesta {
namespace {

TEST(TextList, SplitsAtEveryKindOfLineEnd) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"\n", {""}},
      {"a\n\rb", {"a", "", "b"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextList::FromText(c.text).lines(), c.lines) << "text: " << c.text;
  }
}

TEST(TextList, ReadingPastTheLastLineGivesEmptyText) {
  const TextList list({"one"});
  EXPECT_EQ(list.Line(0), "one");
  // An index outside the list is no error, on either side, so callers need not check the count
  // first.
  EXPECT_EQ(list.Line(1), "");
  EXPECT_EQ(list.Line(-1), "");
}

TEST(TextList, LoadHonoursByteOrderMarksElseWindows1252) {
  MemoryFileSystem fs;
  // With no byte order mark, E9 is read as "é" and 80 as "€".
  ASSERT_TRUE(fs.WriteFile("cp.txt", "caf\xE9\r\n\x80").ok());
  ASSERT_TRUE(fs.WriteFile("u8.txt",
                           "\xEF\xBB\xBF"
                           "caf\xC3\xA9\n")
                  .ok());
  // The length is given because the text contains NUL bytes: a mark of 2 bytes and five UTF-16
  // units make 12. The mark is a literal of its own, as the "c" after it would be taken for a hex
  // digit.
  ASSERT_TRUE(fs.WriteFile("le.txt", std::string("\xFF\xFE"
                                                 "c\0a\0f\0\xE9\0\n\0",
                                                 12))
                  .ok());
  ASSERT_TRUE(fs.WriteFile("be.txt", std::string("\xFE\xFF\0c\0a\0f\0\xE9", 10)).ok());
  EXPECT_EQ(LoadTextList(fs, "cp.txt")->lines(), (std::vector<std::string>{"café", "€"}));
  EXPECT_EQ(LoadTextList(fs, "u8.txt")->lines(), std::vector<std::string>{"café"});
  EXPECT_EQ(LoadTextList(fs, "le.txt")->lines(), std::vector<std::string>{"café"});
  EXPECT_EQ(LoadTextList(fs, "be.txt")->lines(), std::vector<std::string>{"café"});
  EXPECT_FALSE(LoadTextList(fs, "missing.txt").ok());
}

TEST(TextList, SaveWritesWindows1252WithCrLfAfterEveryLine) {
  MemoryFileSystem fs;
  const TextList list({"café €", "", "日本"});
  ASSERT_TRUE(SaveTextList(fs, "out\\list.txt", list).ok());
  // Characters outside Windows-1252 become "?", one per character.
  EXPECT_EQ(*fs.ReadFile("out/list.txt"), "caf\xE9 \x80\r\n\r\n??\r\n");
  EXPECT_FALSE(fs.FileExists("out/list.txt.part"));
}

TEST(TextList, FailedSaveLeavesNoPartialFile) {
  MemoryFileSystem memory;
  FaultyFileSystem fs(memory);
  // The fault hits the rename, when the content has already been written. The check below asks the
  // file system underneath, so a leftover under any name would show.
  fs.FailWhen(FaultyFileSystem::Op::kRename, "list.txt");
  EXPECT_FALSE(SaveTextList(fs, "list.txt", TextList({"x"})).ok());
  EXPECT_TRUE(memory.Files().empty());
}

TEST(Codepage, EveryWindows1252ByteSurvivesARoundTrip) {
  std::string all;
  // The counter is an int because an unsigned char never reaches 256. The range includes bytes to
  // which Windows-1252 assigns no character, such as 81 and 8D; they must survive too.
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
  EXPECT_EQ(Utf8ToCp1252("\xC3"), "?");  // a cut sequence
}

TEST(Codepage, FindsControlCharactersAndMalformedUtf8) {
  struct Case {
    std::string text;
    std::size_t control;  // character position, npos for none
    std::size_t invalid;  // byte offset, npos for none
  };
  constexpr std::size_t kNone = std::string::npos;
  // The two results use different units: in "é" followed by a tab the control character is at
  // position 1, though its byte offset is 2.
  const Case cases[] = {
      {"caf\xC3\xA9 \xE2\x82\xAC", kNone, kNone},
      {"", kNone, kNone},
      {std::string("ab\0c", 4), 2, kNone},
      {"\xC3\xA9\t", 1, kNone},
      {"x\x7F", 1, kNone},
      {"\xC2\x85", 0, kNone},      // C1 control NEL
      {"\xC2\xA0", kNone, kNone},  // no-break space is no control
      {"ab\xE9", kNone, 2},        // a Windows-1252 byte
      {"ab\xC3", kNone, 2},        // a sequence cut short
      {"\xC0\xAF", kNone, 0},      // an overlong form
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FirstControlCharacter(c.text), c.control) << ShowValue(c.text);
    EXPECT_EQ(FirstInvalidUtf8(c.text), c.invalid) << ShowValue(c.text);
  }
}

TEST(Codepage, ShowsValuesEscapedAndCut) {
  EXPECT_EQ(ShowValue(std::string("P\0\x01\tq", 5)), "P\\x00\\x01\\x09q");
  EXPECT_EQ(ShowValue("M\xC3\xBCller \xE9"), "M\xC3\xBCller \\xE9");
  // The limit counts characters, not bytes, and the dots appear only when something was cut: "abc"
  // with a limit of 3 stays whole.
  EXPECT_EQ(ShowValue("\xC3\xA9\xC3\xA9\xC3\xA9", 2), "\xC3\xA9\xC3\xA9...");
  EXPECT_EQ(ShowValue("abc", 3), "abc");
  EXPECT_EQ(ShowValue(std::string(256, '\0')).substr(0, 8), "\\x00\\x00");
  // Without a limit given, 40 characters are shown. Each NUL takes four, as \x00, and the dots add
  // three: 163.
  EXPECT_EQ(ShowValue(std::string(256, '\0')).size(), 40 * 4 + 3);
}

}  // namespace
}  // namespace dorvesta
