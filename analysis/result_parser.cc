#include "analysis/result_parser.h"

#include <map>
#include <optional>
#include <tuple>

#include "analysis/result_file_format.h"
#include "platform/base/numbers.h"
#include "platform/files/paths.h"
#include "platform/text/codepage.h"

namespace dorvesta {
namespace {

namespace rf = result_file;

// The value of an attribute in the single-byte code page the analysis
// counts in; empty when the element does not carry it.
std::string SingleByte(const ResultElement& element, std::string_view attribute) {
  const std::string* value = element.Attribute(attribute);
  return value == nullptr ? std::string() : Utf8ToCp1252(*value);
}

// The value of an attribute as the analysis keeps it: the single-byte form,
// as UTF-8.
std::string Value(const ResultElement& element, std::string_view attribute) {
  return Cp1252ToUtf8(SingleByte(element, attribute));
}

bool Holds(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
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
  if (!Holds(c, rf::kScreenClass)) {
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

Status ReadLot(const ResultElement& panel, const TestProgramLookup& look_up, ResultFileData& data) {
  data.CLOT = Value(panel, rf::kPanelLot);
  // Lots are written with one leading zero ("05512" is lot 5512).
  if (Utf8Length(data.CLOT) > 3 && data.CLOT.front() == '0') data.CLOT.erase(0, 1);
  const Result<TestProgramEntry> lookup = look_up(data.OREQ, data.CLOT);
  if (!lookup.ok()) return lookup.status().Prefixed("line " + std::to_string(panel.line));
  data.XML_a_charger = lookup->XML_a_charger;
  data.ResCol = lookup->ResCol;
  data.KPER = Value(panel, rf::kExpiry);
  data.RDT = Value(panel, rf::kResultDate);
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

Status ReadResult(const ResultElement& result, ResultFileData& data, StringGrid& TempGrid,
                  Reading& reading) {
  const int line_number = result.line;
  int& next_row = reading.next_row;
  DV_ASSIGN_OR_RETURN(const std::string cell,
                      CellNumber(SingleByte(result, rf::kClassName), line_number));
  data.colstr = Cp1252ToUtf8(cell);
  data.col = ParseInteger(cell).value_or(0);  // always an integer by construction
  const std::string hole = Value(result, rf::kResultHole);
  data.tempstr = hole;

  std::string value = SingleByte(result, rf::kValue);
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

void ReadAnalysis(const ResultElement& analysis, ResultFileData& data) {
  const std::string* name = analysis.Attribute(rf::kAnalysisName);
  if (name == nullptr) return;
  const std::string result = Value(analysis, rf::kAnalysisResult);
  if (*name == rf::kAutoTest) {
    data.Autotest = result;
    data.AUTO_Test_lb = data.Autotest.empty() ? "NA" : data.Autotest;
    data.autocontrol = data.Autotest;
  } else if (*name == rf::kAbo) {
    data.ABO = result;
  } else if (*name == rf::kRh) {
    data.RH = result == "POS" ? "+" : result == "NEG" ? "-" : result;
  } else if (*name == rf::kKell) {
    data.KELL = result.empty() ? "" : "Kell: " + result;
  } else if (*name == rf::kPheno) {
    data.PHENO = result;
  }
}

void ReadIfPresent(const ResultElement& element, std::string_view attribute, std::string& to) {
  if (element.Attribute(attribute) != nullptr) to = Value(element, attribute);
}

Status ReadElement(const ResultElement& element, const TestProgramLookup& look_up,
                   ResultFileData& data, StringGrid& TempGrid, Reading& reading) {
  data.SX.clear();
  data.CLOT.clear();
  const std::string& name = element.name;
  if (name == rf::kPatient) {
    ReadIfPresent(element, rf::kPatientId, data.PID);
    ReadIfPresent(element, rf::kFamilyName, data.NP);
    ReadIfPresent(element, rf::kFirstName, data.PP);
    ReadIfPresent(element, rf::kBirthDate, data.BD);
  } else if (name == rf::kSample) {
    ReadIfPresent(element, rf::kSampleId, data.OID);
  } else if (name == rf::kTest) {
    ReadIfPresent(element, rf::kTestProgram, data.OREQ);
    ReadIfPresent(element, rf::kPanelClass, data.PanelClass);
  } else if (name == rf::kAnalysis) {
    ReadAnalysis(element, data);
  } else if (name == rf::kPanel) {
    if (element.Attribute(rf::kPanelLot) != nullptr) {
      DV_RETURN_IF_ERROR(ReadLot(element, look_up, data));
    }
  } else if (name == rf::kResult) {
    if (element.Attribute(rf::kResultHole) != nullptr &&
        element.Attribute(rf::kClassName) != nullptr) {
      DV_RETURN_IF_ERROR(ReadResult(element, data, TempGrid, reading));
    }
  }
  return Status::Ok();
}

}  // namespace

Status ParseResultSample(const ResultSample& sample, const TestProgramLookup& look_up,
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
  for (const ResultElement& element : sample.elements) {
    DV_RETURN_IF_ERROR(ReadElement(element, look_up, data, TempGrid, reading));
  }
  return Status::Ok();
}

Status CheckSampleId(std::string_view OID) { return CheckFileNamePart(OID, "sample identifier"); }

}  // namespace dorvesta
