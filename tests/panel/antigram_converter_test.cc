#include "panel/antigram_converter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "panel/antigram_check.h"
#include "panel/panel_document.h"
#include "platform/os/env.h"
#include "platform/text/codepage.h"
#include "testing/antigram_data_writer.h"

namespace dorvesta {
namespace {

using testing::HasSubstr;

const LocalTime kNow = FromCivil({2026, 3, 14, 12, 0, 0});

// Runs the two lenient decoding steps in their order: characters to a string of bits, then bits to
// text. The strict check of the lines is not part of it.
std::string Decode(std::string_view base64) {
  std::string text;
  codefrombin(Decodetobin(base64), text);
  return text;
}

// Numbers are padded to six digits and negative ones give zeros. The alphabet runs from A = 0 to /
// = 63, and a character outside it, also "=" or a blank, gives six zero bits.
TEST(AntigramBits, RoutinesFollowTheirDefinitions) {
  EXPECT_EQ(IntToBin6(0), "000000");
  EXPECT_EQ(IntToBin6(-7), "000000");
  EXPECT_EQ(IntToBin6(5), "000101");
  EXPECT_EQ(IntToBin6(63), "111111");
  EXPECT_EQ(IntToBin6(64), "1000000");  // never cut
  EXPECT_EQ(Decodetobin("A/"), "000000111111");
  EXPECT_EQ(Decodetobin("= "), "000000000000");
  EXPECT_EQ(BinToInt(""), 0u);
  EXPECT_EQ(BinToInt("101"), 5u);
  EXPECT_EQ(BinToInt("1x1"), 5u);  // anything but "1" counts as 0
  std::string text = "kept";
  codefrombin("01000001", text);  // appends, does not empty
  EXPECT_EQ(text, "keptA");
}

// Each line is cut into bytes from its own start, so what is left at the end of a line does not
// run into the next. A rest of four or six bits becomes a number and is dropped when zero; a rest
// of two bits is dropped even when it is not zero, as with "QUJ", whose J ends in the bits 01.
TEST(AntigramBits, DecodesLinesOnTheirOwn) {
  struct Case {
    std::string base64;
    std::string text;
  };
  const Case cases[] = {
      {"QUJD", "ABC"},    {"QQ", "A"},    // the 4-bit remainder is 0 and dropped
      {"QUJ", "AB"},                      // 2 bits dropped
      {"QQBCAA==", "AB"},                 // zero bytes, from the data and the padding, dropped
      {"Qg", "B"},        {"R", "\x11"},  // a lone character: its 6 bits as a number
      {"QR", "A\x01"},                    // two characters: one byte and its 4-bit rest
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.base64), c.text) << c.base64;
  // A foreign character gives six zero bits: what follows on the line shifts.
  EXPECT_EQ(Decode("QUJD"), "ABC");
  // The blank adds the bits 000000 after those of Q, which makes the first byte 01000000, "@", and
  // moves all later byte borders by six bits.
  EXPECT_NE(Decode("Q UJD").substr(1), "BC");
  EXPECT_EQ(Decode("Q UJD"), Decode("QAUJD"));
}

TEST(AntigramCheck, TakesOnlyWholeStandardBase64WithoutControlCharacters) {
  for (const char* good : {"", "QUJD", "QQ==", "QUI=", "QUJDREVG", "Kysr"}) {
    EXPECT_TRUE(CheckAntigramLines(TextList({"QUJD", good})).ok()) << good;
  }
  struct Case {
    std::string line;
    std::string message_part;  // the line is the file's line 3
  };
  // In "QR==" only two bits of R belong to the byte and the other four must be zero, but R is
  // 010001. In "QUJ=" the J, 001001, has two bits too many. Decoded bytes are checked as well: the
  // fourth byte of "QUJDAEJD" begins at character 5 and is zero.
  const Case cases[] = {
      {"QUJ", "line 3, character 1: the line ends in a group of 3"},
      {"QUJDR", "line 3, character 5: the line ends in a group of 1"},
      {"QU D", "line 3, character 3: \" \" is not a Base64 character"},
      {"QU\xC3\xA9"
       "D",
       "character 3: \"\xC3\xA9\" is not"},
      {std::string("QU\0D", 4), "character 3: \"\\x00\" is not"},
      {"QQ==QUJD", "character 3: \"=\" pads only the last group"},
      {"Q===", "character 2: \"=\" pads only"},
      {"QR==", "character 2: \"R\" carries bits beyond the data"},
      {"QUJ=", "character 3: \"J\" carries bits"},
      {"QUJDAEJD", "line 3, character 5: the data holds the control character \"\\x00\""},
      {"DQo=", "the control character \"\\x0D\""},
      {"gQ==", "the control character \"\\x81\""},  // undefined in Windows-1252
  };
  for (const Case& c : cases) {
    const Status status = CheckAntigramLines(TextList({"QUJD", c.line}));
    EXPECT_EQ(status.code(), StatusCode::kCorrupt) << c.line;
    EXPECT_THAT(status.message(), HasSubstr(c.message_part)) << c.line;
  }
  // The first data line lost 28 characters of the file's line 2 at the intake.
  EXPECT_THAT(CheckAntigramLines(TextList({"QU D"})).message(), HasSubstr("line 2, character 31"));
}

// A second line shorter than the head leaves an empty line and not one line fewer, so that the
// count of the following lines still fits the file.
TEST(AntigramIntake, DropsTheFirstLineAndTheHeadOfTheSecond) {
  const TextList lines({"ANTIGRAM EXPORT", std::string(28, 'h') + "ABCDEFG", "QUJD"});
  EXPECT_EQ(PrepareAntigramLines(lines).lines(), (std::vector<std::string>{"ABCDEFG", "QUJD"}));
  EXPECT_EQ(PrepareAntigramLines(TextList({"one", "short"})).lines(), std::vector<std::string>{""});
  EXPECT_EQ(PrepareAntigramLines(TextList({"one"})).Count(), 0);
  EXPECT_EQ(PrepareAntigramLines(TextList()).Count(), 0);
  // Characters, not bytes.
  const std::string head = "\xC3\xA9" + std::string(27, 'h');
  EXPECT_EQ(PrepareAntigramLines(TextList({"one", head + "QQ"})).Line(0), "QQ");
}

// The length of the donor id shifts the list of typings, so cells whose donor ids differ in length
// get different values and a mix-up of cells shows. The default special typing is a pair of
// quotes, an empty but present field.
AntigramCellDescription Cell(std::string lead, std::string rh, std::string donor,
                             std::string special = "\"\"") {
  AntigramCellDescription cell;
  cell.lead = std::move(lead);
  cell.rh = std::move(rh);
  cell.donor = std::move(donor);
  const char* const kTypings[] = {"+", "0", "+", "0", "+w", "nt", "", "0"};
  // Donor "S1" has length 2 and starts with the third value "+", donor "S22" starts with the
  // fourth, "0". The 28 antigens run through the eight values several times, so each kind of
  // typing occurs in a cell.
  for (std::size_t i = 0; i < cell.antigens.size(); ++i)
    cell.antigens[i] = kTypings[(i + cell.donor.size()) % 8];
  cell.special = std::move(special);
  return cell;
}

// `next` is the text that follows the panel's part and has to begin with the two characters of the
// end marker that belongs to the kit. The expiry carries a time of day so that the tests can see
// it cut off.
AntigramDescription Lot(std::string kit, std::string next,
                        std::vector<AntigramCellDescription> cells) {
  AntigramDescription lot;
  lot.kit = std::move(kit);
  lot.expiry = "2026-02-28T23:59:59";
  lot.product = "PRODUCT";
  lot.next = std::move(next);
  lot.cells = std::move(cells);
  return lot;
}

// The writer gives the bytes of a file in Windows-1252; from there the lines take the same path as
// a received file, including the loss of the head.
TextList DataLines(const AntigramDescription& lot) {
  return PrepareAntigramLines(TextList::FromText(Cp1252ToUtf8(WriteAntigramData(lot))));
}

// Reads the document back and compares every cell with the description.
void ExpectRoundTrip(const AntigramDescription& lot, const std::vector<std::string>& specials) {
  // `specials` needs one entry for each cell, in the form the document shows, which can differ
  // from the data. An empty entry means that the cell must have no special item.
  auto conversion = ConvertAntigram(DataLines(lot));
  ASSERT_TRUE(conversion.ok()) << conversion.status().message();
  EXPECT_EQ(conversion->kit, lot.kit);
  EXPECT_EQ(conversion->expiry, lot.expiry.substr(0, 10));
  auto document = ReadPanelDocument(conversion->document);
  ASSERT_TRUE(document.ok()) << document.status().message();
  EXPECT_EQ(document->header.name, lot.kit);
  EXPECT_EQ(document->header.expiry, lot.expiry.substr(0, 10));
  // This has to stop the function on a mismatch, since the loop below indexes the document's cells
  // by the description's count.
  ASSERT_EQ(document->cells.size(), lot.cells.size());
  for (std::size_t i = 0; i < lot.cells.size(); ++i) {
    SCOPED_TRACE("cell " + std::to_string(i + 1));
    const PanelCell& cell = document->cells[i];
    // The index counts the records from 1. It does not come from the leading field, which is empty
    // in some lots.
    EXPECT_EQ(cell.index, static_cast<int>(i) + 1);
    EXPECT_EQ(cell.donor, lot.cells[i].donor);
    std::vector<PanelItem> expected;
    for (std::size_t a = 0; a < lot.cells[i].antigens.size(); ++a) {
      expected.push_back(
          PanelItem::Antigen(std::string(panel::kAntigenNames[a]), lot.cells[i].antigens[a]));
    }
    // The special typing follows the antigens, and the comparison of the whole list checks order,
    // names and values together.
    if (!specials[i].empty()) expected.push_back(PanelItem::Special(specials[i]));
    EXPECT_EQ(cell.items, expected);
  }
}

TEST(AntigramConverter, RoundTripsDataWrittenFromADescription) {
  // With and without leading fields; every kind of antigen value.
  ExpectRoundTrip(Lot("8SS9001", "8SS9002,2026",
                      {Cell("1", "R1R1", "S1"), Cell("2", "R2R2", "S22"),
                       Cell("3", "rr", "S333", "\"@, HLA+\"")}),
                  {"", "", "@ & HLA+"});
  ExpectRoundTrip(Lot("RA4321", "RE,END",
                      {Cell("", "R1wR1", "A1", "\"HLA+ @\""), Cell("", "rr", "A2"),
                       Cell("", "r'r", "A3", "\"Bg(a+)\"")}),
                  {"HLA+ & @", "", "Bg(a+)"});
  // More than nine cells, so that leading fields and indexes with two digits are covered as well.
  std::vector<AntigramCellDescription> eleven;
  for (int i = 1; i <= 11; ++i)
    eleven.push_back(Cell(std::to_string(i), "rr", "C-" + std::to_string(i)));
  ExpectRoundTrip(Lot("8RC7777", "8RC7778", eleven), std::vector<std::string>(11));
}

// Reads real files below the source folder. A change of the document format makes this fail until
// the stored example documents are renewed to match.
TEST(AntigramConverter, RoundTripsTheExampleDescriptions) {
  for (const char* name : {"8SS5512", "RC7310"}) {
    SCOPED_TRACE(name);
    RealFileSystem fs;
    auto text =
        fs.ReadFile(std::string(DORVESTA_SOURCE_DIR) + "/examples/sources/" + name + ".txt");
    ASSERT_TRUE(text.ok());
    auto lot = ParseAntigramDescription(*text);
    ASSERT_TRUE(lot.ok()) << lot.status().message();
    auto conversion = ConvertAntigram(DataLines(*lot));
    ASSERT_TRUE(conversion.ok()) << conversion.status().message();
    // The documents of the example workspace are exactly what the converter writes.
    auto stored = fs.ReadFile(std::string(DORVESTA_SOURCE_DIR) + "/examples/workspace/GridSource/" +
                              name + ".xml");
    ASSERT_TRUE(stored.ok());
    // The stored file holds Windows-1252 bytes while the conversion keeps UTF-8, so the result is
    // converted before the comparison.
    EXPECT_EQ(*stored, Utf8ToCp1252(conversion->document));
  }
}

// The text after the panel's part looks much like a head and a cell of its own. Only the first
// marker may end the panel, or the tail would yield further records.
TEST(AntigramConverter, CutsThePanelPartTwoCharactersBeforeTheEndMarker) {
  const AntigramDescription lot = Lot("8SS9001", "8SS9002,2026,0.8% SURGISCREEN,3, 1,R1R1,...",
                                      {Cell("1", "R1R1", "S1", "\"@, HLA+\"")});
  auto conversion = ConvertAntigram(DataLines(lot));
  ASSERT_TRUE(conversion.ok()) << conversion.status().message();
  const std::string decoded = AntigramDecodedText(lot);
  // Gathering stops with the line that brings the marker.
  EXPECT_THAT(decoded, testing::StartsWith(conversion->memo4));
  EXPECT_THAT(conversion->memo4, HasSubstr(",BB,8SS9002"));
  // The panel's part ends with the comma before "BB": those two characters stand directly before
  // the marker and belong to neither a record nor the document.
  EXPECT_EQ(conversion->memo7, decoded.substr(0, decoded.find(",BB,8SS9002") + 1));
  ASSERT_EQ(conversion->records.size(), 1u);
  EXPECT_THAT(conversion->records[0], testing::EndsWith("\"@ & HLA+\","));
  EXPECT_THAT(conversion->document,
              HasSubstr("<special value=\"@ & HLA+\"/></rbc><notes/></panel>\r\n"));
}

// The first characters of the kit decide two things separately: where the panel's part ends, and
// which type and subtype are written. A kit can have a marker without a known type; it is still
// converted, with both texts empty.
TEST(AntigramConverter, ChoosesTypeSubtypeAndEndMarkerByKit) {
  struct Case {
    std::string kit;
    std::string next;  // begins with the end marker's two characters
    std::string type;
    std::string subtype;
  };
  const Case cases[] = {
      {"8SS5512", "8SS5513", "OCD SURGISCREEN", ""},
      {"8S1234", "8S1235", "OCD SELECTOGEN", ""},
      {"8RA1234", "8RA1235", "OCD PANEL A", "0.8%"},
      {"8RC1234", "8RC1235", "OCD PANEL C", "0.8%"},
      {"RB1234", "RE", "OCD PANEL B", ""},
      {"RC7310", "RE", "OCD PANEL C", ""},
      {"BVS123", "BVS124", "OCD BIOVUESCREEN", ""},
      {"PO1234", "PO1235", "OCD POOLED SCREEN", ""},
      {"VS1234", "8S", "", ""},      // end marker ",8S"
      {"3S1234", "SE", "", ""},      // end marker ",SE"
      {"P01234", "PS", "", ""},      // digit zero: marker ",PS", no kit row
      {"ZZ1234", "ZZ1235", "", ""},  // unknown kit: no type, never a stale one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kit);
    auto conversion =
        ConvertAntigram(DataLines(Lot(c.kit, c.next + ",tail", {Cell("", "rr", "D1")})));
    ASSERT_TRUE(conversion.ok()) << conversion.status().message();
    EXPECT_EQ(conversion->type, c.type);
    EXPECT_EQ(conversion->SubType, c.subtype);
    EXPECT_EQ(conversion->records.size(), 1u);
    EXPECT_THAT(conversion->document,
                HasSubstr("subtype=\"" + c.subtype + "\"<type=\"" + c.type + "\">"));
  }
}

// Standard Base64 of one line, "=" padded.
std::string Base64Line(std::string bytes) {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // 11 bytes leave a rest of 2 and need 1 padding byte. The outer remainder turns the 3 of a
  // complete last group into 0.
  const std::size_t padding = (3 - bytes.size() % 3) % 3;
  bytes.append(padding, '\0');
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Three bytes form one 24-bit number. The casts to unsigned char keep bytes from 80 upwards
    // from being sign-extended over their neighbours.
    const unsigned g = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int j = 0; j < 4; ++j) out += kAlphabet[(g >> (18 - 6 * j)) & 0x3F];
  }
  // The zero bytes added above were encoded like data; their characters at the end are now
  // replaced by as many "=".
  out.replace(out.size() - padding, padding, padding, '=');
  return out;
}

// Each piece is encoded as a line of its own, so the expected texts are simply the pieces joined.
// The whole line with the marker goes into memo4, the line after it does not, and memo7 ends
// before "BB".
TEST(AntigramConverter, GathersLinesUntilOneBringsTheEndMarker) {
  const std::string head = "8S1,2026-01-01,X,1,";
  // Rh phenotype, donor, 28 empty typings and the empty special field, each closed by a comma: the
  // smallest complete cell record.
  const std::string record = "rr,D1," + std::string(28, ',') + "\"\",";
  const TextList lines({Base64Line(head), Base64Line(record), Base64Line("BB,8S9,rest"),
                        Base64Line("never decoded")});
  auto conversion = ConvertAntigram(lines);
  ASSERT_TRUE(conversion.ok()) << conversion.status().message();
  EXPECT_EQ(conversion->memo4, head + record + "BB,8S9,rest");
  EXPECT_EQ(conversion->memo7, head + record);
  EXPECT_EQ(conversion->kit, "8S1");
  EXPECT_EQ(conversion->records.size(), 1u);

  // Without the third line there is no end: nothing is converted.
  auto unfinished = ConvertAntigram(TextList({lines.Line(0), lines.Line(1)}));
  ASSERT_FALSE(unfinished.ok());
  EXPECT_EQ(unfinished.status().code(), StatusCode::kCorrupt);
  EXPECT_THAT(unfinished.status().message(), HasSubstr("end marker \",8S\""));
}

TEST(AntigramConverter, RefusesTextBetweenRecordsThatIsNoRecord) {
  // The cutting alone would drop the short piece "ab,"",r" and keep both
  // cells; the damage that made it may have taken a cell with it.
  std::string typed = "rr,D1,";
  for (int i = 0; i < 28; ++i) typed += "+,";
  typed += "\"\",";
  // Both records and the short piece between them share one line, so the refusal comes from
  // cutting the records and not from gathering lines.
  const TextList lines(
      {Base64Line("8S1,2026-01-01,X,2," + typed + "ab,\"\"," + typed), Base64Line("BB,8S9,rest")});
  auto conversion = ConvertAntigram(lines);
  ASSERT_FALSE(conversion.ok());
  EXPECT_EQ(conversion.status().code(), StatusCode::kCorrupt);
  EXPECT_THAT(conversion.status().message(),
              HasSubstr("\"ab,\"\",r\" after cell record 1 is no cell record"));
}

TEST(AntigramConverter, AMarkerWithinTheFirstTwelveCharactersIsNoEnd) {
  // ",8S" at position 3 of the text without its first two characters: the
  // gathering goes on, and the first occurrence stays the early one.
  const TextList lines({Base64Line("8S,8S,2026-01-01,X,1,"), Base64Line("rr,D1,\"\",BB,8S9,rest")});
  auto conversion = ConvertAntigram(lines);
  ASSERT_FALSE(conversion.ok());
  EXPECT_EQ(conversion.status().code(), StatusCode::kCorrupt);
}

TEST(AntigramConverter, RefusesDataItCannotTurnIntoASafeDocument) {
  struct Case {
    std::string name;
    AntigramDescription lot;
    StatusCode code;
    std::string message_part;
  };
  AntigramCellDescription shifted = Cell("", "rr", "D2");
  shifted.special = "+,\"\"";  // one field too many: the antigen values are shifted
  AntigramCellDescription short_record = Cell("", "rr", "D4");
  short_record.antigens[27] = "\"\"";  // the quoted field comes one field early
  short_record.special = "";
  AntigramCellDescription broken_special = Cell("", "rr", "D3", "\"Bg(a+), Yt\"");
  AntigramCellDescription closing_value = Cell("", "rr", "D5");
  closing_value.antigens[3] = "+\"/>";
  AntigramCellDescription bad_typing = Cell("", "rr", "D6");
  bad_typing.antigens[11] = "1";
  AntigramCellDescription unclosed = Cell("", "rr", "D7", "\"\"x");  // the record runs on

  const Case cases[] = {
      {"value that would close its item", Lot("8S1", "8S9", {closing_value}), StatusCode::kCorrupt,
       "D5"},
      {"kit leaving the folder", Lot("8S..x", "8S9", {Cell("", "rr", "D1")}), StatusCode::kInvalid,
       "kit identifier"},
      {"kit with a separator", Lot("8S/a", "8S9", {Cell("", "rr", "D1")}), StatusCode::kInvalid,
       "separator"},
      {"kit with a wildcard", Lot("8S*1", "8S9", {Cell("", "rr", "D1")}), StatusCode::kInvalid,
       "*"},
      {"line break in the panel part", Lot("8S1", "8S9", {Cell("", "r\r\nr", "D1")}),
       StatusCode::kCorrupt, "control character \"\\x0D\""},
      {"value that is no typing", Lot("8S1", "8S9", {bad_typing}), StatusCode::kCorrupt,
       "the value \"1\" of antigen Kpb"},
      {"record with a field too many", Lot("8S1", "8S9", {Cell("", "rr", "D1"), shifted}),
       StatusCode::kCorrupt, "cell record 2"},
      {"record with a field too few", Lot("8S1", "8S9", {short_record}), StatusCode::kCorrupt,
       "cell record 1"},
      {"comma inside a special typing", Lot("8S1", "8S9", {broken_special}), StatusCode::kCorrupt,
       "has 32 fields"},
      {"record without its closing quote", Lot("8S1", "8S9", {Cell("", "rr", "D1"), unclosed}),
       StatusCode::kCorrupt, "after cell record 1 is no cell record"},
      {"no cell record", Lot("8S1", "8S9", {}), StatusCode::kCorrupt, "no cell record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem fs;
    auto conversion = ConvertAntigramFile(fs, DataLines(c.lot), "GridSource", kNow);
    ASSERT_FALSE(conversion.ok());
    EXPECT_EQ(conversion.status().code(), c.code);
    EXPECT_THAT(conversion.status().message(), HasSubstr(c.message_part));
    // Nothing is written; the data file is kept.
    EXPECT_THAT(fs.Files(), testing::IsEmpty());
  }
}

TEST(AntigramConverter, WritesValuesThatReadBackShorterAsTheyStand) {
  // A blank in a donor, a bare quote in an Rh phenotype or in a special
  // typing: the document is written as the data says; the loader shows the
  // value up to the blank or the quote, and the antigram stays whole.
  AntigramCellDescription quoted = Cell("", "r\"r", "D 1", "\"Co(a+)\"Yt\"");
  MemoryFileSystem fs;
  auto conversion =
      ConvertAntigramFile(fs, DataLines(Lot("8S1", "8S9", {quoted})), "GridSource", kNow);
  ASSERT_TRUE(conversion.ok()) << conversion.status().message();
  auto document = ReadPanelDocument(*fs.ReadFile("GridSource/8S1.xml"));
  ASSERT_TRUE(document.ok()) << document.status().message();
  ASSERT_EQ(document->cells.size(), 1u);
  const PanelCell& cell = document->cells[0];
  EXPECT_EQ(cell.donor, "D");
  EXPECT_EQ(cell.rh, "r");
  ASSERT_EQ(cell.items.size(), 29u);
  EXPECT_EQ(cell.items[28].value, "Co(a+)");
}

// A data file of the example workspace, as the laboratory receives it, and
// the panel document that the workspace holds for it.
struct ExampleLot {
  std::string data;
  std::string document;
};

// A file that cannot be read gives an empty string here, which the calling test has to notice
// before it relies on the content.
ExampleLot ReadExampleLot(const std::string& kit) {
  RealFileSystem fs;
  const std::string root = DORVESTA_SOURCE_DIR "/examples/workspace/";
  return {fs.ReadFile(root + "Dat_Source/" + kit + ".dat").value_or(""),
          fs.ReadFile(root + "GridSource/" + kit + ".xml").value_or("")};
}

Result<AntigramConversion> ConvertBytes(FileSystem& fs, std::string_view data) {
  return ConvertAntigramFile(fs, PrepareAntigramLines(TextList::FromText(Cp1252ToUtf8(data))),
                             "GridSource", kNow);
}

// The byte offset of character `character` of line `line` (both from 1) of
// a file with CR LF line ends.
std::size_t Offset(const std::string& data, int line, int character) {
  std::size_t at = 0;
  for (int l = 1; l < line; ++l) at = data.find("\r\n", at) + 2;
  return at + character - 1;
}

TEST(AntigramConverterFile, RefusesDamagedDataAndLeavesTheLotsDocumentAsItWas) {
  const ExampleLot lot = ReadExampleLot("RC7310");
  ASSERT_FALSE(lot.data.empty());
  ASSERT_FALSE(lot.document.empty());
  {
    // The undamaged file must convert to exactly the stored document first; only then can the
    // refusals below be put down to the damage.
    MemoryFileSystem fs;
    auto sound = ConvertBytes(fs, lot.data);
    ASSERT_TRUE(sound.ok()) << sound.status().message();
    EXPECT_EQ(*fs.ReadFile("GridSource/RC7310.xml"), lot.document);
  }
  const auto changed = [&](int line, int character, char to) {
    std::string data = lot.data;
    data[Offset(data, line, character)] = to;
    return data;
  };
  // Overwrites 256 bytes and keeps the length of the file, so the positions of everything after
  // the block stay the same.
  const auto nul_block = [&](std::size_t at) {
    std::string data = lot.data;
    data.replace(at, 256, 256, '\0');
    return data;
  };
  std::string deleted = lot.data;
  deleted.erase(Offset(deleted, 6, 10), 1);
  // A message gives the character at which the faulty byte begins, which can lie before the
  // changed one: character 26 supplies the last two bits of a byte that starts at character 25, so
  // the message names 25.
  struct Case {
    std::string name;
    std::string data;
    std::string message_part;
  };
  // Each single-character change below was accepted before these checks,
  // changing one typing or losing a cell.
  const Case cases[] = {
      {"NUL block in the first data lines", nul_block(150), "line 3, character 29: \"\\x00\""},
      {"NUL block across lines", nul_block(600), "\"\\x00\" is not a Base64 character"},
      {"NUL block at the end", nul_block(lot.data.size() - 256), "\"\\x00\""},
      {"+ of D becomes !", changed(3, 28, 'h'), "the value \"!\" of antigen D"},
      {"+ of D becomes ;", changed(3, 28, '7'), "the value \";\" of antigen D"},
      {"+ of C becomes /", changed(3, 31, '8'), "the value \"/\" of antigen C"},
      {"0 of E becomes 1", changed(3, 34, 'S'), "cell record 1 (donor C7310-01): the value \"1\""},
      {"comma between typings", changed(3, 32, '7'), "cell record 1 \" 1,R1wR1,"},
      {"closing quote of a record", changed(4, 26, 'D'), "special typing field \"2\"\""},
      {"control character decoded", changed(4, 26, 'A'), "line 4, character 25"},
      {"closing comma of the last record", changed(17, 59, 'J'), "after cell record 10"},
      {"bits beyond the data", changed(18, 2, 'B'), "line 18, character 2"},
      {"foreign character", changed(5, 10, '!'), "line 5, character 10: \"!\""},
      {"padding inside a line", changed(5, 10, '='), "pads only the last group"},
      {"character deleted", deleted, "line 6, character 73: the line ends in a group of 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem fs;
    // The lot already has a document, as after an earlier conversion. A refusal must neither
    // change it nor put work files beside it.
    ASSERT_TRUE(fs.WriteFile("GridSource/RC7310.xml", lot.document).ok());
    auto conversion = ConvertBytes(fs, c.data);
    ASSERT_FALSE(conversion.ok());
    EXPECT_EQ(conversion.status().code(), StatusCode::kCorrupt);
    EXPECT_THAT(conversion.status().message(), HasSubstr(c.message_part));
    EXPECT_THAT(fs.Files(), testing::ElementsAre("GridSource/RC7310.xml"));
    EXPECT_EQ(*fs.ReadFile("GridSource/RC7310.xml"), lot.document);
  }
}

// No check can see a typing replaced by another typing (there is no
// checksum to compare), but one changed bit is never enough for it: every
// single-bit change of every Base64 character of a data line is refused, or
// leaves every cell and every typing as it was (a changed bit in a kit,
// expiry, Rh phenotype, donor or special typing text stays possible).
TEST(AntigramConverter, NoSingleBitChangeAltersATypingOrTheCells) {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const ExampleLot lot = ReadExampleLot("8SS5512");
  const TextList file = TextList::FromText(Cp1252ToUtf8(lot.data));
  auto original = ReadPanelDocument(Cp1252ToUtf8(lot.document));
  ASSERT_TRUE(original.ok()) << original.status().message();
  // The starting point has to convert and match the stored document, because every changed file
  // below is judged against that document.
  auto unchanged = ConvertAntigram(PrepareAntigramLines(file));
  ASSERT_TRUE(unchanged.ok()) << unchanged.status().message();
  ASSERT_EQ(Utf8ToCp1252(unchanged->document), lot.document);
  // Keeps only the antigen items, in one list per cell, so a lost or added cell shows as well.
  // Donor, Rh phenotype and special typing are left out because an accepted change may alter them.
  const auto typings = [](const PanelDocument& document) {
    std::vector<std::vector<PanelItem>> antigens;
    for (const PanelCell& cell : document.cells) {
      antigens.emplace_back();
      for (const PanelItem& item : cell.items) {
        if (item.kind == PanelItem::Kind::kAntigen) antigens.back().push_back(item);
      }
    }
    return antigens;
  };
  int refused = 0, accepted = 0;
  for (int line = 1; line < file.Count(); ++line) {
    // The intake throws away the first line and the head of the second, so a change there cannot
    // reach the converter and would only raise the accepted count.
    const std::size_t first = line == 1 ? kSecondLineHead : 0;
    for (std::size_t at = first; at < file.Line(line).size(); ++at) {
      const std::size_t value = kAlphabet.find(file.Line(line)[at]);
      if (value == std::string_view::npos) continue;  // padding
      for (int bit = 0; bit < 6; ++bit) {
        TextList changed = file;
        std::string text = file.Line(line);
        // Flips one of the six bits of the character's value, and the result stays within 0 to 63.
        // For "A", value 0, bit 5 gives 32, which is "g".
        text[at] = kAlphabet[value ^ (1u << bit)];
        changed.Set(line, text);
        auto conversion = ConvertAntigram(PrepareAntigramLines(changed));
        if (!conversion.ok()) {
          ++refused;
          continue;
        }
        ++accepted;
        auto document = ReadPanelDocument(conversion->document);
        ASSERT_TRUE(document.ok());
        EXPECT_EQ(typings(*document), typings(*original))
            << "line " << line + 1 << ", character " << at + 1 << ", bit " << bit;
      }
    }
  }
  // Most changes are refused; those accepted fell on text, or on the data
  // after the panel's part.
  EXPECT_GT(accepted, 0);
  EXPECT_GT(refused, accepted);
}

TEST(AntigramConverterFile, WritesWorkFilesAndTheDocumentInTheCodePage) {
  MemoryFileSystem fs;
  AntigramDescription lot = Lot("8SS9001", "8SS9002", {Cell("1", "R1R1", "Dé1")});
  auto conversion = ConvertAntigramFile(fs, DataLines(lot), "GridSource", kNow);
  ASSERT_TRUE(conversion.ok()) << conversion.status().message();
  EXPECT_EQ(conversion->replacement.kind, PanelReplacement::Kind::kNew);
  EXPECT_THAT(fs.Files(),
              testing::UnorderedElementsAre("GridSource/8SS9001.xml", "GridSource/memo4.txt",
                                            "GridSource/memo7.txt"));
  const std::string document = *fs.ReadFile("GridSource/8SS9001.xml");
  EXPECT_EQ(document, Utf8ToCp1252(conversion->document));
  EXPECT_THAT(document, HasSubstr("<rbc donor=\"D\xE9"
                                  "1 index=\"1\">"));
  EXPECT_THAT(document, testing::EndsWith("</panel>\r\n"));
  EXPECT_EQ(*fs.ReadFile("GridSource/memo7.txt"), Utf8ToCp1252(conversion->memo7) + "\r\n");
  EXPECT_EQ(*fs.ReadFile("GridSource/memo4.txt"), Utf8ToCp1252(conversion->memo4) + "\r\n");
}

// A lot re-issued with other typings: the document it had is kept whole
// under the time of the change, then replaced, and every change is named;
// the same data once more changes nothing at all.
TEST(AntigramConverterFile, KeepsTheDocumentOfAReissuedLotAndNamesTheChanges) {
  MemoryFileSystem memory;
  FaultyFileSystem fs(memory);
  AntigramDescription lot =
      Lot("8SS9001", "8SS9002", {Cell("1", "R1R1", "D1"), Cell("2", "R2R2", "D2")});
  auto first = ConvertAntigramFile(fs, DataLines(lot), "GridSource", kNow);
  ASSERT_TRUE(first.ok()) << first.status().message();
  const std::string first_document = *memory.ReadFile("GridSource/8SS9001.xml");

  ASSERT_EQ(lot.cells[1].antigens[8], "+");  // K of cell 2
  lot.cells[1].antigens[8] = "0";
  lot.expiry = "2026-05-31T23:59:59";
  lot.cells.push_back(Cell("3", "rr", "D3"));
  const LocalTime later{kNow.seconds + 60};
  auto reissued = ConvertAntigramFile(fs, DataLines(lot), "GridSource", later);
  ASSERT_TRUE(reissued.ok()) << reissued.status().message();
  const PanelReplacement& replacement = reissued->replacement;
  EXPECT_EQ(replacement.kind, PanelReplacement::Kind::kReissued);
  EXPECT_EQ(replacement.document_path, "GridSource/8SS9001.xml");
  EXPECT_EQ(replacement.kept_path, "GridSource/History/8SS9001_20260314120100.xml");
  EXPECT_EQ(*memory.ReadFile(replacement.kept_path), first_document);
  EXPECT_EQ(*memory.ReadFile("GridSource/8SS9001.xml"), Utf8ToCp1252(reissued->document));
  EXPECT_EQ(replacement.changes, (std::vector<std::string>{"expiry 2026-02-28 became 2026-05-31",
                                                           "cell 2 (donor D2): K + became 0",
                                                           "cell 3 (donor D3) added"}));

  const std::vector<std::string> files = memory.Files();
  auto same = ConvertAntigramFile(fs, DataLines(lot), "GridSource", LocalTime{later.seconds + 60});
  ASSERT_TRUE(same.ok()) << same.status().message();
  EXPECT_EQ(same->replacement.kind, PanelReplacement::Kind::kSame);
  EXPECT_TRUE(same->replacement.changes.empty());
  EXPECT_EQ(memory.Files(), files);

  // The previous document is replaced only once it is kept.
  lot.cells.pop_back();
  fs.FailWhen(FaultyFileSystem::Op::kWrite, "History/");
  auto unkept =
      ConvertAntigramFile(fs, DataLines(lot), "GridSource", LocalTime{later.seconds + 120});
  ASSERT_FALSE(unkept.ok());
  EXPECT_EQ(*memory.ReadFile("GridSource/8SS9001.xml"), Utf8ToCp1252(reissued->document));
}

// A document the reader refuses is kept too: the data replaces it, and the
// change says why nothing finer could be told.
TEST(AntigramConverterFile, KeepsAnUnreadablePreviousDocument) {
  MemoryFileSystem fs;
  ASSERT_TRUE(fs.WriteFile("GridSource/8SS9001.xml", "old").ok());
  auto conversion = ConvertAntigramFile(
      fs, DataLines(Lot("8SS9001", "8SS9002", {Cell("", "rr", "D1")})), "GridSource", kNow);
  ASSERT_TRUE(conversion.ok()) << conversion.status().message();
  EXPECT_EQ(conversion->replacement.kind, PanelReplacement::Kind::kReissued);
  EXPECT_EQ(*fs.ReadFile("GridSource/History/8SS9001_20260314120000.xml"), "old");
  ASSERT_EQ(conversion->replacement.changes.size(), 1u);
  EXPECT_THAT(conversion->replacement.changes[0],
              HasSubstr("the previous document could not be read"));
}

TEST(AntigramConverterFile, ReportsAFolderThatCannotBeWritten) {
  MemoryFileSystem memory;
  FaultyFileSystem fs(memory);
  fs.FailWhen(FaultyFileSystem::Op::kWrite, "8SS9001.xml");
  auto conversion = ConvertAntigramFile(
      fs, DataLines(Lot("8SS9001", "8SS9002", {Cell("", "rr", "D1")})), "GridSource", kNow);
  ASSERT_FALSE(conversion.ok());
  EXPECT_EQ(conversion.status().code(), StatusCode::kIoError);
  EXPECT_FALSE(memory.FileExists("GridSource/8SS9001.xml"));
}

}  // namespace
}  // namespace dorvesta
