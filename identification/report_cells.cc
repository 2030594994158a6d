#include "identification/report_cells.h"

#include "platform/base/numbers.h"
#include "platform/text/text_cursor.h"

namespace dorvesta::report {
namespace {

constexpr std::size_t kFixedFields = 7 + kAntigens;  // run .. special, then the typings

// Turns separators inside a value into spaces, as a stray tab would shift every later field. The
// change is lasting: the value reads back with the space.
std::string Field(std::string_view value) {
  std::string field(value);
  for (char& ch : field) {
    if (ch == '\t' || ch == '\r' || ch == '\n') ch = ' ';
  }
  return field;
}

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  TextCursor cursor(text);
  while (const std::optional<std::string_view> line = cursor.NextLine()) lines.push_back(*line);
  return lines;
}

bool HasHeading(const std::vector<Reaction>& reactions, std::string_view heading) {
  for (const Reaction& reaction : reactions) {
    if (reaction.heading == heading) return true;
  }
  return false;
}

}  // namespace

std::string WriteEvidenceFile(const std::vector<EvidencePanel>& panels) {
  std::string text = std::string(kEvidenceFileFormat) + "\r\n";
  for (const EvidencePanel& panel : panels) {
    // A panel without cells writes no line and so is missing when the file is read back.
    for (const Occurrence& cell : panel.cells) {
      std::string line = Field(panel.run) + "\t" + Field(panel.lot) + "\t" + Field(panel.type) +
                         "\t" + std::to_string(cell.cell) + "\t" + Field(cell.donor) + "\t" +
                         Field(cell.rh) + "\t" + Field(cell.special);
      for (const std::string& typing : cell.typing) line += "\t" + Field(typing);
      for (const Reaction& reaction : cell.reactions) {
        line += "\t" + Field(reaction.heading) + "=" + Field(reaction.grade);
      }
      text += line + "\r\n";
    }
  }
  return text;
}

std::vector<EvidencePanel> ReadEvidenceFile(std::string_view text) {
  std::vector<EvidencePanel> panels;
  const std::vector<std::string_view> lines = Lines(text);
  if (lines.empty() || lines.front() != kEvidenceFileFormat) return panels;
  for (std::size_t n = 1; n < lines.size(); ++n) {
    const std::vector<std::string_view> fields = SplitFields(lines[n], '\t');
    if (fields.size() < kFixedFields) continue;
    const Result<int> number = StrToInt(fields[3]);
    if (!number.ok()) continue;
    Occurrence cell;
    cell.cell = *number;
    cell.donor = fields[4];
    cell.rh = fields[5];
    cell.special = fields[6];
    for (int i = 0; i < kAntigens; ++i) cell.typing[i] = fields[7 + i];
    for (std::size_t i = kFixedFields; i < fields.size(); ++i) {
      // A heading may hold "=", a grade never does.
      const std::size_t equals = fields[i].rfind('=');
      if (equals == std::string_view::npos) continue;
      std::string heading(fields[i].substr(0, equals));
      // A file written before headings were made distinct may repeat one.
      for (int n = 2; HasHeading(cell.reactions, heading); ++n) {
        heading = std::string(fields[i].substr(0, equals)) + " (" + std::to_string(n) + ")";
      }
      cell.reactions.push_back({std::move(heading), std::string(fields[i].substr(equals + 1))});
    }
    if (panels.empty() || panels.back().run != fields[0] || panels.back().lot != fields[1]) {
      panels.push_back(
          {std::string(fields[0]), std::string(fields[1]), std::string(fields[2]), {}});
    }
    panels.back().cells.push_back(std::move(cell));
  }
  return panels;
}

bool IsWholeEvidenceFile(std::string_view text) {
  if (!text.ends_with('\n')) return false;
  const std::vector<std::string_view> lines = Lines(text);
  if (lines.empty() || lines.front() != kEvidenceFileFormat) return false;
  for (std::size_t n = 1; n < lines.size(); ++n) {
    const std::vector<std::string_view> fields = SplitFields(lines[n], '\t');
    if (fields.size() < kFixedFields || !StrToInt(fields[3]).ok()) return false;
  }
  return true;
}

// Drops the carried panels of `run` before adding the current ones, so repeating a run replaces
// its evidence instead of counting it twice: carried R1 and R2 with a new R2 give R1, then the new
// R2.
std::vector<EvidencePanel> CarryOver(std::vector<EvidencePanel> carried, std::string_view run,
                                     std::vector<EvidencePanel> current) {
  std::vector<EvidencePanel> panels;
  for (EvidencePanel& panel : carried) {
    if (panel.run != run) panels.push_back(std::move(panel));
  }
  for (EvidencePanel& panel : current) panels.push_back(std::move(panel));
  return panels;
}

}  // namespace dorvesta::report
