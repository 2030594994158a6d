// An XML document read by a conforming parser into plain values: the tree of
// its elements, each with its attributes by name, decoded (entities and
// character references replaced) and in document order. Comments,
// processing instructions, the declaration and text between elements are
// not kept. The caller decodes the bytes first (the declared encoding is the
// caller's to honour): the reader takes UTF-8.
#ifndef DORVESTA_PLATFORM_TEXT_XML_READER_H_
#define DORVESTA_PLATFORM_TEXT_XML_READER_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/status.h"

namespace dorvesta {

struct XmlAttribute {
  std::string name;
  std::string value;  // UTF-8, references decoded; tabs and line breaks kept as written
};

// The value of the attribute `name` among `attributes`; nullptr when none
// has that name.
const std::string* FindAttribute(const std::vector<XmlAttribute>& attributes,
                                 std::string_view name);

struct XmlElement {
  std::string name;
  std::vector<XmlAttribute> attributes;  // in document order, each name once
  std::vector<XmlElement> children;      // the elements inside it, in order
  int line = 0;                          // 1-based line of its start tag

  // The value of the attribute `attribute_name`; nullptr when it has none.
  const std::string* Attribute(std::string_view attribute_name) const;
};

// Elements nested deeper than this refuse the document: no file we read
// comes near it, and the tree is walked recursively.
inline constexpr int kMaxXmlDepth = 64;

struct XmlReadOptions {
  // A "&" that does not start a reference ("ROY & FILS") is read as a
  // literal "&" instead of refusing the document. Peers that write their
  // XML by hand leave such ampersands unescaped.
  bool bare_ampersand_is_text = false;
};

struct XmlRead {
  enum class Kind {
    kRead,           // `root` is the document
    kEndsEarly,      // the text stops before its root element is closed (still being written?)
    kNotWellFormed,  // `problem` says where and why
  };
  Kind kind = Kind::kRead;
  XmlElement root;
  // kEndsEarly, kNotWellFormed: kCorrupt, naming the 1-based line and column
  // for kNotWellFormed.
  Status problem;
};

// Reads the UTF-8 text of an XML document.
//
// kEndsEarly: the text holds no element yet, or it does not end with the
// end tag of its root element and does not read as a whole document.
// Otherwise every fault refuses the document (kNotWellFormed): what the
// parser finds (a mismatched end tag, an unclosed element or quote...), and
// also what it would let through: a character XML does not allow (a NUL or
// another control character than tab and line breaks), a reference to an
// entity that is not one of XML's five, a character reference to a
// character XML does not allow (such as "&#0;"), an attribute given twice,
// a document type declaration (its entities could not be honoured), a
// second root element or text outside the root, and elements nested deeper
// than kMaxXmlDepth.
XmlRead ReadXml(std::string_view text, const XmlReadOptions& options = {});

}  // namespace dorvesta

#endif  // DORVESTA_PLATFORM_TEXT_XML_READER_H_
