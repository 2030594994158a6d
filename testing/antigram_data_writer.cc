#include "testing/antigram_data_writer.h"

#include <cstdio>

#include "platform/text/codepage.h"
#include "platform/text/text_cursor.h"
#include "platform/text/text_list.h"

namespace dorvesta {
namespace {

// Bytes per line: a whole number of three-byte groups, so that each line is
// complete Base64 of its own.
constexpr std::size_t kFirstLineBytes = 36;
constexpr std::size_t kLineBytes = 57;
constexpr int kCellColumns = 5;

// Each group of up to three bytes becomes 24 bits, read out as four 6-bit alphabet indexes. A
// short last group is filled with zero bits: n bytes give n + 1 characters and the rest is "=", so
// the single byte 0x41 becomes "QQ==".
std::string Base64(std::string_view bytes) {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t group = 0;
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    for (std::size_t j = 0; j < 3; ++j) {
      group = (group << 8) | (j < n ? static_cast<std::uint8_t>(bytes[i + j]) : 0u);
    }
    for (std::size_t j = 0; j < 4; ++j) {
      out += j <= n ? kAlphabet[(group >> (18 - 6 * j)) & 0x3F] : '=';
    }
  }
  return out;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

Result<AntigramCellDescription> ParseCell(std::string_view value) {
  const std::vector<std::string_view> columns = SplitFields(value, '|');
  if (columns.size() != kCellColumns) {
    return InvalidError("a cell needs 5 columns separated by \"|\", not " +
                        std::to_string(columns.size()));
  }
  AntigramCellDescription cell;
  cell.lead = Trim(columns[0]);
  cell.rh = Trim(columns[1]);
  cell.donor = Trim(columns[2]);
  std::vector<std::string_view> values;
  for (const std::string_view token : SplitFields(Trim(columns[3]), ' ')) {
    if (!token.empty()) values.push_back(token);
  }
  if (values.size() != cell.antigens.size()) {
    return InvalidError("a cell needs 28 antigen values, not " + std::to_string(values.size()));
  }
  for (std::size_t i = 0; i < values.size(); ++i)
    cell.antigens[i] = values[i] == "-" ? "" : values[i];
  cell.special = Trim(columns[4]);
  return cell;
}

}  // namespace

Result<AntigramDescription> ParseAntigramDescription(std::string_view description) {
  AntigramDescription lot;
  const TextList lines = TextList::FromText(description);
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string_view line = Trim(lines.Line(i));
    if (line.empty() || line.starts_with('#')) continue;
    // Only the first colon separates, so an expiry such as 2025-10-31T23:59:59 keeps its own
    // colons.
    const std::size_t colon = line.find(':');
    const std::string where = "line " + std::to_string(i + 1);
    if (colon == std::string_view::npos) return InvalidError(where + ": no \"key:\"");
    const std::string_view key = Trim(line.substr(0, colon));
    const std::string value(Trim(line.substr(colon + 1)));
    if (key == "kit")
      lot.kit = value;
    else if (key == "expiry")
      lot.expiry = value;
    else if (key == "product")
      lot.product = value;
    else if (key == "count")
      lot.count = value;
    else if (key == "trailer")
      lot.trailer = value;
    else if (key == "next")
      lot.next = value;
    else if (key == "cell") {
      auto cell = ParseCell(value);
      if (!cell) return cell.status().Prefixed(where);
      lot.cells.push_back(std::move(*cell));
    } else {
      return InvalidError(where + ": unknown key \"" + std::string(key) + "\"");
    }
  }
  if (lot.kit.empty() || lot.expiry.empty() || lot.next.empty()) {
    return InvalidError("a description needs kit, expiry and next");
  }
  if (lot.trailer.size() != 2) return InvalidError("the trailer must be two characters");
  return lot;
}

std::string AntigramDecodedText(const AntigramDescription& lot) {
  std::string text = lot.kit + "," + lot.expiry + "," + lot.product + "," +
                     (lot.count.empty() ? std::to_string(lot.cells.size()) : lot.count) + ",";
  for (const AntigramCellDescription& cell : lot.cells) {
    // Without a leading field the record is one field shorter, 31 instead of 32. Empty antigen
    // values still write their comma, so the fields after them keep their places.
    if (!cell.lead.empty()) text += " " + cell.lead + ",";
    text += cell.rh + "," + cell.donor + ",";
    for (const std::string& value : cell.antigens) text += value + ",";
    text += cell.special + ",";
  }
  return text + lot.trailer + "," + lot.next;
}

std::string WriteAntigramData(const AntigramDescription& lot) {
  const std::string bytes = Utf8ToCp1252(AntigramDecodedText(lot));
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t n = at == 0 ? kFirstLineBytes : kLineBytes;
    lines.push_back(Base64(std::string_view(bytes).substr(at, n)));
    // On the last line this may step past the end, which ends the loop; substr() has already cut
    // that line to what is left.
    at += n;
  }
  // LEN is the number of Base64 characters in all lines without their line ends, whereas SUM adds
  // the bytes before encoding, as unsigned values: 0xE9 counts 233. The remainder by 10000 keeps
  // SUM to four digits, so 12345 is written as 2345.
  std::size_t length = 0;
  for (const std::string& line : lines) length += line.size();
  unsigned sum = 0;
  for (const char ch : bytes) sum += static_cast<std::uint8_t>(ch);
  char head[40];
  std::snprintf(head, sizeof head, "DAT;B64;LEN=%06zu;SUM=%04u;", length, sum % 10000);
  std::string out =
      Utf8ToCp1252("ANTIGRAM EXPORT;PRODUCT=" + lot.product + ";LOT=" + lot.kit) + "\r\n";
  out += head + (lines.empty() ? std::string() : lines[0]) + "\r\n";
  for (std::size_t i = 1; i < lines.size(); ++i) out += lines[i] + "\r\n";
  return out;
}

}  // namespace dorvesta
