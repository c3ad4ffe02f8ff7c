// The platform layer's result codes: the failure bit and a reason, without a module.
#pragma once

#include "kx_platform.h"

namespace kx::platform {

enum Result : KX_ERROR {
  kSuccess = 0,
  kOpenFailed = 0x80000003,
  kReadFailed = 0x80000004,  // also: missing data
  kWriteFailed = 0x80000005,
  kNullArgument = 0x80000006,
  kBadArgument = 0x80000007,
  kNoMemory = 0x8000000a,
  kWrongState = 0x80000011,
  kNotFound = 0x80000014,  // also: no more entries
  kCloseFailed = 0x80000103,
  kSeekFailed = 0x80000104,
  kBadSearch = 0x8000010d,
  kReleaseFailed = 0x8000010e,  // closing a search or a mapping
  kBadVersion = 0x80000300,
};

}  // namespace kx::platform
