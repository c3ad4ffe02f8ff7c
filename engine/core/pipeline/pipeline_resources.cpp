// Routing resources to the stages that own them.
#include "core/pipeline/pipeline.h"

namespace kx {
namespace {

// With this an owner turns down a resource that it has no use for.
constexpr Reason kResourceNotApplicable{0x40c};

// Whether `wanted` is the listed type, with or without parameters.
bool MatchesType(std::string_view wanted, std::string_view listed) {
  return wanted.starts_with(listed) && (wanted == listed || wanted[listed.size()] == ';');
}

}  // namespace

// A resource that fails to load does not keep the pipeline from opening.
ErrorCode Pipeline::LoadResources(const PipelineDescription& description) const {
  ErrorCode result;
  for (const auto& [key, tag] : description.resources) {
    const std::string_view type = tag.Attribute("content-type");
    if (key != "RESOURCE") {
      log_.OutPublic(PipelineEvent::kNotAResourceTag, {rules_.label, name_, "tag", key});
    } else if (tag.text.empty()) {
      log_.OutPublic(PipelineEvent::kResourceWithoutName, {rules_.label, name_});
    } else if (type.empty()) {
      result =
          log_.Fail(PipelineEvent::kResourceWithoutType, Reason::kBadData, {rules_.label, name_});
    } else {
      KX_LOG(log_, kLogCalls, "ResourceLoad: %s, %.*s", tag.text.CStr(), KX_SV(type));
      SafeHandle resource;
      ResourceLoad({.content_type = type, .uri = tag.text}, resource, Report::kQuietly).Ignore();
    }
  }
  return result;
}

const PipelineComponent* Pipeline::FindResourceOwner(std::string_view content_type) const {
  for (const PipelineComponent* stage : stages_) {
    ContentTypes types;
    if (stage->table_->ResourceTypes == nullptr ||
        stage->object_.Call(&ComponentInterface::ResourceTypes, types).failed()) {
      continue;
    }
    for (const std::string_view type : types) {
      if (MatchesType(content_type, type)) return stage;
    }
  }
  return nullptr;
}

ErrorCode Pipeline::ResourceLoad(ResourceRequest request, SafeHandle& resource,
                                 Report report) const {
  resource = kNullHandle;
  const std::string_view type = request.content_type;
  if (type.empty()) return rules_.module.Error(Reason::kBadArgument);
  mrblstring location(rsrc_.heap);
  if (rules_.LocateResource != nullptr) KX_TRY(rules_.LocateResource(rsrc_, request, location));
  if (!location.empty()) request.uri = location;

  const PipelineComponent* owner = FindResourceOwner(type);
  if (owner == nullptr) {
    return log_.Fail(PipelineEvent::kNoResourceOwner, Reason::kNotFound,
                     {"uri", request.uri, "contentType", type});
  }
  if (owner->table_->ResourceLoad == nullptr) {
    return log_.Fail(PipelineEvent::kOwnerCannotLoad, Reason::kBadArgument,
                     {"component", owner->name_, "uri", request.uri, "contentType", type});
  }
  const ErrorCode result =
      owner->object_.Call(&ComponentInterface::ResourceLoad, request, resource);
  if (result.failed()) resource = kNullHandle;
  if (report == Report::kQuietly && result.Is(kResourceNotApplicable)) return result;
  return log_.Report(
      result, PipelineEvent::kResourceNotLoaded,
      {"component", owner->name_, "uri", request.uri, "contentType", type, "qzError", result});
}

ErrorCode Pipeline::ResourceUnload(SafeHandle resource) const {
  const ErrorCode result = OfferResource(&ComponentInterface::ResourceUnload, resource);
  const Hex handle{reinterpret_cast<std::uintptr_t>(resource.object)};
  return log_.Report(result, PipelineEvent::kResourceNotUnloaded,
                     {"handle", handle, "qzError", result});
}

ErrorCode Pipeline::OfferResource(ResourceSlot slot, SafeHandle resource) const {
  ErrorCode result = rules_.module.Error(Reason::kBadHandle);
  for (const PipelineComponent* stage : stages_) {
    if (stage->table_->*slot != nullptr) result = stage->object_.Call(slot, resource);
    if (!result.Is(Reason::kBadHandle)) break;
  }
  return result;
}

}  // namespace kx
