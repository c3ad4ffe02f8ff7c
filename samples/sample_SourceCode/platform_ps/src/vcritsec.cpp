// Locks: none are handed out. The table here does nothing and marks the place where an application
// with several threads puts recursive mutexes.
#include "vresult.h"
#include "vservices.h"

namespace kx::platform {
namespace {

constexpr uintptr_t kDummyLock = 0x1234abcd;

KX_ERROR vplatform_critsec_ObjOpen(void*, void*, void** lock) {
  if (lock == nullptr) return kBadArgument;
  *lock = reinterpret_cast<void*>(kDummyLock);
  return kSuccess;
}

KX_ERROR DoNothing(void*) { return kSuccess; }

}  // namespace

KX_ERROR vplatform_critsec_GetInterface(KX_INSTALL& install) {
  install.critsec = nullptr;
  install.critsec_context = nullptr;
  return kSuccess;
}

extern "C" const ICritSec vplatform_ICritSec{vplatform_critsec_ObjOpen, DoNothing, DoNothing,
                                             DoNothing};

}  // namespace kx::platform
