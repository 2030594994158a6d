// The markers of the analyser result file as the parser reads it: each is
// sought as a substring of a line, and the value after it is cut up to the
// next double quote. Shared by the parser and the check of result files; the
// sorter's markers are in analysis/result_sorter.h. The format is described
// in doc/formats/result-file.md.
#ifndef DORVESTA_ANALYSIS_RESULT_FILE_FORMAT_H_
#define DORVESTA_ANALYSIS_RESULT_FILE_FORMAT_H_

#include <cstddef>
#include <string_view>

namespace dorvesta::result_file {

// In the order in which the parser tests each line.
inline constexpr std::string_view kPatientId = "Patient PID=\"";
inline constexpr std::string_view kAutoTest = "Analysis AnalysisName=\"Auto\"";
inline constexpr std::string_view kAbo = "Analysis AnalysisName=\"ABO\"";
inline constexpr std::string_view kRh = "Analysis AnalysisName=\"Rh\"";
inline constexpr std::string_view kKell = "Analysis AnalysisName=\"Kell\"";
inline constexpr std::string_view kPheno = "Analysis AnalysisName=\"Pheno\"";
inline constexpr std::string_view kFamilyName = "FamilyName=\"";
inline constexpr std::string_view kFirstName = "FirstName=\"";
inline constexpr std::string_view kBirthDate = "BirthDate=\"";
inline constexpr std::string_view kSampleId = "SampleID=\"";
inline constexpr std::string_view kTestProgram = "Test Program=\"";
inline constexpr std::string_view kPanelClass = "PanelClass=\"";
inline constexpr std::string_view kPanelLot = "PanelLot=\"";
// On the lot line.
inline constexpr std::string_view kExpiry = "PanelExpirationDate=\"";
inline constexpr std::string_view kResultDate = " Date=\"";
// A result line holds both of these, and the reaction value.
inline constexpr std::string_view kResultHole = "Result Hole=\"";
inline constexpr std::string_view kClassName = "URClassName=\"";
inline constexpr std::string_view kValue = "URValue=\"";

// The grouping results are cut after this word, whose line carries no test
// of its own: the word, "=" and the opening quote make the skip of 16.
inline constexpr std::string_view kAnalysisResult = "AnalysisResult";
inline constexpr std::size_t kAnalysisResultSkip = 16;
// The control-test line: its marker (28 characters), one blank, the word
// "AnalysisResult", "=" and the opening quote.
inline constexpr std::size_t kAutoTestSkip = 45;
inline constexpr std::string_view kAutoTestValueStart = " AnalysisResult=\"";

// Reading stops before the first line after the first that holds this.
inline constexpr std::string_view kSampleEnd = "</Sample>";
// Class names of the screening cells, which carry their number at the end
// ("0.8%Surgiscreen-3") and take no blank.
inline constexpr std::string_view kScreenClass = "0.8%Surg";

}  // namespace dorvesta::result_file

#endif  // DORVESTA_ANALYSIS_RESULT_FILE_FORMAT_H_
