#include "platform/text/xml_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace dorvesta {
namespace {

using ::testing::HasSubstr;
using Kind = XmlRead::Kind;

TEST(XmlReader, ReadsElementsAndAttributesByNameWithTheirLines) {
  const XmlRead read = ReadXml(
      "<?xml version=\"1.0\"?>\n<a x='1' y=\"&lt;&#x41;&#66;&quot;\">\n <!-- <c/> -->\n"
      " <b\n  z=\"3\"/><?pi?><b/>\n</a>\n");
  ASSERT_EQ(read.kind, Kind::kRead) << read.problem.message();
  EXPECT_EQ(read.root.name, "a");
  EXPECT_EQ(read.root.line, 2);
  ASSERT_EQ(read.root.attributes.size(), 2u);
  EXPECT_EQ(read.root.attributes[0].name, "x");
  EXPECT_EQ(*read.root.Attribute("y"), "<AB\"");
  EXPECT_EQ(read.root.Attribute("w"), nullptr);
  ASSERT_EQ(read.root.children.size(), 2u);
  EXPECT_EQ(read.root.children[0].line, 4);
  EXPECT_EQ(*read.root.children[0].Attribute("z"), "3");
  EXPECT_EQ(read.root.children[1].line, 5);
}

TEST(XmlReader, ABareAmpersandIsRefusedUnlessAllowed) {
  const std::string text = "<a\n x=\"R & F &amp; &AMP\"/>";
  const XmlRead strict = ReadXml(text);
  EXPECT_EQ(strict.kind, Kind::kNotWellFormed);
  EXPECT_THAT(strict.problem.message(), HasSubstr("line 2, column 7: not well-formed XML"));
  const XmlRead lenient = ReadXml(text, {.bare_ampersand_is_text = true});
  ASSERT_EQ(lenient.kind, Kind::kRead) << lenient.problem.message();
  EXPECT_EQ(*lenient.root.Attribute("x"), "R & F & &AMP");
  // A fault after a bare ampersand is named where it stands in the text.
  EXPECT_THAT(ReadXml("<a x=\"& &\"><b></a>", {.bare_ampersand_is_text = true}).problem.message(),
              HasSubstr("line 1, column 17"));
}

TEST(XmlReader, TellsATextCutShortFromAFaultyOne) {
  struct Case {
    std::string text;
    Kind kind;
  };
  const Case cases[] = {
      {"", Kind::kEndsEarly},
      {"<?xml version=\"1.0\"?>\n", Kind::kEndsEarly},
      {"<?xml vers", Kind::kEndsEarly},
      {"<!-- a", Kind::kEndsEarly},
      {"<a><b x=\"1", Kind::kEndsEarly},
      {"<a><b/>", Kind::kEndsEarly},
      {"<a><b/></a", Kind::kEndsEarly},
      {"<a>\0\0\0", Kind::kEndsEarly},
      {"<a></b></a>", Kind::kNotWellFormed},
      {"<a><b></a>", Kind::kNotWellFormed},
      {"<a>\x01</a>", Kind::kNotWellFormed},
      {"<a x=\"\xC3\"/>", Kind::kNotWellFormed},
      {"<a/>\n", Kind::kRead},
      {"<a></a >\n\n", Kind::kRead},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadXml(c.text).kind, c.kind) << c.text;
}

}  // namespace
}  // namespace dorvesta
