// The four sections of a header that describes a pipeline. It refers to the header's tags.
#pragma once

#include "common/broker/broker.h"

namespace kx {

class PipelineDescription {
 public:
  // A missing section reads as an empty one.
  class Section {
   public:
    Section() = default;
    explicit Section(const HdrTag* tag) : tag_(tag) {}

    TagMap::ConstIterator begin() const { return tag_ != nullptr ? tag_->children.begin() : end(); }
    TagMap::ConstIterator end() const { return {}; }
    bool empty() const { return begin() == end(); }

   private:
    const HdrTag* tag_ = nullptr;
  };

  static PipelineDescription FromHeader(std::string_view name, const TagMap& header);
  // Of a header that the broker knows; of any other name, an empty description.
  static PipelineDescription FromBroker(std::string_view name, const Broker& broker);

  std::string_view name;
  Section components;
  Section parameters;
  Section objects;
  Section resources;
  // Set when the broker could not say whether a section is there, as when its lock fails.
  ErrorCode failure;
};

}  // namespace kx
