#include "panel/panel_document.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

namespace dorvesta {
namespace {

// The donor holds "&" and "<" and the special text holds "&", so a writer that escaped them would
// change the output expected by the first test. The antigens and the special typing together cover
// both kinds of item built in these tests.
PanelDocument OneCellDocument() {
  PanelDocument document;
  // The values go in the order expiry, name, subtype, type, as the expected text of the writer
  // test shows. A swap would still compile, since they are all strings.
  document.header = {"2026-01-31", "8RA1234", "0.8%", "OCD PANEL A"};
  PanelCell cell{"A&B<1", 1, "R1R1", {}};
  cell.items = {PanelItem::Antigen("D", "+"), PanelItem::Antigen("C", "0"),
                PanelItem::Special("@ & HLA+")};
  document.cells.push_back(cell);
  return document;
}

TEST(PanelDocumentWriter, WritesOneLineOfPiecesWithoutEscaping) {
  // The panel attributes run straight into "<type=" with no ">" between them, and the donor value
  // has no closing quote before " index=". Both are part of the exact form, and the only line
  // break is the final "\r\n". The checksum is spliced in from the constant, so this comparison
  // fixes its place but not its value.
  const std::string expected =
      std::string(R"(<?xml version="1.0" encoding="UTF-8" standalone="no"?><panel checksum=")") +
      std::string(kPanelChecksum) +
      R"(" expiry="2026-01-31" name="8RA1234" subtype="0.8%"<type="OCD PANEL A">)"
      R"(<rbc donor="A&B<1 index="1"><rh value="R1R1"/><antigen name="D" value="+"/>)"
      R"(<antigen name="C" value="0"/><special value="@ & HLA+"/></rbc><notes/></panel>)"
      "\r\n";
  // The pattern wants five groups of eight lowercase hex digits with single spaces between them,
  // 44 characters in all. regex_match must cover the whole string, so an extra character at either
  // end fails.
  EXPECT_EQ(WritePanelDocument(OneCellDocument()), expected);
  // std::regex: GoogleTest's own on Windows knows no brackets or counts.
  EXPECT_TRUE(
      std::regex_match(std::string(kPanelChecksum), std::regex("[0-9a-f]{8}( [0-9a-f]{8}){4}")))
      << kPanelChecksum;
}

TEST(PanelDocumentReader, ReadsBackWhatTheWriterWrote) {
  PanelDocument document = OneCellDocument();
  // A second cell makes the reader find the end of one record and the start of the next. The
  // equality check below then covers the header, the order of the cells and their items, with
  // "A&B<1" coming back unchanged.
  document.cells.push_back({"S2", 2, "rr", {PanelItem::Antigen("K", "+")}});
  auto read = ReadPanelDocument(WritePanelDocument(document));
  ASSERT_TRUE(read.ok()) << read.status().message();
  EXPECT_EQ(*read, document);
}

// Stops right after the header, leaving the panel element open, so that each case can append its
// own records. It is a string_view, hence the std::string(kHead) wherever text is added with "+".
constexpr std::string_view kHead =
    R"(<?xml version="1.0"?><panel checksum="0" expiry="2026-01-31" name="RC1" subtype="")"
    R"(<type="OCD PANEL C">)";

TEST(PanelDocumentReader, ToleratesTheShapesOfDocumentsInUse) {
  struct Case {
    std::string name;
    std::string text;
    std::vector<std::string> donors;  // of the cells read, in order
    std::string first_rh;
    std::string first_value;  // of the first item of the first cell
  };
  // The two records differ in donor, index, rh and antigen value, so a mixed-up order or a value
  // taken from the wrong record shows in the results.
  const std::string rbc1 =
      R"(<rbc donor="D1 index="1"><rh value="rr"/><antigen name="D" value="+"/></rbc>)";
  const std::string rbc2 =
      R"(<rbc donor="D2 index="2"><rh value="R1R1"/><antigen name="D" value="0"/></rbc>)";
  // Each value has its own rule for where it ends. An antigen value +"w keeps its inner quote,
  // while the special text a"b is cut to a. The donor runs up to " index=", so a closing quote
  // becomes part of it. An rh containing r&quot;r is reduced to r"r, dropping the brackets and the
  // w around it. Closing tags may be absent, and <notes/> ends the reading only once a record has
  // been read.
  const Case cases[] = {
      {"line breaks and notes on their own lines",
       std::string(kHead) + "\r\n" + rbc1 + "\r\n" + rbc2 + "\r\n<notes/>\r\n</panel>\r\n",
       {"D1", "D2"},
       "rr",
       "+"},
      {"text between records",
       std::string(kHead) + rbc1 + "<!-- x -->" + rbc2,
       {"D1", "D2"},
       "rr",
       "+"},
      {"escaped r double-prime",
       std::string(kHead) + R"(<rbc donor="D1 index="1"><rh value="r&quot;r"/></rbc>)",
       {"D1"},
       "r\"r",
       ""},
      {"rh merely containing it",
       std::string(kHead) + R"(<rbc donor="D1 index="1"><rh value="(r&quot;r)w"/></rbc>)",
       {"D1"},
       "r\"r",
       ""},
      {"quote inside an antigen value",
       std::string(kHead) +
           R"(<rbc donor="D1 index="1"><rh value="rr"/><antigen name="D" value="+"w"/></rbc>)",
       {"D1"},
       "rr",
       "+\"w"},
      {"special text stops at its first quote",
       std::string(kHead) +
           R"(<rbc donor="D1 index="1"><rh value="rr"/><special value="a"b"/></rbc>)",
       {"D1"},
       "rr",
       "a"},
      {"donor closed by a quote keeps it",
       std::string(kHead) + R"(<rbc donor="D1" index="1"><rh value="rr"/></rbc>)",
       {"D1\""},
       "rr",
       ""},
      {"nothing after the last record", std::string(kHead) + rbc1, {"D1"}, "rr", "+"},
      {"reading ends at notes", std::string(kHead) + rbc1 + "<notes/>" + rbc2, {"D1"}, "rr", "+"},
      {"notes before the first record are passed",
       std::string(kHead) + "<notes/>" + rbc1 + rbc2,
       {"D1", "D2"},
       "rr",
       "+"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = ReadPanelDocument(c.text);
    ASSERT_TRUE(read.ok()) << read.status().message();
    std::vector<std::string> donors;
    for (const PanelCell& cell : read->cells) donors.push_back(cell.donor);
    EXPECT_EQ(donors, c.donors);
    // Must be an ASSERT, because the next lines index cells[0], which is undefined for an empty
    // vector.
    ASSERT_FALSE(read->cells.empty());
    EXPECT_EQ(read->cells[0].rh, c.first_rh);
    // A first cell without items counts as "", which is what the cases holding only an rh expect.
    EXPECT_EQ(read->cells[0].items.empty() ? "" : read->cells[0].items[0].value, c.first_value);
  }
}

TEST(PanelDocumentReader, ReadsTheHeaderWithOrWithoutSubtype) {
  struct Case {
    std::string text;
    // An empty attribute and a missing one are different results: subtype="" reads as an empty
    // string, no attribute as nullopt.
    std::optional<std::string> subtype;
    std::string type;
  };
  // The type is found both in the "<type=" form and as an ordinary attribute after an unrelated
  // one. There are no records, and that is a successful read with no cells.
  const Case cases[] = {
      {R"(<panel expiry="E" name="N" subtype=""<type="OCD PANEL C">)", "", "OCD PANEL C"},
      {R"(<panel expiry="E" name="N" subtype="0.8%"<type="OCD PANEL A">)", "0.8%", "OCD PANEL A"},
      {R"(<panel expiry="E" name="N" other="x" type="OCD SURGISCREEN">)", std::nullopt,
       "OCD SURGISCREEN"},
  };
  for (const Case& c : cases) {
    auto read = ReadPanelDocument(c.text);
    ASSERT_TRUE(read.ok()) << read.status().message();
    EXPECT_EQ(read->header.expiry, "E");
    EXPECT_EQ(read->header.name, "N");
    EXPECT_EQ(read->header.subtype, c.subtype) << c.text;
    EXPECT_EQ(read->header.type, c.type);
    EXPECT_TRUE(read->cells.empty());
  }
}

TEST(PanelDocumentReader, EndsWithAClearErrorOnWhatItCannotFollow) {
  struct Case {
    std::string name;
    std::string text;
    // Text whose structure cannot be followed gives kCorrupt. An index that was found but is not a
    // whole integer, such as "1a" or an empty one, gives kConversion.
    StatusCode code;
    std::string message_part;
  };
  const std::string head(kHead);
  // The message must name the missing or offending part, so a caller can tell failures with the
  // same code apart. For the record cut short, that includes the antigen being read, "antigen D".
  // Even a single blank between two items is refused, although line breaks between records are
  // accepted.
  const Case cases[] = {
      {"no expiry", R"(<panel name="N" type="T">)", StatusCode::kCorrupt, "expiry"},
      {"no name", R"(<panel expiry="E" type="T">)", StatusCode::kCorrupt, "name"},
      {"no type", R"(<panel expiry="E" name="N">)", StatusCode::kCorrupt, "type"},
      {"record without index", head + R"(<rbc donor="D1 nr="1"><rh value="rr"/></rbc>)",
       StatusCode::kCorrupt, "index"},
      {"record without rh",
       head + R"(<rbc donor="D1 index="1"><antigen name="D" value="+"/></rbc>)",
       StatusCode::kCorrupt, "rh"},
      {"blank between items",
       head + R"(<rbc donor="D1 index="1"><rh value="rr"/> <antigen name="D" value="+"/></rbc>)",
       StatusCode::kCorrupt, "unexpected"},
      {"unknown item", head + R"(<rbc donor="D1 index="1"><rh value="rr"/><lot value="1"/></rbc>)",
       StatusCode::kCorrupt, "unexpected"},
      {"record cut short", head + R"(<rbc donor="D1 index="1"><rh value="rr"/><antigen name="D")",
       StatusCode::kCorrupt, "antigen D"},
      {"index not an integer", head + R"(<rbc donor="D1 index="1a"><rh value="rr"/></rbc>)",
       StatusCode::kConversion, "1a"},
      {"empty index", head + R"(<rbc donor="D1 index=""><rh value="rr"/></rbc>)",
       StatusCode::kConversion, "integer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = ReadPanelDocument(c.text);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.status().code(), c.code);
    EXPECT_THAT(read.status().message(), testing::HasSubstr(c.message_part));
  }
}

TEST(PanelDocumentReader, YieldsRecordsBeforeTheOneThatFails) {
  const std::string text = std::string(kHead) +
                           R"(<rbc donor="D1 index="1"><rh value="rr"/></rbc>)"
                           R"(<rbc donor="D2 index="x"><rh value="rr"/></rbc>)";
  PanelDocumentReader reader(text);
  ASSERT_TRUE(reader.ReadHeader().ok());
  auto first = reader.NextCell();
  // Two layers are checked: ok() says the read succeeded, and has_value() says there was a cell
  // rather than the end of the document.
  ASSERT_TRUE(first.ok() && first->has_value());
  EXPECT_EQ((*first)->donor, "D1");
  auto second = reader.NextCell();
  ASSERT_FALSE(second.ok());
  // The number in the message is the record's position, since its index "x" gives no number.
  EXPECT_THAT(second.status().message(), testing::HasSubstr("cell record 2"));
  // After the error the reader reports the normal end, an ok status with no cell, so a loop that
  // runs until there is no cell still stops.
  auto after = reader.NextCell();  // a spent reader ends
  ASSERT_TRUE(after.ok());
  EXPECT_FALSE(after->has_value());
}

TEST(PanelDocument, ExpiredOnADateAfterItsExpiryDay) {
  struct Case {
    const char* expiry;
    const char* date;
    bool expired;
  };
  const Case cases[] = {
      {"2025-11-30", "20251201080000", true}, {"2025-11-30", "20251130235959", false},
      {"2025-11-30T00:00", "20260101", true}, {"2025-11-30", "2025113", false},
      {"30/11/2025", "20260101", false},      {"2025-1x-30", "20260101", false},
      {"2025-11-30", "2026-01-01", false},    {"", "20260101", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExpiredOn(c.expiry, c.date), c.expired) << c.expiry << " " << c.date;
  }
}

}  // namespace
}  // namespace dorvesta
