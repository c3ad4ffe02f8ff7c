#include "core/pipeline/pipeline_description.h"

namespace kx {
namespace {

template <class FindTag>
PipelineDescription Describe(std::string_view name, FindTag find) {
  using Section = PipelineDescription::Section;
  return {name, Section(find("COMPONENTS")), Section(find("PARAMETERS")), Section(find("OBJECTS")),
          Section(find("RESOURCES"))};
}

}  // namespace

PipelineDescription PipelineDescription::FromHeader(std::string_view name, const TagMap& header) {
  return Describe(name, [&](std::string_view section) { return header.Find(section); });
}

PipelineDescription PipelineDescription::FromBroker(std::string_view name, const Broker& broker) {
  ErrorCode failure;
  PipelineDescription description = Describe(name, [&](std::string_view section) {
    TagIterator tags;
    BrokerTag tag;
    ErrorCode found = broker.TagIteratorOpen(name, section, tags, Report::kQuietly);
    if (found.ok()) found = tags.Next(tag);
    if (found.Is(Reason::kOutOfMemory) || found.is_platform_failure())
      failure.KeepFirstFailure(found);
    return found.ok() ? tag.element : nullptr;
  });
  description.failure = failure;
  return description;
}

}  // namespace kx
