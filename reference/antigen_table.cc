#include "reference/antigen_table.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "panel/panel_layout.h"
#include "platform/crypto/ag_cipher.h"
#include "platform/files/text_file.h"
#include "platform/text/codepage.h"
#include "platform/text/text_cursor.h"

namespace dorvesta {
namespace {

constexpr char kSeparator = '|';

// Names the password by its setting, never by its value.
constexpr std::string_view kPasswordSetting =
    "the password of setting \"AgPassword\" of section \"Main\"";

std::string LinePlace(int index) { return "line " + std::to_string(index + 1); }

// A table row and the file line it comes from.
std::string RowPlace(int row) {
  return "row " + std::to_string(row) + " (line " + std::to_string(row + 1) + ")";
}

// The code point at the start of `text`, and its length in bytes; length 0
// for a byte that starts no well-formed UTF-8 sequence.
struct CodePoint {
  char32_t value = 0;
  std::size_t length = 0;
};

CodePoint FirstCodePoint(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t value = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07;
  } else {
    return {};
  }
  if (text.size() < length) return {};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {};
    value = (value << 6) | (byte(i) & 0x3F);
  }
  return {value, length};
}

// Characters a record may hold: the scripts and signs of the laboratory's
// texts (every letter below U+0800: Latin, Greek, Cyrillic...; punctuation,
// currency, letter-like signs, arrows and mathematical operators), without
// control characters. Garbage from a wrong key or a damaged line is mostly
// made of other characters (CJK ideographs from UTF-16, U+FFFD from broken
// UTF-8), so this rule sees it with near certainty.
bool IsRecordCharacter(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
  return c < 0x0800 || (c >= 0x2000 && c < 0x2300);
}

// Whether `text` has fewer than two characters (code points).
bool ShorterThanTwoCharacters(std::string_view text) {
  // One character takes at most four bytes.
  return text.size() < 2 || (text.size() <= 4 && Utf8Length(text) < 2);
}

// The writer's variant, decided from one line: the first variant under which
// it gives a record. nullopt when the line gives no text in any variant (it
// decides nothing); an error when it gives text but never a record.
Result<std::optional<CipherVariant>> DecideVariant(const std::string& line, int index,
                                                   std::string_view password) {
  bool gave_text = false;
  for (const CipherVariant variant : kCipherVariants) {
    Result<std::string> text = DecryptLine(line, password, variant);
    if (!text.ok()) return text.status().Prefixed(LinePlace(index));
    if (IsAntigenRecord(*text)) return std::optional<CipherVariant>(variant);
    gave_text = gave_text || !text->empty();
  }
  if (!gave_text) return std::optional<CipherVariant>();
  return CorruptError(LinePlace(index) + " gives no record of the antigen table with " +
                      std::string(kPasswordSetting) +
                      " (a wrong password, or a file that is not an antigen table)");
}

}  // namespace

void SplitRecord(std::string_view record, int row, StringGrid& table) {
  TextCursor cursor(record);
  int col = 0;
  const auto set_cell = [&](std::string_view text) {
    if (table.Contains(col, row)) table.SetText(col, row, std::string(text));
  };
  while (true) {
    // A separator where a field should begin: an empty field is skipped.
    if (cursor.Expect(kSeparator)) ++col;
    const std::optional<std::string_view> field = cursor.TakeField(kSeparator);
    if (!field) {
      // Text after the last separator is not a field; the cell of a field
      // that never came is emptied, and the record ends here (a remainder of
      // two characters or more without a separator would never shrink).
      set_cell("");
      return;
    }
    set_cell(*field);
    ++col;
    // Nothing more can be stored once past the last column.
    if (ShorterThanTwoCharacters(cursor.rest()) || col >= table.ColCount()) return;
  }
}

bool IsAntigenRecord(std::string_view text) {
  for (std::string_view rest = text; !rest.empty();) {
    const CodePoint c = FirstCodePoint(rest);
    if (c.length == 0 || !IsRecordCharacter(c.value)) return false;
    rest.remove_prefix(c.length);
  }
  const std::size_t last_separator = text.rfind(kSeparator);
  // Every field is followed by "|"; a remainder of one character is
  // tolerated (the split drops it), a longer one means the line does not end
  // where its record ends.
  return last_separator != std::string_view::npos &&
         ShorterThanTwoCharacters(text.substr(last_separator + 1));
}

Status CheckAntigenRows(const StringGrid& table) {
  std::vector<std::string> problems;
  std::map<std::string_view, std::vector<int>> rows_of_name;
  for (const std::string_view name : panel::kAntigenNames) rows_of_name[name];
  for (int row = kFirstAntigenRow; row <= kLastAntigenRow; ++row) {
    const std::string name = table.Text(kAntigenNameCol, row);
    const auto known = rows_of_name.find(name);
    if (known != rows_of_name.end()) {
      known->second.push_back(row);
    } else if (name.empty()) {
      problems.push_back(RowPlace(row) + " names no antigen");
    } else {
      problems.push_back(RowPlace(row) + " names \"" + ShowValue(name) +
                         "\", which is not an antigen of the list");
    }
  }
  std::vector<std::string> missing;
  for (const std::string_view name : panel::kAntigenNames) {
    const std::vector<int>& rows = rows_of_name[name];
    if (rows.empty()) missing.emplace_back(name);
    if (rows.size() > 1) {
      std::string where = std::string(name) + " stands in more than one row:";
      for (const int row : rows) where += " " + RowPlace(row);
      problems.push_back(where);
    }
  }
  if (!missing.empty()) problems.insert(problems.begin(), "missing " + JoinFields(missing, ", "));
  if (problems.empty()) return Status::Ok();
  return CorruptError("the table must name each of the " +
                      std::to_string(panel::kAntigenNames.size()) +
                      " antigens once in column 1 of rows 2 to 29: " + JoinFields(problems, "; "));
}

Result<StringGrid> DecryptAntigenTable(const TextList& lines, std::string_view password) {
  std::optional<CipherVariant> variant;
  for (int i = 0; i < lines.Count() && !variant; ++i) {
    if (lines.Line(i).empty()) continue;
    DV_ASSIGN_OR_RETURN(variant, DecideVariant(lines.Line(i), i, password));
  }
  if (!variant) {
    return CorruptError("the file holds no record (it is empty, or all its records are empty)");
  }

  StringGrid table(kAntigenTableCols, kAntigenTableRows);
  // Every line is a record: an empty one would leave its row empty, and a
  // row read as another antigen's would give that antigen's reference data.
  std::vector<std::string> empty_lines;
  for (int i = 0; i < lines.Count(); ++i) {
    Result<std::string> text = DecryptLine(lines.Line(i), password, *variant);
    if (!text.ok()) return text.status().Prefixed(LinePlace(i));
    if (text->empty()) {
      empty_lines.push_back(std::to_string(i + 1));
      continue;
    }
    if (!IsAntigenRecord(*text)) {
      return CorruptError(LinePlace(i) +
                          " gives no record of the antigen table (a damaged or truncated line)");
    }
    if (i < kAntigenTableRows) SplitRecord(*text, i, table);
  }
  if (!empty_lines.empty()) {
    const bool one = empty_lines.size() == 1;
    return CorruptError((one ? "line " : "lines ") + JoinFields(empty_lines, ", ") +
                        (one ? " holds" : " hold") +
                        " no record (an empty line, or a record without fields)");
  }
  DV_RETURN_IF_ERROR(CheckAntigenRows(table));
  return table;
}

Result<StringGrid> LoadAntigenTable(FileSystem& fs, std::string_view path,
                                    std::string_view password) {
  // The file system's own messages name the file.
  DV_ASSIGN_OR_RETURN(const TextList lines, LoadTextList(fs, path));
  Result<StringGrid> table = DecryptAntigenTable(lines, password);
  if (!table.ok()) {
    return table.status().Prefixed("antigen table \"" + std::string(path) + "\"");
  }
  return table;
}

}  // namespace dorvesta
