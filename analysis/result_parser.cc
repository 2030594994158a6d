#include "analysis/result_parser.h"

#include <map>
#include <optional>
#include <tuple>

#include "analysis/result_file_format.h"
#include "platform/base/numbers.h"
#include "platform/files/paths.h"
#include "platform/text/codepage.h"
#include "platform/text/text_cursor.h"

namespace dorvesta {
namespace {

using result_file::kAbo;
using result_file::kAnalysisResult;
using result_file::kAnalysisResultSkip;
using result_file::kAutoTest;
using result_file::kAutoTestSkip;
using result_file::kBirthDate;
using result_file::kClassName;
using result_file::kExpiry;
using result_file::kFamilyName;
using result_file::kFirstName;
using result_file::kKell;
using result_file::kPanelClass;
using result_file::kPanelLot;
using result_file::kPatientId;
using result_file::kPheno;
using result_file::kResultDate;
using result_file::kResultHole;
using result_file::kRh;
using result_file::kSampleEnd;
using result_file::kSampleId;
using result_file::kScreenClass;
using result_file::kTestProgram;
using result_file::kValue;

// The bytes from character `position` (1-based) of the single-byte line up
// to, not including, the next double quote; empty when no quote follows or
// the line is shorter.
std::string_view CutBytes(std::string_view line, std::size_t position) {
  return TextCursor::AtPosition(line, position).UpTo("\"").value_or(std::string_view());
}

// The value after `marker` (position of the marker, or 0, plus `skip`), as
// UTF-8.
std::string Cut(std::string_view line, std::string_view marker, std::size_t skip) {
  return Cp1252ToUtf8(CutBytes(line, PositionOf(marker, line) + skip));
}

bool Holds(std::string_view line, std::string_view marker) {
  return line.find(marker) != std::string_view::npos;
}

// A whole number as the original's conversion read it.
std::optional<int> ParseInteger(std::string_view text) {
  const Result<int> number = StrToInt(text);
  return number.ok() ? std::optional<int>(*number) : std::nullopt;
}

Status NotAnInteger(int line_number, std::string_view text, std::string_view what) {
  return ConversionError("line " + std::to_string(line_number) + ": \"" + Cp1252ToUtf8(text) +
                         "\" is not an integer (" + std::string(what) + ")");
}

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// The cell number of a result line from its class name (single-byte text):
// "Panel C cell 7" -> "7", "Panel C cell 14" -> "3", "0.8%Surgiscreen-3" -> "3".
Result<std::string> CellNumber(std::string c, int line_number) {
  const std::string class_name = c;
  if (!Holds(c, kScreenClass)) {
    // A blank before the 10th character separates a one-digit number from
    // the text before it ("Panel A c ell 7").
    if (c.size() >= 10) {
      c.insert(9, 1, ' ');
    } else {
      c.push_back(' ');
    }
  }
  if (c.size() > 2) c.erase(0, c.size() - 2);
  if (!c.empty() && c.front() == ' ') c.erase(0, 1);
  const std::optional<int> number = ParseInteger(c);
  if (!number) {
    return NotAnInteger(line_number, c,
                        "cell number of the class name \"" + Cp1252ToUtf8(class_name) + "\"");
  }
  // Cells 12 to 22 of the second panel sheet are cells 1 to 11.
  if (*number >= 12 && *number <= 22) c = std::to_string(*number - 11);
  if (!IsDigit(c.front())) c = c.substr(1, 1);
  return c;
}

std::string GradeText(int value) {
  switch (value) {
    case 0:
      return "0";
    case 5:
      return "0.5";
    case 10:
      return "1+";
    case 20:
      return "2+";
    case 30:
      return "3+";
    case 40:
      return "4+";
    case 50:
      return "5+";
    default:
      return "?";
  }
}

Status ReadLotLine(std::string_view S, const TestProgramLookup& look_up, int line_number,
                   ResultFileData& data) {
  data.CLOT = Cut(S, kPanelLot, kPanelLot.size());
  // Lots are written with one leading zero ("05512" is lot 5512).
  if (Utf8Length(data.CLOT) > 3 && data.CLOT.front() == '0') data.CLOT.erase(0, 1);
  const Result<TestProgramEntry> lookup = look_up(data.OREQ, data.CLOT);
  if (!lookup.ok()) return lookup.status().Prefixed("line " + std::to_string(line_number));
  data.XML_a_charger = lookup->XML_a_charger;
  data.ResCol = lookup->ResCol;
  data.KPER = Cut(S, kExpiry, kExpiry.size());
  data.RDT = Cut(S, kResultDate, kResultDate.size());
  return Status::Ok();
}

// Where the parse stands: the next free TempGrid row, and the grade each
// panel cell got so far, by panel document, result column and cell number
// (the grid cell the reaction is placed in), with its line.
struct Reading {
  int next_row = 1;
  struct Grade {
    int line_number;
    std::string grade;
  };
  std::map<std::tuple<std::string, int, std::string>, Grade> grades;
};

// A panel cell read twice in one test with two different grades: which one
// is true cannot be told, and the later would silently replace the earlier.
// Rows of a test without a panel document are never placed, and not
// compared.
Status CheckOneGrade(const ResultFileData& data, int line_number, Reading& reading) {
  if (data.XML_a_charger.empty()) return Status::Ok();
  const auto [seen, first] = reading.grades.try_emplace(
      {data.XML_a_charger, data.ResCol, data.colstr}, Reading::Grade{line_number, data.res});
  if (first || seen->second.grade == data.res) return Status::Ok();
  return CorruptError("line " + std::to_string(line_number) + ": cell " + data.colstr +
                      " of the test \"" + data.OREQ + "\" (panel document " + data.XML_a_charger +
                      ") is graded " + data.res + " here but " + seen->second.grade + " on line " +
                      std::to_string(seen->second.line_number) +
                      "; a cell has one grade in a test");
}

Status ReadResultLine(std::string_view S, int line_number, ResultFileData& data,
                      StringGrid& TempGrid, Reading& reading) {
  int& next_row = reading.next_row;
  DV_ASSIGN_OR_RETURN(
      const std::string cell,
      CellNumber(std::string(CutBytes(S, PositionOf(kClassName, S) + kClassName.size())),
                 line_number));
  data.colstr = Cp1252ToUtf8(cell);
  data.col = ParseInteger(cell).value_or(0);  // always an integer by construction
  const std::string hole = Cut(S, kResultHole, kResultHole.size());
  data.tempstr = hole;

  std::string value(CutBytes(S, PositionOf(kValue, S) + kValue.size()));
  if (value.empty()) value = "0";
  if (value == "05") value = "5";
  data.tempstr = Cp1252ToUtf8(value);
  const std::optional<int> grade = ParseInteger(value);
  if (!grade) return NotAnInteger(line_number, value, "reaction value");
  data.res = GradeText(*grade);
  DV_RETURN_IF_ERROR(CheckOneGrade(data, line_number, reading));

  if (next_row >= TempGrid.RowCount()) TempGrid.SetRowCount(next_row + 1);
  TempGrid.SetText(kTempProgram, next_row, data.OREQ);
  TempGrid.SetText(kTempPanelClass, next_row, data.PanelClass);
  TempGrid.SetText(kTempLot, next_row, data.CLOT);
  TempGrid.SetText(kTempExpiry, next_row, data.KPER);
  TempGrid.SetText(kTempResultDate, next_row, data.RDT);
  TempGrid.SetText(kTempCell, next_row, data.colstr);
  TempGrid.SetText(kTempHole, next_row, hole);
  TempGrid.SetText(kTempGrade, next_row, data.res);
  TempGrid.SetText(kTempResultColumn, next_row, std::to_string(data.ResCol));
  TempGrid.SetText(kTempDocument, next_row, data.XML_a_charger);
  ++next_row;
  return Status::Ok();
}

// The grouping results of markers 3 to 6 are cut after "AnalysisResult".
std::string GroupingValue(std::string_view S) {
  return Cut(S, kAnalysisResult, kAnalysisResultSkip);
}

Status ReadLine(std::string_view S, const TestProgramLookup& look_up, int line_number,
                ResultFileData& data, StringGrid& TempGrid, Reading& reading) {
  if (Holds(S, kPatientId)) data.PID = Cut(S, kPatientId, kPatientId.size());
  if (Holds(S, kAutoTest)) {
    data.Autotest = "NA";
    data.Autotest = Cut(S, kAutoTest, kAutoTestSkip);
    data.AUTO_Test_lb = data.Autotest.empty() ? "NA" : data.Autotest;
    data.autocontrol = data.Autotest;
  }
  if (Holds(S, kAbo)) data.ABO = GroupingValue(S);
  if (Holds(S, kRh)) {
    data.RH = GroupingValue(S);
    if (data.RH == "POS") data.RH = "+";
    if (data.RH == "NEG") data.RH = "-";
  }
  if (Holds(S, kKell)) {
    data.KELL = GroupingValue(S);
    if (!data.KELL.empty()) data.KELL = "Kell: " + data.KELL;
  }
  if (Holds(S, kPheno)) data.PHENO = GroupingValue(S);
  if (Holds(S, kFamilyName)) data.NP = Cut(S, kFamilyName, kFamilyName.size());
  if (Holds(S, kFirstName)) data.PP = Cut(S, kFirstName, kFirstName.size());
  if (Holds(S, kBirthDate)) data.BD = Cut(S, kBirthDate, kBirthDate.size());
  data.SX.clear();
  if (Holds(S, kSampleId)) data.OID = Cut(S, kSampleId, kSampleId.size());
  if (Holds(S, kTestProgram)) data.OREQ = Cut(S, kTestProgram, kTestProgram.size());
  if (Holds(S, kPanelClass)) data.PanelClass = Cut(S, kPanelClass, kPanelClass.size());
  data.CLOT.clear();
  if (Holds(S, kPanelLot)) DV_RETURN_IF_ERROR(ReadLotLine(S, look_up, line_number, data));
  if (Holds(S, kResultHole) && Holds(S, kClassName)) {
    DV_RETURN_IF_ERROR(ReadResultLine(S, line_number, data, TempGrid, reading));
  }
  return Status::Ok();
}

}  // namespace

Status ParseResultFile(const TextList& Memo1, const TestProgramLookup& look_up,
                       ResultFileData& data, StringGrid& TempGrid) {
  data.ABO.clear();
  data.RH.clear();
  data.KELL.clear();
  data.PHENO.clear();
  data.autocontrol.clear();
  TempGrid.SetColCount(kTempGridColumns);
  TempGrid.Clear();
  TempGrid.SetRowCount(2);
  Reading reading;

  // Line 0 is always read; reading stops before the first line holding
  // "</Sample>" or after the last line.
  int index = 0;
  while (true) {
    const std::string S = Utf8ToCp1252(Memo1.Line(index));
    DV_RETURN_IF_ERROR(ReadLine(S, look_up, index + 1, data, TempGrid, reading));
    ++index;
    if (index >= Memo1.Count() || Holds(Memo1.Line(index), kSampleEnd)) break;
  }
  return Status::Ok();
}

Status CheckSampleId(std::string_view OID) { return CheckFileNamePart(OID, "sample identifier"); }

}  // namespace dorvesta
