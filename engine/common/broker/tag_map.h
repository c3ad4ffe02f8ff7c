// The tags of a component header: a tree of named elements with texts and attributes. Elements lie
// in byte order of their names, and those of one name in the order of the header's text.
#pragma once

#include "common/base/mrblmap.h"

namespace kx {

struct HdrTag;
using TagMap = mrblmap<mrblstring, HdrTag>;
using AttributeMap = mrblmap<mrblstring, mrblstring>;

struct HdrTag {
  explicit HdrTag(Heap heap) : text(heap), attributes(heap), children(heap, Duplicates::kAllow) {}

  // Empty when the element has no such attribute.
  std::string_view Attribute(std::string_view name) const {
    const mrblstring* value = attributes.Find(name);
    return value != nullptr ? value->view() : "";
  }

  // An element has a text or children, never both.
  mrblstring text;
  AttributeMap attributes;
  TagMap children;
};

inline TagMap MakeTagMap(Heap heap) { return TagMap(heap, Duplicates::kAllow); }

// The tags that the broker itself reads or writes.
inline constexpr std::string_view kTagBrokerString = "BROKERSTRING";
inline constexpr std::string_view kTagComponent = "COMPONENT";
inline constexpr std::string_view kTagCommonComponent = "COMMONCOMPONENT";
inline constexpr std::string_view kTagCommon = "COMMON";
inline constexpr std::string_view kTagFullPath = "FULLPATHCOMPONENT";
inline constexpr std::string_view kTagGetInterface = "GETINTERFACE";
inline constexpr std::string_view kTagHeaderFile = "HDRFILE";
inline constexpr std::string_view kTagName = "NAME";
inline constexpr std::string_view kTagLanguage = "LANGUAGE";
inline constexpr std::string_view kTagVersion = "VERSION";

// The text of the first tag of this name, or null without one.
inline const mrblstring* FindText(const TagMap& tags, std::string_view name) {
  const HdrTag* tag = tags.Find(name);
  return tag != nullptr ? &tag->text : nullptr;
}

inline ErrorCode AddTextTag(TagMap& tags, std::string_view name, std::string_view text) {
  HdrTag tag(tags.heap());
  KX_TRY(kMapModule.Relabel(tag.text.Assign(text)));
  return tags.Insert(name, std::move(tag));
}

}  // namespace kx
