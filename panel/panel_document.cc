#include "panel/panel_document.h"

#include <algorithm>

#include "panel/panel_layout.h"
#include "platform/base/numbers.h"
#include "platform/text/codepage.h"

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

bool IsShortTail(std::string_view rest) {
  // Characters, not bytes: a UTF-8 text of 100 bytes or more has 25
  // characters at least.
  return rest.size() < 4 * kShortestRecordText && Utf8Length(rest) < kShortestRecordText;
}

// Skips past `marker`, then reads the value up to the closing quote. The
// value stays to be read: the next marker is sought from its start.
Result<std::string> Attribute(TextCursor& cursor, std::string_view marker, std::string_view what) {
  if (!cursor.SkipPast(marker)) {
    return CorruptError("the " + std::string(what) + " attribute is missing");
  }
  const std::optional<std::string_view> value = cursor.UpTo("\"");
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
  auto expiry = Attribute(cursor_, "expiry=\"", "expiry");
  if (!expiry) return fail(expiry.status());
  header.expiry = std::move(*expiry);
  auto name = Attribute(cursor_, "name=\"", "name");
  if (!name) return fail(name.status());
  header.name = std::move(*name);
  if (cursor_.UpTo("subtype=")) {
    auto subtype = Attribute(cursor_, "subtype=\"", "subtype");
    if (!subtype) return fail(subtype.status());
    header.subtype = std::move(*subtype);
  }
  // After a subtype, the first type=" is the one of the <type=" piece.
  auto type = Attribute(cursor_, "type=\"", "type");
  if (!type) return fail(type.status());
  header.type = std::move(*type);
  if (!cursor_.SkipPast(">")) return fail(CorruptError("the header has no closing >"));
  return header;
}

Result<std::optional<PanelCell>> PanelDocumentReader::NextCell() {
  if (spent_) return std::optional<PanelCell>();
  // Every turn either reads a record, which consumes at least its start
  // marker, or moves to the next record start, or ends: the loop cannot
  // stand still. The end (notes, or a short tail) is looked for only after
  // a record or a move: right after the header the first record is sought.
  for (bool look_for_end = cells_read_ > 0;; look_for_end = true) {
    if (look_for_end && (cursor_.LooksAt(kNotes) || IsShortTail(cursor_.rest()))) break;
    if (cursor_.LooksAt(kRbcStart)) {
      auto cell = ReadCell();
      if (!cell) {
        spent_ = true;
        return cell.status().Prefixed("panel document: " + RecordName(cells_read_ + 1));
      }
      ++cells_read_;
      return std::optional<PanelCell>(std::move(*cell));
    }
    if (!cursor_.SkipTo(kRbcStart)) break;
  }
  spent_ = true;
  return std::optional<PanelCell>();
}

Result<PanelCell> PanelDocumentReader::ReadCell() {
  PanelCell cell;
  cursor_.Skip(kRbcStart.size());  // NextCell saw it
  // The donor runs to the first blank, not to a quote: a document that
  // closes the attribute keeps the quote in the identifier.
  const std::optional<std::string_view> donor = cursor_.UpTo(" ");
  if (!donor) return CorruptError("the donor identifier is not followed by a blank");
  cell.donor = std::string(*donor);

  auto index_text = Attribute(cursor_, "index=\"", "index");
  if (!index_text) return index_text.status();
  DV_ASSIGN_OR_RETURN(cell.index, ParseIndex(*index_text));

  auto rh = Attribute(cursor_, "<rh value=\"", "rh");
  if (!rh) return rh.status();
  // Some documents escape the double quote of r"r (r double-prime).
  cell.rh = rh->find("r&quot;r") != std::string::npos ? "r\"r" : std::move(*rh);
  if (!cursor_.SkipPast(">")) return CorruptError("the rh element is not closed");

  cell.items.reserve(panel::kAntigenCount + 1);  // each antigen typed, and a special typing
  while (!cursor_.Expect(kRbcEnd)) {
    if (cursor_.Expect(kAntigenStart)) {
      const std::optional<std::string_view> name = cursor_.UpTo("\"");
      if (!name) return CorruptError("an antigen name has no closing quote");
      if (!cursor_.SkipPast("value=\""))
        return CorruptError("antigen " + std::string(*name) + " has no value");
      // The value runs to "/>, so that a double quote inside it is kept.
      const std::optional<std::string_view> value = cursor_.TakeUntil(kItemEnd);
      if (!value)
        return CorruptError("the value of antigen " + std::string(*name) + " is not closed");
      cell.items.push_back(PanelItem::Antigen(std::string(*name), std::string(*value)));
      cursor_.Skip(kItemEnd.size());
    } else if (cursor_.Expect(kSpecialStart)) {
      // The text runs only to its first double quote.
      const std::optional<std::string_view> text = cursor_.UpTo("\"");
      if (!text) return CorruptError("a special typing text has no closing quote");
      cell.items.push_back(PanelItem::Special(std::string(*text)));
      if (!cursor_.SkipPast(kItemEnd)) return CorruptError("a special item is not closed");
    } else {
      return CorruptError(cursor_.AtEnd() ? std::string("the record ends without </rbc>")
                                          : "unexpected text \"" + std::string(cursor_.Peek(20)) +
                                                "\" where an item or </rbc> was expected");
    }
  }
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

bool ExpiredOn(std::string_view expiry, std::string_view date) {
  const auto digits = [](std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
  };
  if (expiry.size() < 10 || expiry[4] != '-' || expiry[7] != '-' || date.size() < 8) return false;
  std::string day;
  day.append(expiry.substr(0, 4)).append(expiry.substr(5, 2)).append(expiry.substr(8, 2));
  const std::string_view today = date.substr(0, 8);
  return digits(day) && digits(today) && day < today;
}

}  // namespace dorvesta
