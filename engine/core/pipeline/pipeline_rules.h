// Pipelines are built by the engine object and, inside a stage, by the cross-language processor.
// This is what sets the two apart, and the events that both send.
#pragma once

#include "common/runtime/log.h"
#include "interfaces/component_interface.h"

namespace kx {

struct PipelineRules {
  const ModuleInfo& module;
  // What log lines and the keys of events call the pipeline.
  const char* label;
  // Whether a "voice_switch" stage is put behind an "xcoder" that has none behind it.
  bool adds_voice_switch = false;
  // The interface version with which the shared object of the component "phonmap" is opened.
  u32 phonmap_version = 1;
  // May be null. May give a resource another URI, by leaving it in `location`.
  ErrorCode (*LocateResource)(const ResourceBundle& rsrc, const ResourceRequest& request,
                              mrblstring& location) = nullptr;
};

enum class PipelineEvent {
  kOutOfMemory = 16000,
  kOpenFailed = 16001,
  kCloseFailed = 16002,
  kResourceNotLoaded = 16038,
  kOwnerCannotLoad = 16039,
  kResourceNotUnloaded = 16041,
  kNoComponents = 16072,
  kNoResourceOwner = 16077,
  kNotAComponentTag = 16091,
  kComponentWithoutName = 16092,
  kNotAResourceTag = 16093,
  kResourceWithoutName = 16094,
  kResourceWithoutType = 16095,
  kBadObjectEntry = 16099,
  kObjectNotClosed = 16100,
  kObjectNotUnregistered = 16101,
  kAudioOutputMismatch = 16105,
};

}  // namespace kx
