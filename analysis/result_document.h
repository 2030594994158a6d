// The analyser result file read as the XML document it is: its bytes
// decoded in the encoding they declare (analysis/result_file_text.h), read
// by a conforming XML parser, and cut into its samples. Each sample is
// analysed as a file of its own: what the analysis reads of it are its
// elements by name, in document order.
#ifndef DORVESTA_ANALYSIS_RESULT_DOCUMENT_H_
#define DORVESTA_ANALYSIS_RESULT_DOCUMENT_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/status.h"
#include "platform/text/xml_reader.h"

namespace dorvesta {

// One element of a sample as the analysis reads it: its name, its
// attributes, how deep it stands (the root element is 1) and its line.
struct ResultElement {
  std::string name;
  std::vector<XmlAttribute> attributes;
  int depth = 1;
  int line = 0;

  // nullptr when the element has no such attribute.
  const std::string* Attribute(std::string_view attribute_name) const;
};

// What one sample reads: the start tags of the elements around it (the
// export, its patient), then the <Sample> element and every element inside
// it, in document order. Nothing of another sample is in it.
struct ResultSample {
  std::vector<ResultElement> elements;
  int line = 0;  // of its <Sample> start tag
};

inline constexpr std::string_view kSampleElement = "Sample";

struct ResultDocumentRead {
  enum class Kind {
    kRead,        // `samples`, in file order, at least one
    kIncomplete,  // its writer has not finished it: wait, say nothing for now
    kRefused,     // `problem` says why, with the line (and column)
  };
  Kind kind = Kind::kRead;
  std::vector<ResultSample> samples;
  // kIncomplete: what is missing, for the report made when the file stays
  // incomplete too long. kRefused: why, naming the line. kCorrupt both.
  Status problem;
};

// Reads the bytes of a result file. A bare "&" that starts no reference is
// read as a literal "&" (exports written by hand hold "ROY & FILS").
// Refused: an encoding it does not read, a text that is not well-formed XML,
// a file without a <Sample> element, and a <Sample> inside another.
ResultDocumentRead ReadResultDocument(std::string_view bytes);

}  // namespace dorvesta

#endif  // DORVESTA_ANALYSIS_RESULT_DOCUMENT_H_
