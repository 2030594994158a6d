#include "panel/panel_document.h"

#include "platform/text/codepage.h"
#include "platform/base/numbers.h"

namespace dorvesta {
namespace {

constexpr std::string_view kDeclaration =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="no"?>)";
constexpr std::string_view kRbcStart = "<rbc donor=\"";
constexpr std::string_view kRbcEnd = "</rbc>";
constexpr std::string_view kAntigenStart = "<antigen name=\"";
constexpr std::string_view kSpecialStart = "<special value=\"";
constexpr std::string_view kItemEnd = "\"/>";
constexpr std::string_view kNotes = "<notes/>";
// A tail shorter than this cannot hold another record: reading ends.
constexpr std::size_t kShortestRecordText = 25;

// Moves `rest` past the first occurrence of `marker`; false when there is
// none (rest unchanged).
bool SkipPast(std::string_view& rest, std::string_view marker) {
  const std::size_t at = rest.find(marker);
  if (at == std::string_view::npos) return false;
  rest.remove_prefix(at + marker.size());
  return true;
}

// The start of `rest` up to the first `delimiter`, not consumed.
std::optional<std::string_view> UpTo(std::string_view rest, std::string_view delimiter) {
  const std::size_t at = rest.find(delimiter);
  if (at == std::string_view::npos) return std::nullopt;
  return rest.substr(0, at);
}

bool IsShortTail(std::string_view rest) {
  // Characters, not bytes: a UTF-8 text of 100 bytes or more has 25
  // characters at least.
  return rest.size() < 4 * kShortestRecordText && Utf8Length(rest) < kShortestRecordText;
}

// Skips past `marker`, then reads the value up to the closing quote.
Result<std::string> Attribute(std::string_view& rest, std::string_view marker,
                              std::string_view what) {
  if (!SkipPast(rest, marker)) {
    return CorruptError("the " + std::string(what) + " attribute is missing");
  }
  const auto value = UpTo(rest, "\"");
  if (!value) return CorruptError("the " + std::string(what) + " value has no closing quote");
  return std::string(*value);
}

Result<int> ParseIndex(std::string_view text) {
  Result<int> value = StrToInt(text);
  if (!value.ok())
    return ConversionError("the index \"" + std::string(text) + "\" is not an integer");
  return value;
}

std::string RecordName(int number) { return "cell record " + std::to_string(number); }

}  // namespace

std::string WritePanelDocument(const PanelDocument& document) {
  const PanelHeader& header = document.header;
  std::string out;
  out += kDeclaration;
  out += "<panel checksum=\"";
  out += kPanelChecksum;
  out += "\" expiry=\"" + header.expiry + "\"";
  out += " name=\"" + header.name + "\"";
  out += " subtype=\"" + header.subtype.value_or("") + "\"";
  out += "<type=\"" + header.type + "\">";
  for (const PanelCell& cell : document.cells) {
    // The donor attribute has no closing quote: the blank of index ends it.
    out += "<rbc donor=\"" + cell.donor + " index=\"" + std::to_string(cell.index) + "\">";
    out += "<rh value=\"" + cell.rh + "\"/>";
    for (const PanelItem& item : cell.items) {
      if (item.kind == PanelItem::Kind::kAntigen) {
        out += "<antigen name=\"" + item.name + "\" value=\"" + item.value + "\"/>";
      } else {
        out += "<special value=\"" + item.value + "\"/>";
      }
    }
    out += kRbcEnd;
  }
  out += kNotes;
  out += "</panel>\r\n";
  return out;
}

Result<PanelHeader> PanelDocumentReader::ReadHeader() {
  PanelHeader header;
  const auto fail = [this](const Status& status) {
    spent_ = true;
    return status.Prefixed("panel document header");
  };
  auto expiry = Attribute(rest_, "expiry=\"", "expiry");
  if (!expiry) return fail(expiry.status());
  header.expiry = std::move(*expiry);
  auto name = Attribute(rest_, "name=\"", "name");
  if (!name) return fail(name.status());
  header.name = std::move(*name);
  if (rest_.find("subtype=") != std::string_view::npos) {
    auto subtype = Attribute(rest_, "subtype=\"", "subtype");
    if (!subtype) return fail(subtype.status());
    header.subtype = std::move(*subtype);
  }
  // After a subtype, the first type=" is the one of the <type=" piece.
  auto type = Attribute(rest_, "type=\"", "type");
  if (!type) return fail(type.status());
  header.type = std::move(*type);
  if (!SkipPast(rest_, ">")) return fail(CorruptError("the header has no closing >"));
  return header;
}

Result<std::optional<PanelCell>> PanelDocumentReader::NextCell() {
  if (spent_) return std::optional<PanelCell>();
  // Every turn either reads a record, which consumes at least its start
  // marker, or moves to the next record start, or ends: the loop cannot
  // stand still. The end (notes, or a short tail) is looked for only after
  // a record or a move: right after the header the first record is sought.
  for (bool look_for_end = cells_read_ > 0;; look_for_end = true) {
    if (look_for_end && (rest_.starts_with(kNotes) || IsShortTail(rest_))) break;
    if (rest_.starts_with(kRbcStart)) {
      auto cell = ReadCell();
      if (!cell) {
        spent_ = true;
        return cell.status().Prefixed("panel document: " + RecordName(cells_read_ + 1));
      }
      ++cells_read_;
      return std::optional<PanelCell>(std::move(*cell));
    }
    const std::size_t next = rest_.find(kRbcStart);
    if (next == std::string_view::npos) break;
    rest_.remove_prefix(next);
  }
  spent_ = true;
  return std::optional<PanelCell>();
}

Result<PanelCell> PanelDocumentReader::ReadCell() {
  PanelCell cell;
  rest_.remove_prefix(kRbcStart.size());
  // The donor runs to the first blank, not to a quote: a document that
  // closes the attribute keeps the quote in the identifier.
  const auto donor = UpTo(rest_, " ");
  if (!donor) return CorruptError("the donor identifier is not followed by a blank");
  cell.donor = std::string(*donor);

  auto index_text = Attribute(rest_, "index=\"", "index");
  if (!index_text) return index_text.status();
  DV_ASSIGN_OR_RETURN(cell.index, ParseIndex(*index_text));

  auto rh = Attribute(rest_, "<rh value=\"", "rh");
  if (!rh) return rh.status();
  // Some documents escape the double quote of r"r (r double-prime).
  cell.rh = rh->find("r&quot;r") != std::string::npos ? "r\"r" : std::move(*rh);
  if (!SkipPast(rest_, ">")) return CorruptError("the rh element is not closed");

  while (!rest_.starts_with(kRbcEnd)) {
    if (rest_.starts_with(kAntigenStart)) {
      rest_.remove_prefix(kAntigenStart.size());
      const auto name = UpTo(rest_, "\"");
      if (!name) return CorruptError("an antigen name has no closing quote");
      if (!SkipPast(rest_, "value=\""))
        return CorruptError("antigen " + std::string(*name) + " has no value");
      // The value runs to "/>, so that a double quote inside it is kept.
      const auto value = UpTo(rest_, kItemEnd);
      if (!value)
        return CorruptError("the value of antigen " + std::string(*name) + " is not closed");
      cell.items.push_back(PanelItem::Antigen(std::string(*name), std::string(*value)));
      rest_.remove_prefix(value->size() + kItemEnd.size());
    } else if (rest_.starts_with(kSpecialStart)) {
      rest_.remove_prefix(kSpecialStart.size());
      // The text runs only to its first double quote.
      const auto text = UpTo(rest_, "\"");
      if (!text) return CorruptError("a special typing text has no closing quote");
      cell.items.push_back(PanelItem::Special(std::string(*text)));
      if (!SkipPast(rest_, kItemEnd)) return CorruptError("a special item is not closed");
    } else {
      const std::string_view seen = rest_.substr(0, 20);
      return CorruptError(rest_.empty() ? std::string("the record ends without </rbc>")
                                        : "unexpected text \"" + std::string(seen) +
                                              "\" where an item or </rbc> was expected");
    }
  }
  rest_.remove_prefix(kRbcEnd.size());
  return cell;
}

Result<PanelDocument> ReadPanelDocument(std::string_view text) {
  PanelDocumentReader reader(text);
  PanelDocument document;
  DV_ASSIGN_OR_RETURN(document.header, reader.ReadHeader());
  while (true) {
    DV_ASSIGN_OR_RETURN(std::optional<PanelCell> cell, reader.NextCell());
    if (!cell) break;
    document.cells.push_back(std::move(*cell));
  }
  return document;
}

}  // namespace dorvesta
