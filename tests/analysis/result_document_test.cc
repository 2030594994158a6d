#include "analysis/result_document.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "analysis/analysis_readiness.h"
#include "analysis/result_sorter.h"
#include "core/code_table_lookup.h"
#include "platform/text/codepage.h"

namespace dorvesta {
namespace {

using ::testing::HasSubstr;

// One element a line, as the analyser writes it (Windows-1252).
const std::string kPlain =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
    "<VisionExport Version=\"5.12.8.46686\" Instrument=\"J60009876\">\r\n"
    " <Patient PID=\"P7701234\" FamilyName=\"O'NEIL &amp; FILS\" FirstName=\"H\xC9L\xC8NE\" "
    "BirthDate=\"19790915\">\r\n"
    "  <Sample SampleID=\"25B0012345\" Priority=\"R\">\r\n"
    "   <Test Program=\"01 ABO-D + Ctl\" Status=\"Completed\">\r\n"
    "    <Analysis AnalysisName=\"ABO\" AnalysisResult=\"A\"/>\r\n"
    "    <Analysis AnalysisName=\"Rh\" AnalysisResult=\"NEG\"/>\r\n"
    "    <Analysis AnalysisName=\"Kell\" AnalysisResult=\"NEG\"/>\r\n"
    "    <Analysis AnalysisName=\"Auto\" AnalysisResult=\"NEG\"/>\r\n"
    "   </Test>\r\n"
    "   <Test Program=\"21 AbID Panel C\" PanelClass=\"Panel C\" Status=\"Completed\">\r\n"
    "    <Panel PanelLot=\"07310\" PanelExpirationDate=\"20251130\" Date=\"20250314094500\"/>\r\n"
    "    <Result Hole=\"1\" URClassName=\"Panel C cell 1\" URValue=\"0\"/>\r\n"
    "    <Result Hole=\"2\" URClassName=\"Panel C cell 2\" URValue=\"20\"/>\r\n"
    "    <Result Hole=\"3\" URClassName=\"Panel C cell 14\" URValue=\"05\"/>\r\n"
    "   </Test>\r\n"
    "   <Test Program=\"08 AbScr 3 cells\" PanelClass=\"0.8% Surgiscreen\" "
    "Status=\"Completed\">\r\n"
    "    <Panel PanelLot=\"05512\" PanelExpirationDate=\"20251031\" Date=\"20250314091200\"/>\r\n"
    "    <Result Hole=\"1\" URClassName=\"0.8%Surgiscreen-1\" URValue=\"30\"/>\r\n"
    "    <Result Hole=\"2\" URClassName=\"0.8%Surgiscreen-2\" URValue=\"0\"/>\r\n"
    "    <Result Hole=\"3\" URClassName=\"0.8%Surgiscreen-3\" URValue=\"0\"/>\r\n"
    "   </Test>\r\n"
    "  </Sample>\r\n"
    " </Patient>\r\n"
    "</VisionExport>\r\n";

std::string Replaced(std::string text,
                     const std::vector<std::pair<std::string, std::string>>& edits) {
  for (const auto& [from, to] : edits) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
  }
  return text;
}

std::string ReplacedAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Every start tag with its attributes in the reverse order.
std::string AttributesReversed(const std::string& text) {
  static const std::regex tag(R"(<(\w+)((?:\s+\w+="[^"]*")+)\s*(/?)>)");
  static const std::regex attribute(R"(\s+(\w+="[^"]*"))");
  std::string out;
  auto at = text.cbegin();
  for (std::sregex_iterator m(text.begin(), text.end(), tag), end; m != end; ++m) {
    out.append(at, (*m)[0].first);
    std::vector<std::string> attributes;
    const std::string list = (*m)[2];
    for (std::sregex_iterator a(list.begin(), list.end(), attribute); a != end; ++a) {
      attributes.insert(attributes.begin(), (*a)[1]);
    }
    out += "<" + std::string((*m)[1]);
    for (const std::string& one : attributes) out += " " + one;
    out += std::string((*m)[3]) + ">";
    at = (*m)[0].second;
  }
  out.append(at, text.cend());
  return out;
}

StringGrid Codes() {
  StringGrid grid(10, 3);
  const std::vector<std::vector<std::string>> rows = {{"08 AbScr 3 cells", "8SS", "1"},
                                                      {"21 AbID Panel C", "RC", "3"}};
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 3; ++c) grid.SetText(c, r + 1, rows[r][c]);
  }
  return grid;
}

// What the analysis reads from a file: each sample's values and TempGrid,
// sorted as in the single-analyser mode, as text; or why it is not read.
std::string Analysed(const std::string& bytes) {
  const StringGrid codes = Codes();
  const AnalysisReadiness readiness = CheckReadyForAnalysis(bytes, true, CodeTableLookup(codes));
  if (readiness.kind != AnalysisReadiness::Kind::kReady) return "not ready: " + readiness.reason;
  std::string shown;
  for (const ReadySample& ready : readiness.samples) {
    ResultFileData d;
    StringGrid temp;
    const Status parsed =
        ParseResultSample(SortScreenTestFirst(ready.sample), CodeTableLookup(codes), d, temp);
    EXPECT_TRUE(parsed.ok()) << parsed.message();
    for (const std::string* value :
         {&d.PID,      &d.NP,           &d.PP,     &d.BD,   &d.SX,   &d.OID,
          &d.Autotest, &d.AUTO_Test_lb, &d.ABO,    &d.RH,   &d.KELL, &d.PHENO,
          &d.OREQ,     &d.PanelClass,   &d.CLOT,   &d.KPER, &d.RDT,  &d.XML_a_charger,
          &d.colstr,   &d.res,          &d.tempstr}) {
      shown += *value + "|";
    }
    shown += std::to_string(d.ResCol) + "\n";
    for (int r = 0; r < temp.RowCount(); ++r) {
      for (int c = 0; c < temp.ColCount(); ++c) shown += temp.Text(c, r) + "|";
      shown += "\n";
    }
    EXPECT_EQ(ready.temp.RowCount(), temp.RowCount());
  }
  return shown;
}

TEST(ResultDocument, EverySpellingOfOneFileGivesTheSameAnalysis) {
  const std::string plain = Analysed(kPlain);
  ASSERT_THAT(plain,
              HasSubstr("P7701234|O'NEIL & FILS|H\xC3\x89L\xC3\x88NE|19790915||25B0012345|"));
  ASSERT_THAT(plain,
              HasSubstr("08 AbScr 3 cells|0.8% Surgiscreen||20251031|20250314091200|1|1|3+|"));
  const std::string utf8 = Replaced(Cp1252ToUtf8(kPlain), {{"ISO-8859-1", "UTF-8"}});
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"attributes in the reverse order", AttributesReversed(kPlain)},
      {"single quotes", ReplacedAll(Replaced(kPlain, {{"O'NEIL", "O&apos;NEIL"}}), "\"", "'")},
      {"one attribute a line", ReplacedAll(kPlain, "\" ", "\"\r\n        ")},
      {"the whole file on one line", ReplacedAll(kPlain, "\r\n", "")},
      {"LF line ends, tabs and blank lines",
       ReplacedAll(ReplacedAll(kPlain, "\r\n", "\n\n"), "\" ", "\"\t")},
      {"decoy attributes before the ones read",
       Replaced(kPlain, {{"URValue=\"30\"", "RawURValue=\"0\" URValue=\"30\""},
                         {"SampleID=", "ParentSampleID=\"25B0099999\" SampleID="},
                         {"FamilyName=", "BirthFamilyName=\"SMITH\" FamilyName="},
                         {"PanelLot=\"05512\"", "OriginalPanelLot=\"09999\" PanelLot=\"05512\""},
                         {"Program=\"08", "OldProgram=\"21 AbID Panel C\" Program=\"08"}})},
      {"comments, processing instructions, CDATA and unknown elements",
       Replaced(kPlain,
                {{"   </Test>\r\n  </Sample>",
                  "   <!-- <Result Hole=\"2\" URClassName=\"0.8%Surgiscreen-2\" URValue=\"40\"/> "
                  "</Sample> -->\r\n   <?analyser checked?>\r\n"
                  "   <Note><![CDATA[<Result Hole=\"3\" URValue=\"40\"/>]]></Note>\r\n"
                  "   </Test>\r\n  </Sample>"},
                 {"<VisionExport", "<!-- exported by hand -->\r\n<VisionExport"}})},
      {"entities and character references",
       Replaced(kPlain, {{"O'NEIL &amp; FILS", "O&apos;NEIL &#38; FILS"},
                         {"H\xC9L\xC8NE", "H&#201;L&#xC8;NE"},
                         {"URValue=\"30\"", "URValue=\"&#51;0\""},
                         {"\"08 AbScr", "\"08&#32;AbScr"}})},
      {"a bare ampersand", Replaced(kPlain, {{"&amp; FILS", "& FILS"}})},
      {"elements written open and closed, end tags with blanks",
       ReplacedAll(std::regex_replace(kPlain, std::regex("<(\\w+)([^>]*)/>"), "<$1$2></$1 >"),
                   "</Test>", "</Test >")},
      {"declared UTF-8", utf8},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + utf8},
      {"UTF-16 with a byte-order mark", "\xFF\xFE" + Utf8ToUtf16Le(utf8)},
      {"windows-1252 in single quotes",
       Replaced(kPlain, {{"version=\"1.0\" encoding=\"ISO-8859-1\"",
                          "version='1.0' encoding='windows-1252'"}})},
  };
  for (const Case& c : cases) EXPECT_EQ(Analysed(c.bytes), plain) << c.name;
}

TEST(ResultDocument, CutsTheFileIntoItsSamples) {
  // A second patient with two samples after the first.
  const std::string bytes = Replaced(
      kPlain, {{" </Patient>\r\n",
                " </Patient>\r\n <Patient PID=\"P2\" FamilyName=\"ROY\">\r\n"
                "  <Sample SampleID=\"S2\"><Test Program=\"21 AbID Panel C\"/></Sample>\r\n"
                "  <Sample SampleID=\"S3\"/>\r\n </Patient>\r\n"}});
  const ResultDocumentRead read = ReadResultDocument(bytes);
  ASSERT_EQ(read.kind, ResultDocumentRead::Kind::kRead) << read.problem.message();
  ASSERT_EQ(read.samples.size(), 3u);
  std::vector<std::string> shown;
  for (const ResultSample& sample : read.samples) {
    std::string names = "line " + std::to_string(sample.line) + ":";
    for (const ResultElement& element : sample.elements) {
      const std::string* id = element.Attribute(element.name == "Patient" ? "PID" : "SampleID");
      names += " " + element.name + (id != nullptr ? "=" + *id : "");
    }
    shown.push_back(names.substr(0, 60));
  }
  EXPECT_THAT(shown[0], HasSubstr("line 4: VisionExport Patient=P7701234 Sample=25B0012345 Test"));
  EXPECT_EQ(shown[1], "line 26: VisionExport Patient=P2 Sample=S2 Test");
  EXPECT_EQ(shown[2], "line 27: VisionExport Patient=P2 Sample=S3");
}

TEST(ResultDocument, RefusesWhatIsNotAResultFile) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string message_part;
  };
  const Case cases[] = {
      {"no sample", "<VisionExport><Patient PID=\"P\"/></VisionExport>",
       "the file holds no <Sample> element"},
      {"a second root element", "<a/>\r\n<b/>",
       "line 2, column 2: not well-formed XML: a second root"},
      {"text outside the root", "<a/>x", "line 1, column 5: not well-formed XML: text outside"},
      {"an undeclared encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?><a/>",
       "\"ISO-8859-15\""},
      {"elements nested too deep",
       "<a>" + ReplacedAll(std::string(70, 'x'), "x", "<b>") +
           ReplacedAll(std::string(70, 'x'), "x", "</b>") + "</a>",
       "nested deeper than 64"},
  };
  for (const Case& c : cases) {
    const ResultDocumentRead read = ReadResultDocument(c.bytes);
    EXPECT_EQ(read.kind, ResultDocumentRead::Kind::kRefused) << c.name;
    EXPECT_THAT(read.problem.message(), HasSubstr(c.message_part)) << c.name;
  }
}

}  // namespace
}  // namespace dorvesta
