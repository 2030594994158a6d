#include "panel/antigram_converter.h"

#include <array>
#include <cctype>

#include "panel/antigram_check.h"
#include "panel/panel_changes.h"
#include "panel/panel_document.h"
#include "panel/panel_layout.h"
#include "platform/files/output_names.h"
#include "platform/files/paths.h"
#include "platform/files/text_file.h"
#include "platform/text/codepage.h"
#include "platform/text/text_cursor.h"

namespace dorvesta {
namespace {

constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The gathering stops at the first line after which the end marker occurs
// beyond this position of the gathered text (its first two characters left
// out).
constexpr std::size_t kMinimumMarkerPosition = 10;
// Fields before the first cell record: kit identifier, expiry, two unused.
constexpr int kHeaderFields = 4;
// Text left shorter than this holds no further record.
constexpr std::size_t kShortestRest = 14;
// A piece of this length or less is not a cell record.
constexpr std::size_t kShortestRecord = 25;
constexpr std::size_t kExpiryLength = 10;
// A cell record ends with its special typing's closing quote and a comma.
constexpr std::string_view kRecordEnd = "\",";

struct MarkerRule {
  std::string_view from;
  std::string_view to;
};
// Applied one after another to "," + the first two characters.
constexpr std::array<MarkerRule, 10> kMarkerRules = {{{"3S", "SE"},
                                                      {"S4", "SE"},
                                                      {"RA", "RE"},
                                                      {"RB", "RE"},
                                                      {"RC", "RE"},
                                                      {"PS", "8S"},
                                                      {"VS", "8S"},
                                                      {"VP", "8P"},
                                                      {"VR", "8R"},
                                                      {"P0", "PS"}}};

struct KitRule {
  std::string_view start;
  std::string_view type;
  std::string_view subtype;
};
// Every row whose start matches sets both values; the last match wins, so
// "8SS" kits end as SURGISCREEN although "8S" matched first.
constexpr std::array<KitRule, 10> kKitRules = {{{"8RA", "OCD PANEL A", "0.8%"},
                                                {"8RB", "OCD PANEL B", "0.8%"},
                                                {"8RC", "OCD PANEL C", "0.8%"},
                                                {"RA", "OCD PANEL A", ""},
                                                {"RB", "OCD PANEL B", ""},
                                                {"RC", "OCD PANEL C", ""},
                                                {"8S", "OCD SELECTOGEN", ""},
                                                {"8SS", "OCD SURGISCREEN", ""},
                                                {"BVS", "OCD BIOVUESCREEN", ""},
                                                {"PO", "OCD POOLED SCREEN", ""}}};

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

char Upper(char ch) { return static_cast<char>(std::toupper(static_cast<unsigned char>(ch))); }

// Replaces every occurrence of `from`, found ignoring letter case, by `to`.
std::string ReplaceAllIgnoringCase(std::string_view text, std::string_view from,
                                   std::string_view to) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    bool match = text.size() - i >= from.size();
    for (std::size_t j = 0; match && j < from.size(); ++j)
      match = Upper(text[i + j]) == Upper(from[j]);
    if (match) {
      out += to;
      i += from.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

std::string EndMarker(std::string_view gathered) {
  std::string marker = "," + std::string(gathered.substr(0, 2));
  for (const MarkerRule& rule : kMarkerRules)
    marker = ReplaceAll(std::move(marker), rule.from, rule.to);
  return marker;
}

// The fields of a cell record piece: the text up to each comma, up to and
// including the record's closing `",`; the one character after it belongs
// to the next record.
std::vector<std::string_view> RecordFields(std::string_view piece) {
  std::vector<std::string_view> fields;
  TextCursor cursor(piece);
  while (const std::optional<std::string_view> field = cursor.TakeField(',')) {
    fields.push_back(*field);
    // The first field that ends with a quote is followed by the first `",`.
    if (field->ends_with('"')) break;
  }
  return fields;
}

// Rh phenotype, donor, the antigens, the special typing.
constexpr std::size_t kRecordFields = 2 + panel::kAntigenCount + 1;

Result<PanelCell> CellOfRecord(std::string_view record, int number) {
  std::vector<std::string_view> fields = RecordFields(record);
  const bool leading = record.starts_with(' ');
  const std::string place = "antigram data: cell record " + std::to_string(number);
  // A record with more or fewer fields than a cell has shifted antigen values
  // and must not reach a panel grid.
  if (fields.size() != kRecordFields + (leading ? 1 : 0)) {
    return CorruptError(place + " \"" + ShowValue(Cp1252ToUtf8(record)) + "\" has " +
                        std::to_string(fields.size()) + " fields; a cell has " +
                        std::to_string(kRecordFields) +
                        " (Rh phenotype, donor, 28 antigens, special typing), one more when the "
                        "record begins with a blank");
  }
  if (leading) fields.erase(fields.begin());
  PanelCell cell;
  cell.index = number;
  cell.rh = Cp1252ToUtf8(fields[0]);
  cell.donor = Cp1252ToUtf8(fields[1]);
  for (int a = 0; a < panel::kAntigenCount; ++a) {
    const std::string value = Cp1252ToUtf8(fields[2 + a]);
    if (!IsAntigenTyping(value)) {
      return CorruptError(place + " (donor " + ShowValue(cell.donor) + "): the value \"" +
                          ShowValue(value) + "\" of antigen " +
                          std::string(panel::kAntigenNames[a]) +
                          " is no typing (+, 0, w, +w, +s, nt or empty)");
    }
    cell.items.push_back(PanelItem::Antigen(std::string(panel::kAntigenNames[a]), value));
  }
  // The special typing is a quoted text, "" when there is none.
  const std::string_view special = fields.back();
  if (special.size() < 2 || !special.starts_with('"') || !special.ends_with('"')) {
    return CorruptError(place + " (donor " + ShowValue(cell.donor) +
                        "): the special typing field \"" + ShowValue(Cp1252ToUtf8(special)) +
                        "\" is not a quoted text");
  }
  if (special.size() > 2) {
    cell.items.push_back(PanelItem::Special(Cp1252ToUtf8(special.substr(1, special.size() - 2))));
  }
  return cell;
}

// What of a cell the panel grid and the exclusion rely on: its number and
// its antigen values, in order, and whether it has a special typing. The
// donor, the Rh phenotype and the special typing text are shown as read.
PanelCell Antigram(PanelCell cell) {
  cell.donor.clear();
  cell.rh.clear();
  for (PanelItem& item : cell.items) {
    if (item.kind == PanelItem::Kind::kSpecial) item.value.clear();
  }
  return cell;
}

// The document holds values unescaped. A donor with a blank, or a quote in
// the Rh phenotype or the special typing, is only read back shorter, as the
// loader has always shown it. A value that reads back differently in the
// antigram itself (one holding "/>) would shift or lose antigen values: such
// data is refused rather than turned into a document that says something
// else than the antigram.
Status CheckReadsBack(std::string_view text, const PanelDocument& expected) {
  PanelDocumentReader reader(text);
  auto header = reader.ReadHeader();
  if (!header.ok() || *header != expected.header) {
    return CorruptError(
        "antigram data: the kit or expiry holds a value that a panel document cannot carry");
  }
  for (std::size_t i = 0; i < expected.cells.size(); ++i) {
    const PanelCell& want = expected.cells[i];
    auto cell = reader.NextCell();
    if (!cell.ok() || !cell->has_value() || Antigram(**cell) != Antigram(want)) {
      return CorruptError("antigram data: cell record " + std::to_string(i + 1) + " (donor " +
                          want.donor + ") holds a value that a panel document cannot carry");
    }
  }
  return Status::Ok();
}

// The records of the panel's part, each with its closing "," and one more
// character. In sound data the part is nothing but records: a piece too
// short to be a record, or text left after the last record, means a record
// whose fields or closing quote were damaged, and refuses the data (the
// cutting alone would drop it, and with it a cell).
Result<std::vector<std::string>> CutRecords(std::string_view panel_part) {
  TextCursor header(panel_part);
  for (int i = 0; i < kHeaderFields; ++i) {
    if (!header.TakeField(',')) break;
  }
  // The special typing "@, HLA+" holds a comma that would end its field.
  // Rewriting once is the same as rewriting before each cut: the rewritten
  // text holds neither form any more, and cutting cannot make one.
  std::string rewritten = ReplaceAllIgnoringCase(header.rest(), "@, HLA+", "@ & HLA+");
  rewritten = ReplaceAllIgnoringCase(rewritten, "HLA+ @", "HLA+ & @");
  std::vector<std::string> records;
  const auto not_a_record = [&](std::string_view text) {
    return CorruptError("antigram data: the text \"" + ShowValue(Cp1252ToUtf8(text)) +
                        "\" after cell record " + std::to_string(records.size()) +
                        " is no cell record (a record has 31 or 32 fields and ends with \"\",)");
  };
  TextCursor cursor(rewritten);
  while (cursor.rest().size() >= kShortestRest) {
    const std::optional<std::string_view> body = cursor.UpTo(kRecordEnd);
    if (!body) break;
    // The piece keeps one character after the record's end.
    const std::string_view piece = cursor.Peek(body->size() + kRecordEnd.size() + 1);
    if (piece.size() <= kShortestRecord) return not_a_record(piece);
    records.emplace_back(piece);
    cursor.Skip(body->size() + kRecordEnd.size());
  }
  if (!cursor.AtEnd()) return not_a_record(cursor.rest());
  if (records.empty()) return CorruptError("antigram data: the panel's part holds no cell record");
  return records;
}

}  // namespace

std::string IntToBin6(int n) {
  std::string bits;
  for (unsigned value = n > 0 ? static_cast<unsigned>(n) : 0u; value != 0; value >>= 1) {
    bits.insert(bits.begin(), (value & 1u) != 0 ? '1' : '0');
  }
  if (bits.size() < 6) bits.insert(0, 6 - bits.size(), '0');
  return bits;
}

std::string Decodetobin(std::string_view s) {
  std::string bits;
  bits.reserve(6 * s.size());
  for (const char ch : s) {
    const std::size_t place = kBase64Alphabet.find(ch);
    bits += IntToBin6(place == std::string_view::npos ? 0 : static_cast<int>(place));
  }
  return bits;
}

std::uint32_t BinToInt(std::string_view s) {
  std::uint32_t value = 0;
  for (const char ch : s) value = (value << 1) | (ch == '1' ? 1u : 0u);
  return value;
}

void codefrombin(std::string_view bits, std::string& text) {
  for (std::size_t offset = 0; offset == 0 || offset + 4 <= bits.size(); offset += 8) {
    const std::uint32_t code = BinToInt(bits.substr(std::min(offset, bits.size()), 8));
    if (code != 0) text += static_cast<char>(code);
  }
}

TextList PrepareAntigramLines(const TextList& file_lines) {
  TextList lines = file_lines;
  if (lines.Count() == 0) return lines;
  lines.Delete(0);
  if (lines.Count() == 0) return lines;
  // Characters, not bytes: the line is UTF-8 here.
  TextCursor second(lines.Line(0));
  second.SkipCharacters(kSecondLineHead);
  lines.Set(0, std::string(second.rest()));
  return lines;
}

Result<AntigramConversion> ConvertAntigram(const TextList& Memo5) {
  DV_RETURN_IF_ERROR(CheckAntigramLines(Memo5));
  // Work on the 8-bit bytes, so that every position counts one character.
  std::string gathered;
  std::size_t q = 0;  // 1-based position of the end marker, first two characters left out
  for (const std::string& line : Memo5.lines()) {
    codefrombin(Decodetobin(Utf8ToCp1252(line)), gathered);
    const std::string marker = EndMarker(gathered);
    const std::size_t at = gathered.size() > 2 ? gathered.find(marker, 2) : std::string::npos;
    q = at == std::string::npos ? 0 : at - 2 + 1;
    if (q > kMinimumMarkerPosition) break;
  }
  if (q <= kMinimumMarkerPosition) {
    // Without the end marker the panel's part has no known end; a document
    // made of all the data might carry the next lot's cells.
    return CorruptError("antigram data: the end marker \"" + Cp1252ToUtf8(EndMarker(gathered)) +
                        "\" of the panel's part was not found beyond its first 12 characters");
  }
  // The two characters before the marker are dropped with it.
  const std::string panel_part = gathered.substr(0, q - 1);
  TextCursor part(panel_part);
  const std::string_view first_line = part.TakeLineText();
  if (!part.AtEnd()) {
    return CorruptError("antigram data: the panel's part holds a line break at character " +
                        std::to_string(first_line.size() + 1));
  }

  AntigramConversion out;
  out.memo4 = Cp1252ToUtf8(gathered);
  out.memo7 = Cp1252ToUtf8(panel_part);
  // Without a comma the kit is empty, and the expiry is read from the start.
  TextCursor fields(panel_part);
  const std::string_view kit = fields.TakeField(',').value_or(std::string_view());
  out.kit = Cp1252ToUtf8(kit);
  DV_RETURN_IF_ERROR(CheckFileNamePart(out.kit, "kit identifier").Prefixed("antigram data"));
  out.expiry = Cp1252ToUtf8(fields.Peek(kExpiryLength));
  // An unknown kit gets an empty type and subtype, never those of the lot
  // converted before: a wrong type would file its grids under another panel.
  for (const KitRule& rule : kKitRules) {
    if (kit.starts_with(rule.start)) {
      out.type = rule.type;
      out.SubType = rule.subtype;
    }
  }

  PanelDocument document;
  document.header = {out.expiry, out.kit, out.SubType, out.type};
  DV_ASSIGN_OR_RETURN(const std::vector<std::string> records, CutRecords(panel_part));
  for (std::size_t i = 0; i < records.size(); ++i) {
    out.records.push_back(Cp1252ToUtf8(records[i]));
    DV_ASSIGN_OR_RETURN(PanelCell cell, CellOfRecord(records[i], static_cast<int>(i) + 1));
    document.cells.push_back(std::move(cell));
  }
  out.document = WritePanelDocument(document);
  DV_RETURN_IF_ERROR(CheckReadsBack(out.document, document));
  return out;
}

namespace {

// A name in the history folder that no earlier copy has: two re-issues of a
// lot within one second each keep their own.
std::string KeptDocumentPath(FileSystem& fs, std::string_view Grid_Source, const std::string& kit,
                             LocalTime now) {
  const std::string folder = JoinPath(Grid_Source, kPanelHistoryFolder);
  const std::string stem = kit + "_" + FormatTimestamp(now);
  std::string path = JoinPath(folder, stem + ".xml");
  for (int n = 2; fs.FileExists(path); ++n) {
    path = JoinPath(folder, stem + "_" + std::to_string(n) + ".xml");
  }
  return path;
}

// Compares the lot's present document with the converted one; keeps the
// present one when they differ.
Result<PanelReplacement> KeepPreviousDocument(FileSystem& fs, std::string_view Grid_Source,
                                              const AntigramConversion& conversion,
                                              std::string document_path, LocalTime now) {
  PanelReplacement replacement;
  replacement.document_path = std::move(document_path);
  if (!fs.FileExists(replacement.document_path)) return replacement;
  DV_ASSIGN_OR_RETURN(const std::string previous, fs.ReadFile(replacement.document_path));
  // Both as the loader reads them: the data's "r&quot;r" is the r"r that the
  // loader reads from the document.
  const Result<PanelDocument> read = ReadPanelDocument(DecodeFileText(previous));
  DV_ASSIGN_OR_RETURN(const PanelDocument converted, ReadPanelDocument(conversion.document));
  if (read.ok()) {
    replacement.changes = DescribePanelChanges(*read, converted);
    if (replacement.changes.empty()) {
      replacement.kind = PanelReplacement::Kind::kSame;
      return replacement;
    }
  } else {
    replacement.changes.push_back("the previous document could not be read (" +
                                  read.status().message() + ")");
  }
  replacement.kind = PanelReplacement::Kind::kReissued;
  const std::string folder = JoinPath(Grid_Source, kPanelHistoryFolder);
  if (!fs.DirectoryExists(folder)) DV_RETURN_IF_ERROR(fs.CreateDirectory(folder));
  replacement.kept_path = KeptDocumentPath(fs, Grid_Source, conversion.kit, now);
  DV_RETURN_IF_ERROR(WriteFileAtomically(fs, replacement.kept_path, previous));
  return replacement;
}

}  // namespace

Result<AntigramConversion> ConvertAntigramFile(FileSystem& fs, const TextList& Memo5,
                                               std::string_view Grid_Source, LocalTime now) {
  // A refused file leaves the panel folder exactly as it was: its message
  // says what is wrong, and the data file itself is kept.
  DV_ASSIGN_OR_RETURN(AntigramConversion conversion, ConvertAntigram(Memo5));
  DV_ASSIGN_OR_RETURN(std::string document_path, PanelDocumentPath(Grid_Source, conversion.kit));
  DV_ASSIGN_OR_RETURN(conversion.replacement, KeepPreviousDocument(fs, Grid_Source, conversion,
                                                                   std::move(document_path), now));
  if (conversion.replacement.kind == PanelReplacement::Kind::kSame) return conversion;
  DV_RETURN_IF_ERROR(
      SaveTextList(fs, JoinPath(Grid_Source, "memo4.txt"), TextList({conversion.memo4})));
  DV_RETURN_IF_ERROR(
      SaveTextList(fs, JoinPath(Grid_Source, "memo7.txt"), TextList({conversion.memo7})));
  DV_RETURN_IF_ERROR(WriteFileAtomically(fs, conversion.replacement.document_path,
                                         Utf8ToCp1252(conversion.document)));
  return conversion;
}

}  // namespace dorvesta
