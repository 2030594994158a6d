#include "platform/text/json_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace dorvesta {
namespace {

std::string Repeated(const std::string& text, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += text;
  return repeated;
}

TEST(JsonWriter, LaysOutNestedAndCompactContainers) {
  JsonWriter json;
  json.BeginObject();
  json.Key("list");
  json.BeginArray(/*compact=*/true);
  json.Int(1);
  // Nothing is asked of this object, yet it stays on one line because the array around it is
  // compact.
  json.BeginObject();  // compact inside compact
  json.Key("x");
  json.Bool(true);
  json.EndObject();
  json.EndArray();
  json.Key("empty");
  json.BeginArray();
  json.EndArray();
  json.Key("values");
  json.BeginArray();
  json.Double(64.6);
  json.Double(61.0);
  json.Double(1.0 / 3);
  json.Null();
  json.EndArray();
  json.EndObject();
  EXPECT_EQ(json.Take(),
            "{\n"
            "  \"list\": [1, {\"x\": true}],\n"
            "  \"empty\": [],\n"
            "  \"values\": [\n"
            "    64.6,\n"
            "    61,\n"
            "    0.3333333333333333,\n"
            "    null\n"
            "  ]\n"
            "}\n");
}

TEST(JsonWriter, EscapesStringsAndReplacesMalformedUtf8) {
  struct Case {
    std::string text;
    std::string json;
  };
  const Case cases[] = {
      {"M\xC3\x9CLLER \xE2\x89\xA4", "\"M\xC3\x9CLLER \xE2\x89\xA4\""},  // kept as UTF-8
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"tab\tline\nret\r\x01", "\"tab\\tline\\nret\\r\\u0001\""},
      {"cp1252 \xE9!", "\"cp1252 \\ufffd!\""},     // a lone code-page byte
      {"cut \xE2\x89", "\"cut \\ufffd\\ufffd\""},  // a sequence cut short
      {"overlong \xC0\xAF", "\"overlong \\ufffd\\ufffd\""},
      {"surrogate \xED\xA0\x80", "\"surrogate \\ufffd\\ufffd\\ufffd\""},
      // Plain text is copied up to the first byte to escape, wherever it is.
      {"", "\"\""},
      {"plain", "\"plain\""},
      {"\"start", "\"\\\"start\""},
      {"end\\", "\"end\\\\\""},
      {"\x1F", "\"\\u001f\""},
      {"\xC3\x9C", "\"\xC3\x9C\""},
      {"\xFF", "\"\\ufffd\""},
      {"\x7F~ ", "\"\x7F~ \""},
      // Longer than the room the writer adds at a time, every byte escaped.
      {std::string(2000, '\x80'), "\"" + Repeated("\\ufffd", 2000) + "\""},
  };
  for (const Case& c : cases) {
    JsonWriter json;
    json.String(c.text);
    EXPECT_EQ(json.Take(), c.json + "\n") << c.text;
    // A key is written by the same escaping.
    JsonWriter keyed;
    keyed.BeginObject(/*compact=*/true);
    keyed.Key(c.text);
    keyed.Null();
    keyed.EndObject();
    EXPECT_EQ(keyed.Take(), "{" + c.json + ": null}\n") << c.text;
  }
}

TEST(JsonWriter, SinceGivesWhatWasWrittenAndRawCopiesIt) {
  JsonWriter json;
  json.BeginArray();
  const std::size_t start = json.Offset();
  json.String("a");
  const std::string first(json.Since(start));
  EXPECT_EQ(first, "\n  \"a\"");
  json.Raw("[1, 2]");
  json.EndArray();
  EXPECT_EQ(json.Take(), "[\n  \"a\",\n  [1, 2]\n]\n");
}

}  // namespace
}  // namespace dorvesta
