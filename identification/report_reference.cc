/*
 * Picks the reference texts for each antigen out of a string grid and files them by antigen
 * number, ready for lookup. A separate reader turns percentage text into a number.
 */
#include "identification/report_reference.h"

#include <charconv>
#include <set>

#include "reference/antigen_table.h"

namespace dorvesta::report {
namespace {

constexpr std::array<int, 6> kTextColumns = {8, 9, 10, 11, 12, kRemarkCol};
constexpr std::array<int, 3> kCompatibleColumns = {kCompatibleCaucasianCol, kCompatibleBlackCol,
                                                   kCompatibleAsianCol};

// Strips spaces and tabs only. The result points into the caller's text.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

ReferenceTable ReadReference(const StringGrid& table) {
  std::vector<std::string> headings;
  std::set<std::string> taken;
  for (const int col : kTextColumns) {
    std::string heading = table.Text(col, kAntigenHeadingRow);
    // Headings serve as JSON keys in the report, so an empty or repeated one is replaced: a blank
    // in column 9 becomes "column 9".
    if (heading.empty() || taken.contains(heading)) heading = "column " + std::to_string(col);
    taken.insert(heading);
    headings.push_back(std::move(heading));
  }
  ReferenceTable reference;
  for (int antigen = 0; antigen < kAntigens; ++antigen) {
    for (int row = kFirstAntigenRow; row <= kLastAntigenRow; ++row) {
      // The name must match exactly, and the first matching row wins. Without a match the
      // antigen's slot stays unfilled.
      if (table.Text(kAntigenNameCol, row) != AntigenName(antigen)) continue;
      AntigenReference entry;
      for (std::size_t i = 0; i < kTextColumns.size(); ++i) {
        entry.texts.emplace_back(headings[i], table.Text(kTextColumns[i], row));
      }
      for (std::size_t i = 0; i < kCompatibleColumns.size(); ++i) {
        entry.compatible[i] = table.Text(kCompatibleColumns[i], row);
      }
      reference[antigen] = std::move(entry);
      break;
    }
  }
  return reference;
}

// "12,5 %" loses the sign and the space, becomes "12.5" and gives 12.5.
std::optional<double> ReadPercent(std::string_view text) {
  text = Trimmed(text);
  if (!text.empty() && text.back() == '%') text = Trimmed(text.substr(0, text.size() - 1));
  std::string number(text);
  for (char& ch : number) {
    if (ch == ',') ch = '.';
  }
  // from_chars would accept a leading minus, so signs are refused beforehand.
  if (number.empty() || number.front() == '+' || number.front() == '-') return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value,
                                            std::chars_format::fixed);
  // The whole text must be used up: "1,234.5" becomes "1.234.5", stops at the second point and
  // gives nothing.
  if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return value;
}

}  // namespace dorvesta::report
