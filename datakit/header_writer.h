// Writes component headers: the texts that name pipelines, voices and data files to the broker.
//
//   HeaderWriter("pipeline/lark").Component("xcoder").Parameter("voice", "Lark").Text()
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kx::datakit {

// An element has a text or children. Texts and attribute values are encoded when they are written.
struct HeaderTag {
  std::string name;
  std::string text = {};
  std::vector<std::pair<std::string, std::string>> attributes = {};
  std::vector<HeaderTag> children = {};
};

class HeaderWriter {
 public:
  explicit HeaderWriter(std::string broker_string);

  // A tag directly below HEADER.
  HeaderWriter& Tag(HeaderTag tag);
  HeaderWriter& Tag(std::string name, std::string text);

  // The entries of a pipeline description's four sections.
  HeaderWriter& Component(std::string component);
  HeaderWriter& Parameter(std::string name, std::string value);
  HeaderWriter& Object(std::string name, std::string component);
  HeaderWriter& Resource(std::string broker_string, std::string content_type);

  // A whole "*.hdr" file. Such texts, one after the other, are a broker text.
  std::string Text() const;

 private:
  HeaderWriter& AddToSection(std::string_view section, HeaderTag tag);

  HeaderTag header_{"HEADER"};
};

}  // namespace kx::datakit
