#include "analysis/result_file_check.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "analysis/result_file_format.h"
#include "platform/text/codepage.h"
#include "platform/text/text_cursor.h"

namespace dorvesta {
namespace {

using result_file::kAbo;
using result_file::kAnalysisResult;
using result_file::kAnalysisResultSkip;
using result_file::kAutoTest;
using result_file::kAutoTestSkip;
using result_file::kAutoTestValueStart;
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
using result_file::kTestProgram;
using result_file::kValue;

// Markers whose value starts right after them.
constexpr std::array<std::string_view, 8> kPlainMarkers = {kPatientId,  kFamilyName, kFirstName,
                                                           kBirthDate,  kSampleId,   kTestProgram,
                                                           kPanelClass, kPanelLot};
constexpr std::array<std::string_view, 4> kGroupingMarkers = {kAbo, kRh, kKell, kPheno};

std::string LinePlace(int index) { return "line " + std::to_string(index + 1); }

// The value of the control-test line and of the grouping lines starts where
// these texts end: the distances the parser cuts at.
static_assert(kAutoTestSkip == kAutoTest.size() + kAutoTestValueStart.size());
static_assert(kAnalysisResultSkip == kAutoTestValueStart.size() - 1);

bool IsNameCharacter(char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
         ch == '_' || ch == ':' || ch == '-' || ch == '.';
}

// The name of the element that a line opens ("<VisionExport ..." gives
// "VisionExport"); empty for a declaration, a comment, a closing tag or text.
std::string_view OpenedElement(std::string_view line) {
  TextCursor cursor(TrimBlanks(line));
  if (!cursor.Expect("<")) return {};
  const std::string_view name = cursor.TakeWhile(IsNameCharacter);
  if (name.empty() || name.front() == '-' || name.front() == '.') return {};
  return name;
}

// Characters shown before a control character in a message.
constexpr std::size_t kContextCharacters = 20;

// The byte offset of character `character` (0-based) of a UTF-8 text; its
// size when the text is shorter.
std::size_t ByteOffset(std::string_view text, std::size_t character) {
  std::size_t offset = 0;
  for (std::size_t seen = 0; offset < text.size(); ++offset) {
    if ((static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) continue;
    if (seen++ == character) return offset;
  }
  return text.size();
}

ResultFileCheck Incomplete(std::string message) {
  return {ResultFileCheck::Kind::kIncomplete, CorruptError(std::move(message))};
}

ResultFileCheck Unsound(Status problem) {
  return {ResultFileCheck::Kind::kUnsound, std::move(problem)};
}

std::optional<ResultFileCheck> CheckComplete(const TextList& lines) {
  int first = 0;
  std::string_view root;
  for (; first < lines.Count() && root.empty(); ++first) root = OpenedElement(lines.Line(first));
  if (root.empty()) return Incomplete("the file holds no element yet");
  --first;
  int last = lines.Count() - 1;
  while (TrimBlanks(lines.Line(last)).empty()) --last;  // stops at `first` at the latest
  const std::string_view end = TrimBlanks(lines.Line(last));
  const std::string closing = "</" + std::string(root) + ">";
  if (end.ends_with(closing) || (last == first && end.ends_with("/>"))) return std::nullopt;
  return Incomplete("the file ends before its element <" + std::string(root) +
                    "> is closed: its last line (" + LinePlace(last) + ") is \"" + ShowValue(end) +
                    "\", not " + closing);
}

// The value the parser cuts from the cursor up to the next double quote:
// the quote must be on the line, and the value not too long.
Status CheckValue(const TextCursor& value_start, std::string_view marker, int index) {
  const std::optional<std::string_view> value = value_start.UpTo("\"");
  if (!value) {
    return CorruptError(LinePlace(index) + ": the value after " + std::string(marker) +
                        " has no closing quote on its line (\"" + ShowValue(value_start.rest()) +
                        "\")");
  }
  if (Utf8Length(*value) > kMaxResultValueCharacters) {
    return CorruptError(LinePlace(index) + ": the value after " + std::string(marker) +
                        " is longer than " + std::to_string(kMaxResultValueCharacters) +
                        " characters (\"" + ShowValue(*value) + "\")");
  }
  return Status::Ok();
}

// The value after `marker`; the marker must be on the line.
Status CheckMarkedValue(std::string_view line, std::string_view marker, int index,
                        std::string_view what) {
  TextCursor cursor(line);
  if (!cursor.SkipPast(marker)) {
    return CorruptError(LinePlace(index) + ": " + std::string(what) + " has no " +
                        std::string(marker));
  }
  return CheckValue(cursor, marker, index);
}

Status CheckLine(std::string_view line, int index) {
  if (const std::size_t at = FirstControlCharacter(line); at != std::string_view::npos) {
    // Shown from a little before the character, so that it is in view.
    const std::size_t from =
        ByteOffset(line, at > kContextCharacters ? at - kContextCharacters : 0);
    const std::size_t offset = ByteOffset(line, at);
    const std::size_t length = ByteOffset(line, at + 1) - offset;
    return CorruptError(LinePlace(index) + ", character " + std::to_string(at + 1) +
                        ": the control character \"" + ShowValue(line.substr(offset, length)) +
                        "\" (\"" + (from > 0 ? "..." : "") + ShowValue(line.substr(from)) + "\")");
  }
  const auto holds = [&](std::string_view marker) {
    return line.find(marker) != std::string_view::npos;
  };
  for (const std::string_view marker : kPlainMarkers) {
    TextCursor cursor(line);
    if (cursor.SkipPast(marker)) DV_RETURN_IF_ERROR(CheckValue(cursor, marker, index));
  }
  if (TextCursor cursor(line); cursor.SkipPast(kAutoTest)) {
    // The value is cut at a fixed distance from the marker.
    if (!cursor.Expect(kAutoTestValueStart)) {
      return CorruptError(LinePlace(index) + ": the control-test line does not go on with " +
                          std::string(kAutoTestValueStart) + " after " + std::string(kAutoTest));
    }
    DV_RETURN_IF_ERROR(CheckValue(cursor, kAutoTestValueStart.substr(1), index));
  }
  for (const std::string_view marker : kGroupingMarkers) {
    if (!holds(marker)) continue;
    // The value is cut after the first "AnalysisResult", with its "=" and
    // opening quote.
    const std::string_view value_start = kAutoTestValueStart.substr(1);
    TextCursor cursor(line);
    if (!cursor.SkipTo(kAnalysisResult) || !cursor.Expect(value_start)) {
      return CorruptError(LinePlace(index) + ": the grouping line " + std::string(marker) +
                          " has no " + std::string(value_start));
    }
    DV_RETURN_IF_ERROR(CheckValue(cursor, value_start, index));
  }
  if (holds(kPanelLot)) {
    DV_RETURN_IF_ERROR(CheckMarkedValue(line, kExpiry, index, "the lot line"));
    DV_RETURN_IF_ERROR(CheckMarkedValue(line, kResultDate, index, "the lot line"));
  }
  if (holds(kResultHole) && holds(kClassName)) {
    for (const std::string_view marker : {kResultHole, kClassName, kValue}) {
      DV_RETURN_IF_ERROR(CheckMarkedValue(line, marker, index, "the result line"));
    }
  }
  return Status::Ok();
}

}  // namespace

ResultFileCheck CheckResultFile(const TextList& Memo1) {
  if (std::optional<ResultFileCheck> incomplete = CheckComplete(Memo1)) return *incomplete;
  // The part the parser reads: line 0, then every line up to the first that
  // holds the end of the sample.
  bool patient = false;
  bool sample = false;
  for (int index = 0; index < Memo1.Count(); ++index) {
    const std::string& line = Memo1.Line(index);
    if (index > 0 && line.find(kSampleEnd) != std::string::npos) break;
    const Status status = CheckLine(line, index);
    if (!status.ok()) return Unsound(status);
    patient = patient || line.find(kPatientId) != std::string::npos;
    sample = sample || line.find(kSampleId) != std::string::npos;
  }
  if (!patient) {
    return Unsound(CorruptError("the first sample of the file has no patient line (" +
                                std::string(kPatientId) + ")"));
  }
  if (!sample) {
    return Unsound(CorruptError("the first sample of the file has no sample line (" +
                                std::string(kSampleId) + ")"));
  }
  return {};
}

}  // namespace dorvesta
