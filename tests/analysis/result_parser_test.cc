#include "analysis/result_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/result_document.h"
#include "core/code_table_lookup.h"
#include "platform/files/file_system.h"
#include "platform/os/env.h"

namespace dorvesta {
namespace {

using Lines = std::vector<std::string>;

// The code table: headings, then program, document prefix, column number.
StringGrid CodeTable(const std::vector<Lines>& rows) {
  // Row 0 stays blank as the heading row; the entries start on row 1.
  StringGrid grid(10, static_cast<int>(rows.size()) + 1);
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    for (int c = 0; c < static_cast<int>(rows[r].size()); ++c) grid.SetText(c, r + 1, rows[r][c]);
  }
  return grid;
}

// The parser adds 32 to the column number of the table, so the screen's 1 becomes grid column 33
// and the panel's 3 becomes 35.
const StringGrid kCodes =
    CodeTable({{"08 AbScr 3 cells", "8SS", "1"}, {"21 AbID Panel C", "PC", "3"}});

// The line stands alone without a test or panel line before it; the parser accepts that and leaves
// the document empty.
std::string ResultLine(const std::string& class_name, const std::string& value) {
  return "    <Result Hole=\"4\" URClassName=\"" + class_name + "\" URValue=\"" + value + "\"/>";
}

// The one sample of a UTF-8 file whose <Sample> (with `sample_attributes`)
// holds `body`, whose first line is line 1 of the file.
ResultSample ReadSample(const std::string& body, const std::string& sample_attributes = "") {
  const ResultDocumentRead read = ReadResultDocument(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><VisionExport><Patient><Sample" +
      sample_attributes + ">" + body + "</Sample></Patient></VisionExport>");
  EXPECT_EQ(read.kind, ResultDocumentRead::Kind::kRead) << read.problem.message();
  return read.samples.empty() ? ResultSample() : read.samples.front();
}

std::string Joined(const Lines& lines) {
  std::string body;
  for (std::size_t n = 0; n < lines.size(); ++n) body += (n == 0 ? "" : "\n") + lines[n];
  return body;
}

struct Parsed {
  Status status;
  ResultFileData data;
  StringGrid temp;
};

Parsed Parse(const Lines& lines, const StringGrid& codes = kCodes, ResultFileData data = {},
             const std::string& sample_attributes = "") {
  Parsed parsed;
  parsed.data = std::move(data);
  parsed.status = ParseResultSample(ReadSample(Joined(lines), sample_attributes),
                                    CodeTableLookup(codes), parsed.data, parsed.temp);
  return parsed;
}

TEST(ResultFileParser, ReadsTheSampleFile) {
  RealFileSystem fs;
  const Result<std::string> file =
      fs.ReadFile(DORVESTA_SOURCE_DIR "/tests/fixtures/RE20250314094812_0001.tra");
  ASSERT_TRUE(file.ok()) << file.status().message();
  const ResultDocumentRead read = ReadResultDocument(*file);
  ASSERT_EQ(read.samples.size(), 1u) << read.problem.message();
  ResultFileData data;
  StringGrid temp;
  ASSERT_TRUE(ParseResultSample(read.samples.front(), CodeTableLookup(kCodes), data, temp).ok());

  EXPECT_EQ(data.PID, "P7701234");
  EXPECT_EQ(data.NP, "MARTIN");
  EXPECT_EQ(data.PP, "CLAIRE");
  EXPECT_EQ(data.BD, "19790915");
  EXPECT_EQ(data.OID, "25B0012345");
  EXPECT_EQ(data.ABO, "A");
  EXPECT_EQ(data.RH, "-");
  EXPECT_EQ(data.Autotest, "NEG");
  EXPECT_EQ(data.AUTO_Test_lb, "NEG");
  EXPECT_EQ(data.SX, "");
  EXPECT_EQ(data.tempstr, "0");

  // Eleven panel cells, then the three screen cells, in file order.
  ASSERT_EQ(temp.ColCount(), 15);
  ASSERT_EQ(temp.RowCount(), 15);
  const Lines first_panel_row = {
      "21 AbID Panel C", "Panel C", "", "20251130", "20250314094500", "1", "1", "0", "35",
      "PC7310"};
  const Lines last_panel_row = {
      "21 AbID Panel C", "Panel C", "", "20251130", "20250314094500", "11", "5", "0.5", "35",
      "PC7310"};
  const Lines second_screen_row = {"08 AbScr 3 cells",
                                   "0.8% Surgiscreen",
                                   "",
                                   "20251031",
                                   "20250314091200",
                                   "2",
                                   "2",
                                   "2+",
                                   "33",
                                   "8SS5512"};
  for (int c = 0; c < 10; ++c) {
    EXPECT_EQ(temp.Text(c, 1), first_panel_row[c]) << "column " << c;
    EXPECT_EQ(temp.Text(c, 11), last_panel_row[c]) << "column " << c;
    EXPECT_EQ(temp.Text(c, 13), second_screen_row[c]) << "column " << c;
  }
  EXPECT_EQ(temp.Text(5, 10), "10");
  EXPECT_EQ(temp.Text(10, 1), "");
}

TEST(ResultFileParser, TurnsClassNamesIntoCellNumbers) {
  struct Case {
    std::string class_name;
    std::string cell;
  };
  // Numbers 12 to 22 belong to a second numbering of the same cells and are lowered by 11: 14
  // gives 3, 22 gives 11, and 13 gives 2 for the screen as well. 11 and 23 lie just outside that
  // range and stay. The hyphen in \"Surgiscreen-3\" is not taken as a minus sign.
  const Case cases[] = {
      {"Panel A cell 7", "7"},    {"Panel A cell 10", "10"},  {"Panel A cell 11", "11"},
      {"Panel A cell 14", "3"},   {"Panel C cell 12", "1"},   {"Panel C cell 22", "11"},
      {"Panel C cell 23", "23"},  {"0.8%Surgiscreen-3", "3"}, {"0.8%Surgiscreen-1", "1"},
      {"0.8%Surgiscreen13", "2"}, {"Panel CC 7", "7"},
  };
  for (const Case& c : cases) {
    const Parsed parsed = Parse({ResultLine(c.class_name, "0")});
    ASSERT_TRUE(parsed.status.ok()) << c.class_name << ": " << parsed.status.message();
    EXPECT_EQ(parsed.temp.Text(kTempCell, 1), c.cell) << c.class_name;
    // The fields repeat what went into the grid, as text and as a number.
    EXPECT_EQ(parsed.data.colstr, c.cell) << c.class_name;
    EXPECT_EQ(parsed.data.col, std::stoi(c.cell)) << c.class_name;
  }
}

TEST(ResultFileParser, GradesReactionValues) {
  struct Case {
    std::string value;
    std::string grade;
    std::string tempstr;
  };
  // The value is converted to a number first, so \"05\" and \"5\" agree and an empty value counts
  // as 0. 5 gives 0.5, and 10 to 50 in steps of ten give 1+ to 5+. Other whole numbers, such as
  // 15, 60 or -10, are no error but get the grade \"?\".
  const Case cases[] = {
      {"0", "0", "0"},    {"", "0", "0"},     {"05", "0.5", "5"}, {"5", "0.5", "5"},
      {"10", "1+", "10"}, {"20", "2+", "20"}, {"30", "3+", "30"}, {"40", "4+", "40"},
      {"50", "5+", "50"}, {"15", "?", "15"},  {"60", "?", "60"},  {"-10", "?", "-10"},
  };
  for (const Case& c : cases) {
    const Parsed parsed = Parse({ResultLine("Panel C cell 2", c.value)});
    ASSERT_TRUE(parsed.status.ok()) << c.value << ": " << parsed.status.message();
    EXPECT_EQ(parsed.temp.Text(kTempGrade, 1), c.grade) << c.value;
    EXPECT_EQ(parsed.data.res, c.grade) << c.value;
    EXPECT_EQ(parsed.data.tempstr, c.tempstr) << c.value;
  }
}

TEST(ResultFileParser, ReportsConversionErrorsWithTheLine) {
  struct Case {
    const char* name;
    Lines lines;
  };
  const Case cases[] = {
      {"short class name", {"", ResultLine("Panel 9", "0")}},
      {"nine characters take the blank at the end", {"", ResultLine("Panel C 7", "0")}},
      {"empty class name", {"", ResultLine("", "0")}},
      {"class name without number", {"", ResultLine("Panel C cell X", "0")}},
      {"reaction value 4+", {"", ResultLine("Panel C cell 2", "4+")}},
      {"reaction value with a trailing blank", {"", ResultLine("Panel C cell 2", "5 ")}},
  };
  for (const Case& c : cases) {
    const Parsed parsed = Parse(c.lines);
    EXPECT_EQ(parsed.status.code(), StatusCode::kConversion) << c.name;
    EXPECT_NE(parsed.status.message().find("line 2"), std::string::npos)
        << c.name << ": " << parsed.status.message();
    EXPECT_EQ(parsed.temp.Text(kTempCell, 1), "") << c.name;
  }
}

TEST(ResultFileParser, RefusesTwoGradesForOneCellOfATest) {
  const std::string panel =
      "<Test Program=\"21 AbID Panel C\"><Panel PanelLot=\"7310\" PanelExpirationDate=\"1\" "
      "Date=\"2\"/>";
  const std::string screen =
      "<Test Program=\"08 AbScr 3 cells\"><Panel PanelLot=\"5512\" PanelExpirationDate=\"1\" "
      "Date=\"2\"/>";
  const std::string unknown = "<Test Program=\"99 Other\"><Panel PanelLot=\"1\"/>";
  const std::string end = "</Test>";
  struct Case {
    const char* name;
    Lines lines;
    std::string message_part;  // empty: no conflict
  };
  const Case cases[] = {
      {"30 then 0",
       {panel, ResultLine("Panel C cell 3", "30"), ResultLine("Panel C cell 4", "0"),
        ResultLine("Panel C cell 3", "0") + end},
       "line 4: cell 3 of the test \"21 AbID Panel C\" (panel document PC7310) is graded 0 here "
       "but 3+ on line 2"},
      {"second sheet numbering of the same cell",
       {panel, ResultLine("Panel C cell 3", "0"), ResultLine("Panel C cell 14", "10") + end},
       "line 3: cell 3"},
      {"the same test repeated on the same lot",
       {panel, ResultLine("Panel C cell 3", "0") + end, panel,
        ResultLine("Panel C cell 3", "20") + end},
       "line 4: cell 3"},
      {"the same grade twice",
       {panel, ResultLine("Panel C cell 3", "5"), ResultLine("Panel C cell 3", "05") + end},
       ""},
      {"the same cell in two tests",
       {panel, ResultLine("Panel C cell 3", "30") + end, screen,
        ResultLine("0.8%Surgiscreen-3", "0") + end},
       ""},
      {"a test without a panel document is never placed",
       {unknown, ResultLine("Panel C cell 3", "30"), ResultLine("Panel C cell 3", "0") + end},
       ""},
  };
  for (const Case& c : cases) {
    const Parsed parsed = Parse(c.lines);
    if (c.message_part.empty()) {
      EXPECT_TRUE(parsed.status.ok()) << c.name << ": " << parsed.status.message();
      continue;
    }
    EXPECT_EQ(parsed.status.code(), StatusCode::kCorrupt) << c.name;
    EXPECT_NE(parsed.status.message().find(c.message_part), std::string::npos)
        << c.name << ": " << parsed.status.message();
  }
}

TEST(ResultFileParser, ConvertsGroupingResults) {
  struct Case {
    std::string line;
    std::string ResultFileData::*field;
    std::string expected;
  };
  const auto analysis = [](const std::string& name, const std::string& value) {
    return "    <Analysis AnalysisName=\"" + name + "\" AnalysisResult=\"" + value + "\"/>";
  };
  const Case cases[] = {
      {analysis("ABO", "AB"), &ResultFileData::ABO, "AB"},
      {analysis("Rh", "POS"), &ResultFileData::RH, "+"},
      {analysis("Rh", "NEG"), &ResultFileData::RH, "-"},
      {analysis("Rh", "WEAK"), &ResultFileData::RH, "WEAK"},
      {analysis("Kell", "NEG"), &ResultFileData::KELL, "Kell: NEG"},
      {analysis("Kell", ""), &ResultFileData::KELL, ""},
      {analysis("Pheno", "CcDee"), &ResultFileData::PHENO, "CcDee"},
      {analysis("Auto", "POS"), &ResultFileData::Autotest, "POS"},
      {analysis("Auto", "POS"), &ResultFileData::AUTO_Test_lb, "POS"},
      {analysis("Auto", ""), &ResultFileData::Autotest, ""},
      {analysis("Auto", ""), &ResultFileData::AUTO_Test_lb, "NA"},
      {" <Patient PID=\"P1\" BirthDate=\"19650412\"/>", &ResultFileData::BD, "19650412"},
      {" <Patient PID=\"P1\" BirthDate=\"\"/>", &ResultFileData::BD, ""},
  };
  for (const Case& c : cases) {
    const Parsed parsed = Parse({c.line});
    ASSERT_TRUE(parsed.status.ok()) << c.line;
    EXPECT_EQ(parsed.data.*c.field, c.expected) << c.line;
  }
}

TEST(ResultFileParser, DropsOneLeadingZeroOfLongLots) {
  struct Case {
    std::string lot;
    std::string document;
  };
  const Case cases[] = {
      {"0123", "PC123"}, {"012", "PC012"}, {"00123", "PC0123"}, {"7310", "PC7310"}};
  for (const Case& c : cases) {
    const Parsed parsed =
        Parse({"   <Test Program=\"21 AbID Panel C\">",
               "    <Panel PanelLot=\"" + c.lot +
                   "\" PanelExpirationDate=\"20251130\" Date=\"20250314094500\"/>",
               ResultLine("Panel C cell 1", "0") + "</Test>"});
    ASSERT_TRUE(parsed.status.ok()) << c.lot;
    EXPECT_EQ(parsed.data.XML_a_charger, c.document) << c.lot;
    EXPECT_EQ(parsed.temp.Text(kTempDocument, 1), c.document) << c.lot;
    EXPECT_EQ(parsed.data.KPER, "20251130");
    EXPECT_EQ(parsed.data.RDT, "20250314094500");
  }
}

TEST(ResultFileParser, LooksUpTheTestProgramInTheCodeTable) {
  struct Case {
    const char* name;
    StringGrid codes;
    std::string document;
    int column;
  };
  const Case cases[] = {
      {"last matching row wins", CodeTable({{"P", "X", "3"}, {"Q", "Z", "2"}, {"P", "Y", "5"}}),
       "Y123", 37},
      {"case differs: no match", CodeTable({{"p", "X", "3"}}), "", 0},
      {"headings only", CodeTable({}), "", 0},
      {"empty prefix still forms the name from the lot", CodeTable({{"P", "", "4"}}), "123", 36},
  };
  for (const Case& c : cases) {
    const Parsed parsed =
        Parse({"<Test Program=\"P\"><Panel PanelLot=\"123\" PanelExpirationDate=\"1\" Date=\"2\"/>",
               ResultLine("Panel C cell 1", "10") + "</Test>"},
              c.codes);
    ASSERT_TRUE(parsed.status.ok()) << c.name << ": " << parsed.status.message();
    EXPECT_EQ(parsed.data.XML_a_charger, c.document) << c.name;
    EXPECT_EQ(parsed.data.ResCol, c.column) << c.name;
    EXPECT_EQ(parsed.temp.Text(kTempResultColumn, 1), std::to_string(c.column)) << c.name;
  }
}

TEST(ResultFileParser, RefusesANonIntegerColumnOfAMatchingCodeRow) {
  const Parsed parsed = Parse({"<a/>", "<Test Program=\"P\">", "<Panel PanelLot=\"123\"/></Test>"},
                              CodeTable({{"P", "X", "three"}}));
  EXPECT_EQ(parsed.status.code(), StatusCode::kConversion);
  EXPECT_NE(parsed.status.message().find("line 3"), std::string::npos) << parsed.status.message();
}

TEST(ResultFileParser, KeepsTheLotOnItsPanelElementOnly) {
  // The lot names the document of every row of its test; the lot column of
  // TempGrid stays empty, as the lot is never on a <Result>.
  const Parsed parsed = Parse({"<Test Program=\"21 AbID Panel C\">",
                               "<Panel PanelLot=\"0555\"/>" + ResultLine("Panel C cell 1", "0"),
                               ResultLine("Panel C cell 2", "0") + "</Test>"});
  ASSERT_TRUE(parsed.status.ok()) << parsed.status.message();
  EXPECT_EQ(parsed.temp.Text(kTempLot, 1), "");
  EXPECT_EQ(parsed.temp.Text(kTempDocument, 1), "PC555");
  EXPECT_EQ(parsed.temp.Text(kTempDocument, 2), "PC555");
  EXPECT_EQ(parsed.data.CLOT, "");
}

TEST(ResultFileParser, AddsNoRowForAResultLineWithoutClassName) {
  const Parsed parsed = Parse({"    <Result Hole=\"1\" URValue=\"0\"/>"});
  ASSERT_TRUE(parsed.status.ok());
  // A blank row stands below the headings even when nothing was read, so the row count is 2 with
  // no result as well as with one. The empty cell number tells the two apart.
  EXPECT_EQ(parsed.temp.RowCount(), 2);
  EXPECT_EQ(parsed.temp.Text(kTempCell, 1), "");
}

TEST(ResultFileParser, CarriesOverValuesAFileDoesNotRepeat) {
  ResultFileData previous;
  previous.PID = "P-OLD";
  previous.NP = "OLD";
  previous.ABO = "O";
  previous.RH = "+";
  previous.KELL = "Kell: NEG";
  previous.PHENO = "ccee";
  previous.RDT = "20240101120000";
  previous.AUTO_Test_lb = "NEG";
  const Parsed parsed = Parse({}, kCodes, previous, " SampleID=\"NEW\"");
  ASSERT_TRUE(parsed.status.ok());
  EXPECT_EQ(parsed.data.PID, "P-OLD");
  EXPECT_EQ(parsed.data.NP, "OLD");
  EXPECT_EQ(parsed.data.RDT, "20240101120000");
  EXPECT_EQ(parsed.data.AUTO_Test_lb, "NEG");
  EXPECT_EQ(parsed.data.OID, "NEW");
  EXPECT_EQ(parsed.data.ABO, "");
  EXPECT_EQ(parsed.data.RH, "");
  EXPECT_EQ(parsed.data.KELL, "");
  EXPECT_EQ(parsed.data.PHENO, "");
}

TEST(ResultFileParser, RebuildsTempGridForEachFile) {
  ResultFileData data;
  StringGrid temp;
  ASSERT_TRUE(ParseResultSample(
                  ReadSample(ResultLine("Panel C cell 1", "0") + ResultLine("Panel C cell 2", "0") +
                             ResultLine("Panel C cell 3", "0")),
                  CodeTableLookup(kCodes), data, temp)
                  .ok());
  ASSERT_EQ(temp.RowCount(), 4);
  ASSERT_TRUE(ParseResultSample(ReadSample(ResultLine("Panel C cell 9", "20")),
                                CodeTableLookup(kCodes), data, temp)
                  .ok());
  EXPECT_EQ(temp.RowCount(), 2);
  EXPECT_EQ(temp.Text(kTempCell, 1), "9");
  EXPECT_EQ(temp.Text(kTempCell, 2), "");
}

TEST(ResultFileParser, CountsPositionsInSingleByteCharacters) {
  // Nine accented letters and a digit: ten single-byte characters, so the
  // blank goes before the digit (nineteen bytes in UTF-8 would cut the last
  // letter in two). Names keep their letters.
  std::string class_name;
  for (int n = 0; n < 9; ++n) class_name += "\xC3\xA9";
  const Parsed parsed = Parse({" <Patient FamilyName=\"M\xC3\x9CLLER\" FirstName=\"Ren\xC3\xA9\"/>",
                               ResultLine(class_name + "7", "0")});
  ASSERT_TRUE(parsed.status.ok()) << parsed.status.message();
  EXPECT_EQ(parsed.temp.Text(kTempCell, 1), "7");
  EXPECT_EQ(parsed.data.NP, "M\xC3\x9CLLER");
  EXPECT_EQ(parsed.data.PP, "Ren\xC3\xA9");
}

TEST(SampleId, RefusesValuesThatCannotNameAFile) {
  EXPECT_TRUE(CheckSampleId("25B0012345").ok());
  // The empty and the dotted value name no file, and the others contain a separator or a character
  // that Windows does not accept in file names.
  for (const char* bad : {"", "..", "a/b", "a\\b", "C:x", "a|b", "a*b"}) {
    EXPECT_EQ(CheckSampleId(bad).code(), StatusCode::kInvalid) << bad;
  }
}

}  // namespace
}  // namespace dorvesta
