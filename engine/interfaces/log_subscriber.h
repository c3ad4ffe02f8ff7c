// What the log hands its output to. Any slot but ObjOpen may be empty.
#pragma once

#include <cstdarg>

#include "interfaces/component_interface.h"

namespace kx {

class mrblstring;

// The name/value pairs of an event or a trace record, as texts.
struct LogPairs {
  std::span<const char* const> keys;
  std::span<const char* const> values;
};

// ObjOpen receives the class handle and the resource bundle of the log's class.
struct ILogSubscriber : ObjectInterface {
  static constexpr std::string_view kType = "ILogSubscriber";

  ErrorCode (*OutText)(SafeHandle object, const ModuleInfo& module, u32 level, const char* format,
                       std::va_list args) = nullptr;
  // `rendering`, unless null, may receive the data as text.
  ErrorCode (*OutBinary)(SafeHandle object, const ModuleInfo& module, u32 level, const char* label,
                         const char* type, ByteSpan data, mrblstring* rendering) = nullptr;
  ErrorCode (*OutPublic)(SafeHandle object, const ModuleInfo& module, u32 event,
                         LogPairs pairs) = nullptr;
  ErrorCode (*OutEvent)(SafeHandle object, u32 event, LogPairs pairs) = nullptr;
  u32 (*GetLogLevel)(SafeHandle object) = nullptr;
  ErrorCode (*SetSessionID)(SafeHandle object, std::string_view session) = nullptr;
  ErrorCode (*OutTraceTuningData)(SafeHandle object, u32 trace_point, LogPairs pairs) = nullptr;
  ErrorCode (*OutTraceTuningDataBinary)(SafeHandle object, u32 trace_point, const char* label,
                                        const char* content_type, ByteSpan data) = nullptr;
  bool (*IsModuleEnabled)(SafeHandle object, u16 module_id) = nullptr;
};

}  // namespace kx
