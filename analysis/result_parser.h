// The result-file parser: reads one sample of an analyser result file (its
// elements by name, analysis/result_document.h), fills the patient, sample
// and blood-group values, and builds TempGrid, one row per panel-cell
// reaction.
//
// Values are handled in the single-byte code page (Windows-1252) as the
// analyser writes them: a class name's positions count its single-byte
// characters, and a character the code page cannot hold reads as "?".
// Values come back as UTF-8.
#ifndef DORVESTA_ANALYSIS_RESULT_PARSER_H_
#define DORVESTA_ANALYSIS_RESULT_PARSER_H_

#include <functional>
#include <string>
#include <string_view>

#include "analysis/result_document.h"
#include "platform/base/status.h"
#include "platform/text/string_grid.h"

namespace dorvesta {

// The values a result file supplies, under the names the rest of the
// analysis knows them by. The object lives across analyses: a value that a
// sample does not carry keeps what the previous analysis left, except ABO,
// RH, KELL and PHENO (emptied when a parse starts) and SX and CLOT (emptied
// at every element).
struct ResultFileData {
  std::string PID;           // patient identifier
  std::string Autotest;      // automatic control test result
  std::string AUTO_Test_lb;  // text of the control-test label: Autotest, or "NA"
  // This sample's control-test value: Autotest as this sample gives it,
  // emptied when a parse starts (Autotest keeps an earlier value for the
  // label).
  std::string autocontrol;
  std::string ABO;
  std::string RH;    // "+", "-" or the value as written
  std::string KELL;  // "Kell: <value>", or empty
  std::string PHENO;
  std::string NP;    // family name
  std::string PP;    // first name
  std::string BD;    // birth date YYYYMMDD as written
  std::string SX;    // sex: the file never gives it, so always empty
  std::string OID;   // sample identifier
  std::string OREQ;  // test program of the test being read
  std::string PanelClass;
  std::string CLOT;           // reagent lot of the lot line being read
  std::string KPER;           // panel expiry
  std::string RDT;            // result date-time YYYYMMDDHHNNSS as written
  std::string XML_a_charger;  // panel document name prefix of the test
  int ResCol = 0;             // panel-grid result column of the test (number + 32)
  std::string colstr;         // cell number of the last result line, as text
  std::string res;            // reaction grade of the last result line
  int col = 0;                // colstr as a number
  std::string tempstr;        // reaction value of the last result ("" -> "0", "05" -> "5")
};

// What the test-program code table gives a program used with a lot: the
// name of the lot's panel document (empty when the table does not list the
// program) and the panel-grid column of the program's reactions (its number
// plus 32; 0 when none).
struct TestProgramEntry {
  std::string XML_a_charger;
  int ResCol = 0;
};
// The code table's lookup, which the caller hands the parser; it fails
// (kConversion) when the table's column number is not a whole number.
using TestProgramLookup =
    std::function<Result<TestProgramEntry>(std::string_view program, std::string_view lot)>;

// TempGrid layout: 15 columns, row 0 unused, one row per <Result> from 1.
inline constexpr int kTempGridColumns = 15;
enum TempGridColumn : int {
  kTempProgram = 0,       // OREQ
  kTempPanelClass = 1,    // PanelClass
  kTempLot = 2,           // CLOT at the <Result>: always empty, the lot is on <Panel>
  kTempExpiry = 3,        // KPER
  kTempResultDate = 4,    // RDT
  kTempCell = 5,          // colstr
  kTempHole = 6,          // hole
  kTempGrade = 7,         // res
  kTempResultColumn = 8,  // ResCol as decimal text
  kTempDocument = 9,      // XML_a_charger
};

// Reads the elements of `sample` in order (sorted first, in the
// single-analyser mode) as the analyser writes them:
//   <Patient>   PID, FamilyName, FirstName, BirthDate;
//   <Sample>    SampleID;
//   <Test>      Program, PanelClass;
//   <Analysis>  AnalysisResult of the AnalysisName Auto, ABO, Rh, Kell, Pheno;
//   <Panel>     PanelLot (looked up with `look_up` for the test's program),
//               PanelExpirationDate, Date;
//   <Result>    with Hole and URClassName: one TempGrid row, with URValue.
// Updates `data` as above and rebuilds TempGrid: every cell cleared, 15
// columns, row count 2, result rows from 1 in element order (the row count
// grows to the last row + 1).
//
// Fails with a conversion error naming the element's 1-based line when a
// class name's cell number, a reaction value, or the result column of a
// matching code-table row is not an integer; fails with kCorrupt naming both
// lines when a panel cell gets two different grades in one test (same panel
// document, result column and cell number; the same grade twice is fine).
// The values and rows read before the error stay in `data` and TempGrid. The
// sample should have passed CheckResultSample (analysis/result_file_check.h)
// first.
Status ParseResultSample(const ResultSample& sample, const TestProgramLookup& look_up,
                         ResultFileData& data, StringGrid& TempGrid);

// The sample identifier becomes part of the names of images, workbooks,
// consolidation and upload files: refuses a value that cannot be one (empty,
// folder separators, "..", drive prefixes, characters a Windows file name
// cannot hold). Call before any output of the analysis.
Status CheckSampleId(std::string_view OID);

}  // namespace dorvesta

#endif  // DORVESTA_ANALYSIS_RESULT_PARSER_H_
