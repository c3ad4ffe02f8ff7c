// The text form of a component header.
#include "datakit/header_writer.h"

#include <algorithm>

namespace kx::datakit {
namespace {

// kSpecial and kEntities run in parallel: "<" is found at 1 and becomes entity 1. Each input
// character is looked at once, so the "&" of an entity is not encoded again.
std::string Encode(std::string_view text) {
  constexpr std::string_view kSpecial = "&<>'\"";
  constexpr const char* kEntities[] = {"&amp;", "&lt;", "&gt;", "&apos;", "&quot;"};
  std::string encoded;
  for (const char ch : text) {
    const size_t special = kSpecial.find(ch);
    encoded += special != kSpecial.npos ? kEntities[special] : std::string(1, ch);
  }
  return encoded;
}

// Tag and attribute names go out as they are. An element without children closes on its own line;
// otherwise each child follows on a new line, two blanks deeper.
std::string Write(const HeaderTag& tag, const std::string& indent) {
  std::string text = indent + "<" + tag.name;
  for (const auto& [name, value] : tag.attributes) text += " " + name + "=\"" + Encode(value) + '"';
  text += ">" + Encode(tag.text);
  if (!tag.children.empty()) {
    text += '\n';
    for (const HeaderTag& child : tag.children) text += Write(child, indent + "  ");
    text += indent;
  }
  return text + "</" + tag.name + ">\n";
}

}  // namespace

HeaderWriter::HeaderWriter(std::string broker_string) {
  Tag("BROKERSTRING", std::move(broker_string));
}

// Appends without looking for an equal name, so two calls with one name give two elements.
HeaderWriter& HeaderWriter::Tag(HeaderTag tag) {
  header_.children.push_back(std::move(tag));
  return *this;
}

HeaderWriter& HeaderWriter::Tag(std::string name, std::string text) {
  return Tag({std::move(name), std::move(text)});
}

HeaderWriter& HeaderWriter::Component(std::string component) {
  return AddToSection("COMPONENTS", {"COMPONENT", std::move(component)});
}

HeaderWriter& HeaderWriter::Parameter(std::string name, std::string value) {
  return AddToSection("PARAMETERS", {std::move(name), std::move(value)});
}

HeaderWriter& HeaderWriter::Object(std::string name, std::string component) {
  return AddToSection("OBJECTS", {std::move(name), std::move(component)});
}

HeaderWriter& HeaderWriter::Resource(std::string broker_string, std::string content_type) {
  return AddToSection(
      "RESOURCES",
      {"RESOURCE", std::move(broker_string), {{"content-type", std::move(content_type)}}});
}

// Works on a copy of header_, so more tags can be added and the text taken again.
std::string HeaderWriter::Text() const {
  const HeaderTag root{.name = "OSTREL", .children = {{"VERSION", "OSTR_1.0"}, header_}};
  return "<?xml version=\"1.0\"?>\n" + Write(root, "");
}

HeaderWriter& HeaderWriter::AddToSection(std::string_view section, HeaderTag tag) {
  std::vector<HeaderTag>& tags = header_.children;
  auto found = std::ranges::find(tags, section, &HeaderTag::name);
  // Sections appear in the order of their first use. The iterator is taken anew from insert, which
  // may move the vector's elements.
  if (found == tags.end()) found = tags.insert(found, {std::string(section)});
  found->children.push_back(std::move(tag));
  return *this;
}

}  // namespace kx::datakit
