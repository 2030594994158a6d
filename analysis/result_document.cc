#include "analysis/result_document.h"

#include "analysis/result_file_text.h"
#include "platform/text/text_cursor.h"

namespace dorvesta {
namespace {

ResultDocumentRead Refused(Status problem) {
  return {ResultDocumentRead::Kind::kRefused, {}, std::move(problem)};
}

ResultElement StartTag(const XmlElement& element, int depth) {
  return {element.name, element.attributes, depth, element.line};
}

// The sample's own elements, from `element` down, in document order.
void AddSubtree(const XmlElement& element, int depth, ResultSample& sample) {
  sample.elements.push_back(StartTag(element, depth));
  for (const XmlElement& child : element.children) AddSubtree(child, depth + 1, sample);
}

// Every <Sample> under `element`, each after the start tags of the elements
// around it (`around`). Fails on a sample inside a sample.
Status CollectSamples(const XmlElement& element, std::vector<const XmlElement*>& around,
                      std::vector<ResultSample>& samples) {
  if (element.name == kSampleElement) {
    ResultSample sample;
    sample.line = element.line;
    for (std::size_t n = 0; n < around.size(); ++n) {
      sample.elements.push_back(StartTag(*around[n], static_cast<int>(n) + 1));
    }
    AddSubtree(element, static_cast<int>(around.size()) + 1, sample);
    for (std::size_t n = around.size() + 1; n < sample.elements.size(); ++n) {
      if (sample.elements[n].name == kSampleElement) {
        return CorruptError("line " + std::to_string(sample.elements[n].line) +
                            ": a <Sample> inside the <Sample> of line " +
                            std::to_string(element.line));
      }
    }
    samples.push_back(std::move(sample));
    return Status::Ok();
  }
  around.push_back(&element);
  for (const XmlElement& child : element.children) {
    DV_RETURN_IF_ERROR(CollectSamples(child, around, samples));
  }
  around.pop_back();
  return Status::Ok();
}

}  // namespace

const std::string* ResultElement::Attribute(std::string_view attribute_name) const {
  return FindAttribute(attributes, attribute_name);
}

ResultDocumentRead ReadResultDocument(std::string_view bytes) {
  const Result<ResultFileText> decoded = DecodeResultFile(bytes);
  if (!decoded.ok()) return Refused(decoded.status());
  // Exporters that build their XML by hand write "ROY & FILS" unescaped.
  const XmlRead xml =
      ReadXml(JoinFields(decoded->lines.lines(), "\n"), {.bare_ampersand_is_text = true});
  switch (xml.kind) {
    case XmlRead::Kind::kEndsEarly:
      return {ResultDocumentRead::Kind::kIncomplete, {}, xml.problem};
    case XmlRead::Kind::kNotWellFormed:
      return Refused(xml.problem);
    case XmlRead::Kind::kRead:
      break;
  }
  ResultDocumentRead read;
  std::vector<const XmlElement*> around;
  if (Status collected = CollectSamples(xml.root, around, read.samples); !collected.ok()) {
    return Refused(std::move(collected));
  }
  if (read.samples.empty()) return Refused(CorruptError("the file holds no <Sample> element"));
  return read;
}

}  // namespace dorvesta
