// The handle by which components know one another's objects: a pointer and a tag for its type.
#pragma once

#include "common/base/result.h"

namespace kx {

struct SafeHandle {
  void* object = nullptr;
  u32 tag = 0;

  constexpr bool is_null() const { return object == nullptr; }
  constexpr bool operator==(const SafeHandle&) const = default;
};

inline constexpr SafeHandle kNullHandle;
inline constexpr ModuleInfo kSafeHandleModule{"SAFEH", "5.0", 0x17, ErrorClass::kService};

// `size` is that of the record behind the handle: a record of size 0 needs no object.
constexpr ErrorCode tts_kx_safeh_HandleCheck(SafeHandle handle, u32 expected_tag, size_t size) {
  const bool valid = handle.tag == expected_tag && (size == 0 || !handle.is_null());
  return valid ? kOk : kSafeHandleModule.Error(Reason::kBadHandle);
}

// The handle of an object whose class names its tag `kTag`.
template <class T>
SafeHandle HandleOf(T& object) {
  return {&object, T::kTag};
}

// The object behind a handle, or null when the handle is not one of a T.
template <class T>
T* FromHandle(SafeHandle handle) {
  const bool valid = tts_kx_safeh_HandleCheck(handle, T::kTag, sizeof(T)).ok();
  return valid ? static_cast<T*>(handle.object) : nullptr;
}

}  // namespace kx
