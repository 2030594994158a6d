#include "analysis/result_file_check.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "analysis/result_file_format.h"
#include "platform/text/codepage.h"

namespace dorvesta {
namespace {

namespace rf = result_file;

// The attributes the parser reads, by element.
struct ReadAttributes {
  std::string_view element;
  std::array<std::string_view, 4> attributes;
};
constexpr std::array<ReadAttributes, 6> kReadAttributes = {{
    {rf::kPatient, {rf::kPatientId, rf::kFamilyName, rf::kFirstName, rf::kBirthDate}},
    {rf::kSample, {rf::kSampleId}},
    {rf::kTest, {rf::kTestProgram, rf::kPanelClass}},
    {rf::kAnalysis, {rf::kAnalysisName, rf::kAnalysisResult}},
    {rf::kPanel, {rf::kPanelLot, rf::kExpiry, rf::kResultDate}},
    {rf::kResult, {rf::kResultHole, rf::kClassName, rf::kValue}},
}};
constexpr std::array<std::string_view, 5> kAnalysisNames = {rf::kAutoTest, rf::kAbo, rf::kRh,
                                                            rf::kKell, rf::kPheno};

std::string Place(const ResultElement& element, std::string_view attribute) {
  return "line " + std::to_string(element.line) + ": the value of " + std::string(attribute) +
         " of <" + element.name + ">";
}

Status CheckValue(const ResultElement& element, std::string_view attribute) {
  const std::string* value = element.Attribute(attribute);
  if (value == nullptr) return Status::Ok();
  if (const std::size_t at = FirstControlCharacter(*value); at != std::string_view::npos) {
    return CorruptError(Place(element, attribute) + " holds a control character (\"" +
                        ShowValue(*value) + "\")");
  }
  if (Utf8Length(*value) > kMaxResultValueCharacters) {
    return CorruptError(Place(element, attribute) + " is longer than " +
                        std::to_string(kMaxResultValueCharacters) + " characters (\"" +
                        ShowValue(*value) + "\")");
  }
  return Status::Ok();
}

Status RequireAttribute(const ResultElement& element, std::string_view attribute) {
  if (element.Attribute(attribute) != nullptr) return Status::Ok();
  return CorruptError("line " + std::to_string(element.line) + ": <" + element.name + "> has no " +
                      std::string(attribute));
}

bool Has(const ResultElement& element, std::string_view attribute) {
  return element.Attribute(attribute) != nullptr;
}

Status CheckElement(const ResultElement& element) {
  for (const ReadAttributes& read : kReadAttributes) {
    if (element.name != read.element) continue;
    for (const std::string_view attribute : read.attributes) {
      if (!attribute.empty()) DV_RETURN_IF_ERROR(CheckValue(element, attribute));
    }
  }
  if (element.name == rf::kAnalysis) {
    const std::string* name = element.Attribute(rf::kAnalysisName);
    if (name != nullptr &&
        std::find(kAnalysisNames.begin(), kAnalysisNames.end(), *name) != kAnalysisNames.end()) {
      DV_RETURN_IF_ERROR(RequireAttribute(element, rf::kAnalysisResult));
    }
  }
  if (element.name == rf::kPanel && Has(element, rf::kPanelLot)) {
    DV_RETURN_IF_ERROR(RequireAttribute(element, rf::kExpiry));
    DV_RETURN_IF_ERROR(RequireAttribute(element, rf::kResultDate));
  }
  if (element.name == rf::kResult && Has(element, rf::kResultHole) &&
      Has(element, rf::kClassName)) {
    DV_RETURN_IF_ERROR(RequireAttribute(element, rf::kValue));
  }
  return Status::Ok();
}

}  // namespace

Status CheckResultSample(const ResultSample& sample) {
  bool patient = false;
  bool sample_id = false;
  for (const ResultElement& element : sample.elements) {
    DV_RETURN_IF_ERROR(CheckElement(element));
    patient = patient || (element.name == rf::kPatient && Has(element, rf::kPatientId));
    sample_id = sample_id || (element.name == rf::kSample && Has(element, rf::kSampleId));
  }
  const std::string which = "the sample of line " + std::to_string(sample.line);
  if (!patient) {
    return CorruptError(which + " has no patient (<" + std::string(rf::kPatient) + " " +
                        std::string(rf::kPatientId) + "=...> around it)");
  }
  if (!sample_id) return CorruptError(which + " has no " + std::string(rf::kSampleId));
  return Status::Ok();
}

}  // namespace dorvesta
