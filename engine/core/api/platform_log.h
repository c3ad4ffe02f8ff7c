// The log subscriber that passes lines and public events on to the application.
#pragma once

#include "common/runtime/log_object.h"

namespace kx {

struct PlatformLog {
  static constexpr u32 kTag = FourCC("PLOG");

  // Does nothing when the table is empty. This object must outlive the log's last use.
  ErrorCode AttachTo(LogObject& log);

  IPlatformLog table{};
  void* context = nullptr;
};

}  // namespace kx
