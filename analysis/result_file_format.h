// The element and attribute names of the analyser result file that the
// analysis reads, shared by the parser, the sorter and the check of result
// files. The format is described in doc/formats/result-file.md.
#ifndef DORVESTA_ANALYSIS_RESULT_FILE_FORMAT_H_
#define DORVESTA_ANALYSIS_RESULT_FILE_FORMAT_H_

#include <string_view>

namespace dorvesta::result_file {

// <Patient PID="..." FamilyName="..." FirstName="..." BirthDate="...">
inline constexpr std::string_view kPatient = "Patient";
inline constexpr std::string_view kPatientId = "PID";
inline constexpr std::string_view kFamilyName = "FamilyName";
inline constexpr std::string_view kFirstName = "FirstName";
inline constexpr std::string_view kBirthDate = "BirthDate";
// <Sample SampleID="...">
inline constexpr std::string_view kSample = "Sample";
inline constexpr std::string_view kSampleId = "SampleID";
// <Test Program="..." PanelClass="...">
inline constexpr std::string_view kTest = "Test";
inline constexpr std::string_view kTestProgram = "Program";
inline constexpr std::string_view kPanelClass = "PanelClass";
// <Analysis AnalysisName="ABO" AnalysisResult="O"/>: the control test
// ("Auto") and the grouping results.
inline constexpr std::string_view kAnalysis = "Analysis";
inline constexpr std::string_view kAnalysisName = "AnalysisName";
inline constexpr std::string_view kAnalysisResult = "AnalysisResult";
inline constexpr std::string_view kAutoTest = "Auto";
inline constexpr std::string_view kAbo = "ABO";
inline constexpr std::string_view kRh = "Rh";
inline constexpr std::string_view kKell = "Kell";
inline constexpr std::string_view kPheno = "Pheno";
// <Panel PanelLot="05512" PanelExpirationDate="20251031" Date="..."/>: the
// lot of the test's panel cells.
inline constexpr std::string_view kPanel = "Panel";
inline constexpr std::string_view kPanelLot = "PanelLot";
inline constexpr std::string_view kExpiry = "PanelExpirationDate";
inline constexpr std::string_view kResultDate = "Date";
// <Result Hole="1" URClassName="0.8%Surgiscreen-1" URValue="0"/>: one
// panel cell's reaction.
inline constexpr std::string_view kResult = "Result";
inline constexpr std::string_view kResultHole = "Hole";
inline constexpr std::string_view kClassName = "URClassName";
inline constexpr std::string_view kValue = "URValue";

// Class names of the screening cells, which carry their number at the end
// ("0.8%Surgiscreen-3") and take no blank.
inline constexpr std::string_view kScreenClass = "0.8%Surg";
// The test program of the antibody screen, which the sorter puts first.
inline constexpr std::string_view kScreenProgramStart = "08 AbScr";

}  // namespace dorvesta::result_file

#endif  // DORVESTA_ANALYSIS_RESULT_FILE_FORMAT_H_
