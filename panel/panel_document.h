// The panel document: the antigram of one reagent lot, as "<kit>.xml" in the
// panel folder. It looks like XML but is not well formed (the panel start
// tag is closed by the type piece, the donor attribute has no closing quote,
// values are not escaped), so it is written and read by plain substring
// search, never by an XML parser. The format is described in
// doc/formats/panel-document.md.
//
// Texts here are UTF-8; the caller converts the file from and to the code
// page (the document is saved in Windows-1252 although its declaration names
// UTF-8).
#ifndef DORVESTA_PANEL_PANEL_DOCUMENT_H_
#define DORVESTA_PANEL_PANEL_DOCUMENT_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/status.h"
#include "platform/text/text_cursor.h"

namespace dorvesta {

// The fixed checksum text of every document; readers ignore it.
inline constexpr std::string_view kPanelChecksum = "3f9a61c2 0b7d4e18 c5a2f093 7e61d4b0 92c8a5f1";

// One item of a cell record: an antigen (name and value) or a special typing
// text (name empty).
struct PanelItem {
  enum class Kind { kAntigen, kSpecial };
  Kind kind = Kind::kAntigen;
  std::string name;
  std::string value;  // the antigen value, or the special typing text

  static PanelItem Antigen(std::string name, std::string value) {
    return {Kind::kAntigen, std::move(name), std::move(value)};
  }
  static PanelItem Special(std::string text) { return {Kind::kSpecial, "", std::move(text)}; }
  friend bool operator==(const PanelItem&, const PanelItem&) = default;
};

struct PanelCell {
  std::string donor;             // no blanks
  int index = 0;                 // the cell number as the document gives it
  std::string rh;                // Rh phenotype
  std::vector<PanelItem> items;  // in document order
  friend bool operator==(const PanelCell&, const PanelCell&) = default;
};

struct PanelHeader {
  std::string expiry;
  std::string name;  // kit identifier
  // Empty but present when the subtype attribute has nothing between its
  // quotes; absent when the document has no subtype attribute.
  std::optional<std::string> subtype;
  std::string type;  // "OCD PANEL A", "OCD SURGISCREEN", ...
  friend bool operator==(const PanelHeader&, const PanelHeader&) = default;
};

// Whether a lot whose header gives `expiry` ("YYYY-MM-DD", more text
// allowed after it) had expired on `date`, whose first 8 characters are
// "YYYYMMDD" (a result date RDT): its expiry day is before that day. Never
// for an expiry or a date not written so.
bool ExpiredOn(std::string_view expiry, std::string_view date);

struct PanelDocument {
  PanelHeader header;
  std::vector<PanelCell> cells;
  friend bool operator==(const PanelDocument&, const PanelDocument&) = default;
};

// The document as one line followed by CR LF. Values are written unchanged,
// without escaping; an absent subtype is written empty. A special item is
// written as <special value="text"/>.
std::string WritePanelDocument(const PanelDocument& document);

// Reads a document's text one piece at a time, so that a caller can place
// each cell record as soon as it is read and keep what it placed when a
// later record fails.
//
// Tolerated: any text before the header attributes and any other attribute
// in the header; line breaks and other text between the header and the
// first record, between records and after the last one (the reader moves on
// to the next "<rbc donor=\""); an Rh value containing r&quot;r (read as
// r"r); a double quote inside an antigen value (the value runs to "/>);
// any number of antigen and special items in any order. Inside a record the
// items must follow each other directly.
//
// Failures: a missing expiry, name or type attribute, a record without
// index or rh, a value without its closing delimiter, or anything else than
// an item or </rbc> inside a record is a kCorrupt error; an index that is
// not an integer is a kConversion error. Messages name the record.
//
// The text must outlive the reader.
class PanelDocumentReader {
 public:
  explicit PanelDocumentReader(std::string_view text) : cursor_(text) {}

  // REQUIRES: called once, before NextCell().
  Result<PanelHeader> ReadHeader();
  // The next cell record, or std::nullopt when reading has ended (at
  // "<notes/>", at a tail shorter than 25 characters, or when no further
  // record follows). After an error the reader is spent.
  Result<std::optional<PanelCell>> NextCell();

 private:
  Result<PanelCell> ReadCell();

  TextCursor cursor_;
  int cells_read_ = 0;
  bool spent_ = false;
};

// The whole document.
Result<PanelDocument> ReadPanelDocument(std::string_view text);

}  // namespace dorvesta

#endif  // DORVESTA_PANEL_PANEL_DOCUMENT_H_
