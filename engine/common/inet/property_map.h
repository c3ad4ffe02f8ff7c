// The property-map operations of the URI fetch service; interfaces/inet.h describes them.
#pragma once

#include "interfaces/inet.h"

namespace kx {

ErrorCode tts_kx_inet_MapCreate(SafeHandle rsrc, SafeHandle& map);
ErrorCode tts_kx_inet_MapDestroy(SafeHandle map);
ErrorCode tts_kx_inet_MapClone(SafeHandle map, SafeHandle& clone);
ErrorCode tts_kx_inet_MapGetProperty(SafeHandle map, std::string_view key, InetProperty& property);
ErrorCode tts_kx_inet_MapSetProperty(SafeHandle map, std::string_view key, InetProperty property);
ErrorCode tts_kx_inet_MapFreeParam(SafeHandle map, InetProperty property);
ErrorCode tts_kx_inet_MapDeleteProperty(SafeHandle map, std::string_view key);
ErrorCode tts_kx_inet_MapCloneProperty(SafeHandle target, std::string_view target_key,
                                       SafeHandle source, std::string_view source_key);
ErrorCode tts_kx_inet_MapIteratorCreate(SafeHandle map, SafeHandle& iterator);
ErrorCode tts_kx_inet_MapIteratorDestroy(SafeHandle iterator);
ErrorCode tts_kx_inet_MapGetNextProperty(SafeHandle iterator, std::string_view& key,
                                         const InetProperty*& property);

// Calls `ErrorCode use(T&)` on the object behind a handle. A bad handle gives the handle check's
// own code, as it does in every operation of this service.
template <class T, class Use>
ErrorCode WithChecked(SafeHandle handle, Use use) {
  KX_TRY(tts_kx_safeh_HandleCheck(handle, T::kTag, sizeof(T)));
  return use(*static_cast<T*>(handle.object));
}

}  // namespace kx
