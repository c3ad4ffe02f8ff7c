// The shared objects that pipelines have opened. They outlive the pipeline that named them first:
// a later one only reopens them.
#pragma once

#include "common/runtime/shared_object.h"
#include "core/pipeline/pipeline_rules.h"

namespace kx {

class PipelineObjects {
 public:
  PipelineObjects(const ResourceBundle& rsrc, const PipelineRules& rules)
      : rsrc_(rsrc), rules_(rules), log_(rsrc, rules.module), loaded_(rsrc.heap) {}
  ~PipelineObjects() { UnloadObjects().Ignore(); }

  // Opens an object of `component` and registers it as `name`. An object that has the name already,
  // whoever made it, is reopened instead; `reopened`, unless null, is then set.
  ErrorCode LoadObject(std::string_view name, std::string_view component, bool* reopened = nullptr);
  // Does nothing when the name has no object.
  ErrorCode ReopenObject(std::string_view name, std::string_view component);
  // Last to first. All are closed before any is unregistered, since they may hold one another.
  ErrorCode UnloadObjects();

 private:
  struct Loaded {
    mrblstring name;
    OwnedObject<ObjectInterface> object;
  };

  ObjectReference Find(std::string_view name) const;
  ErrorCode Reopen(const ObjectReference& object, std::string_view component, bool* reopened);
  ErrorCode OpenAndRegister(std::string_view name, std::string_view component);
  ErrorCode Close(Loaded& loaded);

  const ResourceBundle& rsrc_;
  const PipelineRules& rules_;
  Log log_;
  Vector<Loaded> loaded_;
};

}  // namespace kx
