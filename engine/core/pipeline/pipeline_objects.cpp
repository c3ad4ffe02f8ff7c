#include "core/pipeline/pipeline_objects.h"

#include "common/broker/broker.h"

namespace kx {

ErrorCode PipelineObjects::LoadObject(std::string_view name, std::string_view component,
                                      bool* reopened) {
  const ObjectReference present = Find(name);
  if (present.entry() != nullptr) return Reopen(present, component, reopened);
  return OpenAndRegister(name, component);
}

ErrorCode PipelineObjects::ReopenObject(std::string_view name, std::string_view component) {
  const ObjectReference present = Find(name);
  return present.entry() != nullptr ? Reopen(present, component, nullptr) : kOk;
}

ErrorCode PipelineObjects::UnloadObjects() {
  ErrorCode result;
  const auto note = [&](ErrorCode code, PipelineEvent event, const mrblstring& name) {
    if (log_.Report(code, event, {"qzerror", code, "object", name}).failed()) result = code;
  };
  for (size_t i = loaded_.size(); i-- > 0;) {
    note(Close(loaded_[i]), PipelineEvent::kObjectNotClosed, loaded_[i].name);
  }
  for (; !loaded_.empty(); loaded_.StackPop()) {
    const mrblstring& name = loaded_.back().name;
    if (Find(name).entry() == nullptr) continue;
    note(rsrc_.objc->UnregisterObject(name), PipelineEvent::kObjectNotUnregistered, name);
  }
  return result;
}

ObjectReference PipelineObjects::Find(std::string_view name) const {
  const ObjcEntry* entry = nullptr;
  rsrc_.objc->GetObject(name, entry).Ignore();
  return {rsrc_.objc, entry};
}

ErrorCode PipelineObjects::Reopen(const ObjectReference& object, std::string_view component,
                                  bool* reopened) {
  const ObjcEntry& entry = *object.entry();
  if (entry.table == nullptr || entry.table->ObjReopen == nullptr) return kOk;
  KX_LOG(log_, kLogCalls, "Reopen object: %.*s", KX_SV(object.name()));
  if (reopened != nullptr) *reopened = true;
  const ErrorCode result = entry.table->ObjReopen(entry.handle);
  return log_.Report(result, PipelineEvent::kOpenFailed,
                     {"component", component, "qzerror", result});
}

ErrorCode PipelineObjects::OpenAndRegister(std::string_view name, std::string_view component) {
  Loaded added{mrblstring(rsrc_.heap)};
  if (added.name.Assign(name).failed() || loaded_.Reserve(loaded_.size() + 1).failed()) {
    return log_.Fail(PipelineEvent::kOutOfMemory, Reason::kOutOfMemory);
  }
  const u32 version = EqualsNoCase(component, "phonmap") ? rules_.phonmap_version : 1;
  SafeHandle class_handle;
  const ObjectInterface* table = nullptr;
  KX_TRY(rsrc_.broker->InterfaceQuery(component, version, &class_handle, table));

  KX_LOG(log_, kLogCalls, "Open component: %.*s", KX_SV(component));
  ErrorCode result = added.object.Open(table, class_handle, rsrc_);
  if (result.ok())
    result = rsrc_.objc->RegisterObject(name, {version, table, added.object.handle()});
  if (result.ok()) return loaded_.Add(std::move(added));
  log_.OutPublic(PipelineEvent::kOpenFailed, {"component", component, "qzerror", result});
  rsrc_.broker->InterfaceRelease(table).Ignore();
  return result;
}

ErrorCode PipelineObjects::Close(Loaded& loaded) {
  const ObjectInterface* table = loaded.object.table();
  // Whoever still holds the entry must find a bad handle there, not a freed object.
  if (const ObjectReference present = Find(loaded.name); present.entry() != nullptr) {
    rsrc_.objc->RegisterObject(loaded.name, {present.entry()->version, table, kNullHandle})
        .Ignore();
  }
  KX_TRY(loaded.object.Close());
  return rsrc_.broker->InterfaceRelease(table);
}

}  // namespace kx
