// The services of one engine class or instance, as every component receives them in ObjOpen.
// The bundle owns none of them, and outlives every object that was opened with it.
#pragma once

#include "common/base/critsec.h"
#include "common/base/heap.h"
#include "common/base/safe_handle.h"

namespace kx {

class Broker;
class LogObject;
class ObjectContainer;
class OsServices;
class ParamContainer;

struct ResourceBundle {
  static constexpr ModuleInfo kModule{"RSRC", "5.0", 0x16};
  static constexpr u16 kTag = 7777;

  u16 tag = kTag;
  Heap heap;
  const CritSecClass* critsec = nullptr;
  Broker* broker = nullptr;
  LogObject* log = nullptr;
  ParamContainer* paramc = nullptr;
  ObjectContainer* objc = nullptr;
  OsServices* osspi = nullptr;

  SafeHandle handle() const { return HandleOf(const_cast<ResourceBundle&>(*this)); }
};

inline constexpr ResourceBundle tts_kx_g_NullResource{};

// Resolves a bundle's handle. The null handle gives the empty bundle, and so does a failure.
inline ErrorCode tts_kx_InitRsrcFunction(SafeHandle handle, const ResourceBundle*& rsrc) {
  rsrc = &tts_kx_g_NullResource;
  if (handle == kNullHandle) return kOk;
  const ResourceBundle* bundle = FromHandle<ResourceBundle>(handle);
  if (bundle == nullptr || bundle->tag != ResourceBundle::kTag) {
    return ResourceBundle::kModule.Error(Reason::kBadHandle);
  }
  rsrc = bundle;
  return kOk;
}

}  // namespace kx
