#include "platform/text/xml_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <pugixml.hpp>
#include <set>

#include "platform/text/codepage.h"

namespace dorvesta {
namespace {

// The offsets where each line of a text starts (a line ends at CR LF, LF or
// a lone CR), to name the place of an offset.
class LineIndex {
 public:
  explicit LineIndex(std::string_view text) : text_(text) {
    starts_.push_back(0);
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      if (text[i] == '\n' || text[i] == '\r') starts_.push_back(i + 1);
    }
  }

  int Line(std::size_t offset) const {
    return static_cast<int>(std::upper_bound(starts_.begin(), starts_.end(), offset) -
                            starts_.begin());
  }

  // "line 3, column 7", the column counted in characters from 1.
  std::string Describe(std::size_t offset) const {
    offset = std::min(offset, text_.size());
    const int line = Line(offset);
    const std::size_t start = starts_[line - 1];
    return "line " + std::to_string(line) + ", column " +
           std::to_string(Utf8Length(text_.substr(start, offset - start)) + 1);
  }

 private:
  std::string_view text_;
  std::vector<std::size_t> starts_;
};

bool IsSpace(char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r'; }

bool IsNameCharacter(char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
         ch == '_' || ch == ':' || ch == '-' || ch == '.' || static_cast<unsigned char>(ch) >= 0x80;
}

XmlRead EndsEarly(std::string why) { return {XmlRead::Kind::kEndsEarly, {}, CorruptError(why)}; }

XmlRead NotWellFormed(const LineIndex& lines, std::size_t offset, const std::string& why) {
  return {XmlRead::Kind::kNotWellFormed,
          {},
          CorruptError(lines.Describe(offset) + ": not well-formed XML: " + why)};
}

// The name of the root element: the first start tag after the declaration,
// comments, processing instructions and a document type declaration.
// nullopt when the text stops before it.
std::optional<std::string_view> RootName(std::string_view text) {
  std::size_t at = 0;
  while (true) {
    while (at < text.size() && IsSpace(text[at])) ++at;
    const std::string_view rest = text.substr(at);
    std::string_view end_marker;
    if (rest.starts_with("<?")) {
      end_marker = "?>";
    } else if (rest.starts_with("<!--")) {
      end_marker = "-->";
    } else if (rest.starts_with("<!")) {
      end_marker = ">";
    } else {
      break;
    }
    const std::size_t end = text.find(end_marker, at + 2);
    if (end == std::string_view::npos) return std::nullopt;
    at = end + end_marker.size();
  }
  if (at >= text.size() || text[at] != '<') {
    // Text before any element, or nothing yet: the parser names the fault
    // of the one, the other waits.
    return at >= text.size() ? std::nullopt : std::optional<std::string_view>("");
  }
  std::size_t end = at + 1;
  while (end < text.size() && IsNameCharacter(text[end])) ++end;
  if (end == text.size()) return std::nullopt;
  return text.substr(at + 1, end - at - 1);
}

// Whether the root element is closed: its start tag ends with "/>", or the
// text ends with its end tag ("</VisionExport>", blanks allowed before its
// ">"), blanks after it aside. `root` is a view of `text`.
bool RootIsClosed(std::string_view text, std::string_view root) {
  if (root.empty()) return false;
  // The end of the start tag: the first ">" outside quotes.
  char quote = 0;
  for (std::size_t at = root.data() - text.data() + root.size(); at < text.size(); ++at) {
    const char ch = text[at];
    if (quote != 0) {
      if (ch == quote) quote = 0;
    } else if (ch == '"' || ch == '\'') {
      quote = ch;
    } else if (ch == '>') {
      if (text[at - 1] == '/') return true;
      break;
    }
  }
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  if (!text.ends_with('>')) return false;
  text.remove_suffix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text.ends_with("</" + std::string(root));
}

// A code point XML allows in a document.
bool IsXmlCharacter(std::uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Where the first character XML forbids is (the text is valid UTF-8).
std::optional<std::size_t> FirstForbiddenCharacter(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    char32_t code_point = 0;
    NextCodePoint(text, at, code_point);
    if (!IsXmlCharacter(code_point)) return start;
  }
  return std::nullopt;
}

constexpr std::array<std::string_view, 5> kPredefinedEntities = {"lt", "gt", "amp", "apos", "quot"};
// Longest entity name or character reference looked at for its ";".
constexpr std::size_t kMaxReferenceLength = 40;

// The text the parser reads: the same, with every bare "&" written "&amp;"
// when the options allow bare ampersands. `inserted_at` keeps the offsets of
// the parsed text where "amp;" was inserted, so that a place of the parsed
// text can be named in the original.
struct Prepared {
  std::string text;
  std::vector<std::size_t> inserted_at;
  std::size_t OriginalOffset(std::size_t offset) const {
    // The insertions before `offset`; the last may hold it.
    const auto end = std::lower_bound(inserted_at.begin(), inserted_at.end(), offset);
    if (end == inserted_at.begin()) return offset;
    const std::size_t before = static_cast<std::size_t>(end - inserted_at.begin());
    return offset - 4 * (before - 1) - std::min<std::size_t>(4, offset - *(end - 1));
  }
};

// The character a reference "&#...;" names ("#65", "#x41"); nullopt when it
// is not a number or not a character XML allows.
std::optional<std::uint32_t> CharacterReference(std::string_view digits) {
  const bool hex = digits.starts_with("#x");
  digits.remove_prefix(hex ? 2 : 1);
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (const char ch : digits) {
    int digit = -1;
    if (ch >= '0' && ch <= '9') digit = ch - '0';
    if (hex && ch >= 'a' && ch <= 'f') digit = ch - 'a' + 10;
    if (hex && ch >= 'A' && ch <= 'F') digit = ch - 'A' + 10;
    if (digit < 0) return std::nullopt;
    value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
    if (value > 0x10FFFF) return std::nullopt;
  }
  if (!IsXmlCharacter(value)) return std::nullopt;
  return value;
}

// Checks every reference of the text and, when allowed, escapes the bare
// ampersands. A "&" starts a reference when a name or "#" follows it, up to
// a ";".
Result<Prepared> PrepareReferences(std::string_view text, const XmlReadOptions& options,
                                   const LineIndex& lines) {
  Prepared prepared;
  prepared.text.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    prepared.text.push_back(text[at]);
    if (text[at] != '&') continue;
    std::size_t end = at + 1;
    if (end < text.size() && text[end] == '#') ++end;
    while (end < text.size() && end - at <= kMaxReferenceLength && IsNameCharacter(text[end])) {
      ++end;
    }
    const bool reference = end > at + 1 && end < text.size() && text[end] == ';';
    if (!reference) {
      if (!options.bare_ampersand_is_text) {
        return CorruptError(lines.Describe(at) +
                            ": not well-formed XML: a \"&\" that starts no reference");
      }
      prepared.inserted_at.push_back(prepared.text.size());
      prepared.text += "amp;";
      continue;
    }
    const std::string_view name = text.substr(at + 1, end - at - 1);
    if (name.front() == '#') {
      if (!CharacterReference(name)) {
        return CorruptError(lines.Describe(at) + ": not well-formed XML: \"&" + ShowValue(name) +
                            ";\" is not a character XML allows");
      }
    } else if (std::find(kPredefinedEntities.begin(), kPredefinedEntities.end(), name) ==
               kPredefinedEntities.end()) {
      return CorruptError(lines.Describe(at) + ": not well-formed XML: the entity \"&" +
                          ShowValue(name) + ";\" is not declared");
    }
  }
  return prepared;
}

std::string ParserFault(pugi::xml_parse_status status) {
  switch (status) {
    case pugi::status_bad_pi:
      return "a declaration or processing instruction is not closed";
    case pugi::status_bad_comment:
      return "a comment is not closed";
    case pugi::status_bad_cdata:
      return "a CDATA section is not closed";
    case pugi::status_bad_doctype:
      return "a document type declaration is not closed";
    case pugi::status_bad_pcdata:
      return "text that cannot be read";
    case pugi::status_bad_start_element:
      return "a start tag that is not closed or has no name";
    case pugi::status_bad_attribute:
      return "an attribute without its value in quotes or without its closing quote";
    case pugi::status_bad_end_element:
      return "an end tag that is not closed";
    case pugi::status_end_element_mismatch:
      return "an end tag that does not match its start tag, or an element that is not closed";
    case pugi::status_unrecognized_tag:
      return "a tag that cannot be read";
    case pugi::status_no_document_element:
      return "no element";
    default:
      return "a fault the parser does not name";
  }
}

struct Converter {
  const LineIndex& lines;
  const Prepared& prepared;
  std::optional<XmlRead> fault;

  void Fail(std::size_t parsed_offset, const std::string& why) {
    if (!fault) fault = NotWellFormed(lines, prepared.OriginalOffset(parsed_offset), why);
  }

  std::size_t Offset(const pugi::xml_node& node) const {
    const std::ptrdiff_t offset = node.offset_debug();
    return offset < 0 ? 0 : static_cast<std::size_t>(offset);
  }

  XmlElement Convert(const pugi::xml_node& node, int depth) {
    XmlElement element;
    element.name = node.name();
    element.line = lines.Line(prepared.OriginalOffset(Offset(node)));
    if (depth > kMaxXmlDepth) {
      Fail(Offset(node), "elements are nested deeper than " + std::to_string(kMaxXmlDepth));
      return element;
    }
    std::set<std::string_view> names;
    for (const pugi::xml_attribute& attribute : node.attributes()) {
      if (!names.insert(attribute.name()).second) {
        Fail(Offset(node), "the attribute " + std::string(attribute.name()) + " of <" +
                               element.name + "> is given twice");
      }
      element.attributes.push_back({attribute.name(), attribute.value()});
    }
    for (const pugi::xml_node& child : node.children()) {
      if (child.type() == pugi::node_element) element.children.push_back(Convert(child, depth + 1));
      if (fault) break;
    }
    return element;
  }
};

}  // namespace

const std::string* FindAttribute(const std::vector<XmlAttribute>& attributes,
                                 std::string_view name) {
  for (const XmlAttribute& attribute : attributes) {
    if (attribute.name == name) return &attribute.value;
  }
  return nullptr;
}

const std::string* XmlElement::Attribute(std::string_view attribute_name) const {
  return FindAttribute(attributes, attribute_name);
}

XmlRead ReadXml(std::string_view text, const XmlReadOptions& options) {
  const LineIndex lines(text);
  const std::optional<std::string_view> root_name = RootName(text);
  if (!root_name) return EndsEarly("the text holds no element yet");
  if (const std::size_t invalid = FirstInvalidUtf8(text); invalid != std::string_view::npos) {
    return NotWellFormed(lines, invalid, "bytes that are not UTF-8");
  }
  const bool closed = RootIsClosed(text, *root_name);
  if (const std::optional<std::size_t> at = FirstForbiddenCharacter(text)) {
    if (!closed) return EndsEarly("the text ends before its root element is closed");
    return NotWellFormed(
        lines, *at,
        "the character \"" + ShowValue(text.substr(*at, 1)) + "\" is not allowed in XML");
  }
  Result<Prepared> prepared = PrepareReferences(text, options, lines);
  if (!prepared.ok()) {
    if (!closed) return EndsEarly("the text ends before its root element is closed");
    return {XmlRead::Kind::kNotWellFormed, {}, prepared.status()};
  }

  // Tabs and line breaks stay in attribute values as written, so that a
  // reader can refuse a value that runs over a line break. Read as a
  // fragment, the parser keeps the text outside the root element (which a
  // document may not hold) and a second root element, for the checks below.
  constexpr unsigned kParseOptions = (pugi::parse_default & ~pugi::parse_wconv_attribute) |
                                     pugi::parse_doctype | pugi::parse_fragment;
  pugi::xml_document document;
  const pugi::xml_parse_result parsed = document.load_buffer(
      prepared->text.data(), prepared->text.size(), kParseOptions, pugi::encoding_utf8);
  if (!parsed) {
    if (!closed) return EndsEarly("the text ends before its root element is closed");
    return NotWellFormed(lines, prepared->OriginalOffset(static_cast<std::size_t>(parsed.offset)),
                         ParserFault(parsed.status));
  }

  Converter converter{lines, *prepared, std::nullopt};
  XmlRead read;
  int roots = 0;
  for (const pugi::xml_node& node : document.children()) {
    switch (node.type()) {
      case pugi::node_element:
        if (++roots == 2) converter.Fail(converter.Offset(node), "a second root element");
        if (roots == 1) read.root = converter.Convert(node, 1);
        break;
      case pugi::node_doctype:
        converter.Fail(converter.Offset(node),
                       "a document type declaration (its entities cannot be honoured)");
        break;
      case pugi::node_pcdata:
      case pugi::node_cdata: {
        const std::string_view value = node.value();
        if (!std::all_of(value.begin(), value.end(), IsSpace)) {
          converter.Fail(converter.Offset(node), "text outside the root element");
        }
        break;
      }
      default:
        break;
    }
    if (converter.fault) return *std::move(converter.fault);
  }
  return read;
}

}  // namespace dorvesta
