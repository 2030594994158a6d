/*
 * Checks the cursor that moves forward through a text by lines, markers, fields, quoted values and
 * characters. Most tests set a cursor on a literal, make a few moves and look at rest() to see
 * where it stands. Two rules run through them: a move that fails leaves the cursor in place, and
 * no move goes past the end. Offsets count bytes from 0, while reported lines and characters count
 * from 1.
 */
#include "platform/text/text_cursor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dorvesta {
namespace {

using namespace std::string_literals;

// Collects lines until NextLine returns no value. A blank line is a value, though an empty one, so
// it does not end the loop. The cursor must then stand at the end, which shows that no text was
// left unread.
std::vector<std::string> LinesOf(std::string_view text) {
  std::vector<std::string> lines;
  TextCursor cursor(text);
  while (const std::optional<std::string_view> line = cursor.NextLine()) lines.emplace_back(*line);
  EXPECT_TRUE(cursor.AtEnd());
  return lines;
}

TEST(TextCursor, ReadsLinesEndedByCrLfLfOrCr) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  // The s suffix keeps the length of a literal with NUL bytes inside; as a plain C string it would
  // end at the first one.
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},                       // no final line end
      {"a\r\nb\r\n", {"a", "b"}},         // a final line end starts no line
      {"a\nb", {"a", "b"}},               //
      {"a\rb\r", {"a", "b"}},             // a lone CR ends a line
      {"a\r\n\r\nb", {"a", "", "b"}},     //
      {"\n", {""}},                       //
      {"a\n\rb", {"a", "", "b"}},         // LF CR is two line ends
      {"a\0b\r\n\0"s, {"a\0b"s, "\0"s}},  // NUL is an ordinary byte
  };
  for (const Case& c : cases) EXPECT_EQ(LinesOf(c.text), c.lines) << "text: " << c.text;
}

TEST(TextCursor, LineTextLeavesTheLineEndToRead) {
  TextCursor cursor("<?xml a\r\nb");
  EXPECT_EQ(cursor.TakeLineText(), "<?xml a");
  EXPECT_EQ(cursor.rest(), "\r\nb");
  // CR LF goes as a single line end, so the next text is "b" and not an empty line.
  EXPECT_TRUE(cursor.SkipLineEnd());
  EXPECT_EQ(cursor.TakeLineText(), "b");
  EXPECT_TRUE(cursor.AtEnd());
  EXPECT_FALSE(cursor.SkipLineEnd());
}

TEST(TextCursor, PositionCountsLinesAndCharacters) {
  struct Case {
    std::string text;
    std::size_t offset;
    TextPosition position;
  };
  const Case cases[] = {
      {"", 0, {1, 1}},         {"abc", 2, {1, 3}},
      {"ab\r\ncd", 5, {2, 2}}, {"a\rb", 2, {2, 1}},
      {"a\n\rb", 3, {3, 1}},   {"x\n\xC3\xA9\xC3\xA9z", 6, {2, 3}},  // characters, not bytes
      {"a\r\nb", 2, {2, 1}},  // between CR and LF: the line has begun
  };
  for (const Case& c : cases) {
    TextCursor cursor(c.text);
    cursor.Skip(c.offset);
    EXPECT_EQ(cursor.Position(), c.position) << "text: " << c.text << " offset " << c.offset;
  }
  EXPECT_EQ((TextPosition{4, 12}).Describe(), "line 4, character 12");
}

TEST(TextCursor, TakesQuotedValuesAndReportsMissingQuotes) {
  struct Case {
    std::string text;
    std::optional<std::string> value;  // nullopt: refused
    std::string rest;                  // after the take (the whole text when refused)
    std::string message;               // when refused
  };
  // The message gives the place of the opening quote, where the cursor still stands, and not the
  // end of the text where the search gave up.
  const Case cases[] = {
      {"\"UTF-8\"?>", "UTF-8", "?>", ""},
      {"'a\"b' c", "a\"b", " c", ""},  // closed by the quote that opened it
      {"\"\"", "", "", ""},
      {"\"a\0b\""s, "a\0b"s, "", ""},
      {"\"UTF-8?>", std::nullopt, "", "line 1, character 1: the quote is not closed"},
      {"\"", std::nullopt, "", "line 1, character 1: the quote is not closed"},
      {"UTF-8\"", std::nullopt, "", "line 1, character 1: a quoted value was expected"},
      {"", std::nullopt, "", "line 1, character 1: a quoted value was expected"},
  };
  for (const Case& c : cases) {
    TextCursor cursor(c.text);
    const Result<std::string_view> value = cursor.TakeQuoted();
    if (c.value) {
      ASSERT_TRUE(value.ok()) << c.text << ": " << value.status().message();
      EXPECT_EQ(*value, *c.value);
      EXPECT_EQ(cursor.rest(), c.rest) << c.text;
    } else {
      ASSERT_FALSE(value.ok()) << c.text;
      EXPECT_EQ(value.status().code(), StatusCode::kCorrupt);
      EXPECT_EQ(value.status().message(), c.message);
      // A caller can try something else after a refusal, since the text is still there in full.
      EXPECT_EQ(cursor.rest(), c.text) << "a refused take moved the cursor";
    }
  }
  TextCursor later("x\n  \"open");
  // Offset 4 is the quote itself: "x", the line feed and two blanks come before it.
  later.Skip(4);
  EXPECT_EQ(later.TakeQuoted().status().message(), "line 2, character 3: the quote is not closed");
}

TEST(TextCursor, FailedMovesLeaveTheCursorWhereItWas) {
  TextCursor cursor("key = value");
  EXPECT_FALSE(cursor.SkipTo(";"));
  EXPECT_FALSE(cursor.SkipPast(";"));
  EXPECT_FALSE(cursor.TakeUntil(";"));
  EXPECT_FALSE(cursor.TakeField(';'));
  EXPECT_FALSE(cursor.Expect("value"));
  EXPECT_EQ(cursor.offset(), 0u);

  // TakeUntil stops before its marker, so the blank is still to be read and has to be skipped
  // before "=" can be expected.
  EXPECT_EQ(cursor.TakeUntil(" "), "key");
  cursor.SkipBlanks();
  EXPECT_TRUE(cursor.Expect("="));
  cursor.SkipBlanks();
  EXPECT_EQ(cursor.TakeRest(), "value");
  EXPECT_TRUE(cursor.AtEnd());
  EXPECT_EQ(cursor.TakeUntil("e"), std::nullopt);
}

TEST(TextCursor, FindsMarkersAndFields) {
  TextCursor cursor("<a name=\"x\" value=\"1,2,\"/>");
  EXPECT_TRUE(cursor.SkipTo("value"));
  EXPECT_TRUE(cursor.LooksAt("value"));
  // The search starts at "value", so the =" found is the one after it and not the one after
  // "name".
  EXPECT_TRUE(cursor.SkipPast("=\""));
  EXPECT_EQ(cursor.UpTo("\"/>"), "1,2,");  // looking does not move
  // TakeField also consumes the separator. After "1" and "2" no comma is left, so the third take
  // yields nothing and stays before the closing quote, as the Peek shows.
  EXPECT_EQ(cursor.TakeField(','), "1");
  EXPECT_EQ(cursor.TakeField(','), "2");
  EXPECT_EQ(cursor.TakeField(','), std::nullopt);
  EXPECT_EQ(cursor.Peek(10), "\"/>");
}

TEST(TextCursor, NeverMovesPastTheEnd) {
  struct Case {
    std::string text;
    std::size_t position;  // 1-based
    std::string rest;
  };
  // Positions 0 and 1 both mean the start; a position behind the text means its end.
  const Case cases[] = {
      {"abc", 0, "abc"}, {"abc", 1, "abc"}, {"abc", 3, "c"},
      {"abc", 4, ""},    {"abc", 99, ""},   {"", 1, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextCursor::AtPosition(c.text, c.position).rest(), c.rest)
        << c.text << " at " << c.position;
  }
  TextCursor cursor("ab");
  cursor.Skip(5);
  EXPECT_TRUE(cursor.AtEnd());
  EXPECT_EQ(cursor.Peek(3), "");
  EXPECT_EQ(cursor.NextLine(), std::nullopt);
  EXPECT_EQ(cursor.TakeQuoted().ok(), false);
}

TEST(TextCursor, SkipsWholeUtf8Characters) {
  struct Case {
    std::string text;
    std::size_t characters;
    std::string rest;
  };
  // Some literals are split because a hex escape takes every hex digit that follows: "\xAC" and
  // "c" in one piece would be read as a single escape. The three characters skipped in that case
  // are five bytes.
  const Case cases[] = {
      {"\xC3\xA9t\xC3\xA9", 1, "t\xC3\xA9"},
      {"ab\xE2\x82\xAC"
       "c",
       3, "c"},
      {"ab", 5, ""},
      {"\x80\x80"
       "ab",
       1, "ab"},  // a stray continuation byte counts as one character
  };
  for (const Case& c : cases) {
    TextCursor cursor(c.text);
    cursor.SkipCharacters(c.characters);
    EXPECT_EQ(cursor.rest(), c.rest) << c.text;
  }
}

TEST(TextCursor, HelpersTrimBlanksAndCountPositionsFromOne) {
  EXPECT_EQ(TrimBlanks(" \t a b \t"), "a b");
  EXPECT_EQ(TrimBlanks(" \t "), "");
  EXPECT_EQ(TrimBlanks("\r a\r"), "\r a\r");  // only spaces and tabs are blanks
  // Six characters precede "ID=", so it is at 7. As positions count from one, 0 is free to mean
  // not found.
  EXPECT_EQ(PositionOf("ID=", "SampleID=\"7\""), 7u);
  EXPECT_EQ(PositionOf("ID=", "Sample"), 0u);
}

}  // namespace
}  // namespace dorvesta
