// The module under which the parametric selection stage and its models log and fail.
#pragma once

#include "common/base/result.h"

namespace kx {

inline constexpr ModuleInfo kSelectBet3Module{"SELECT_BET3", "5.0", 78};

inline constexpr ErrorCode kMalformedModel = kSelectBet3Module.Error(Reason::kBadData);
// Well-formed, but its parts do not fit together or cannot be generated from.
inline constexpr ErrorCode kUnusableModel = kSelectBet3Module.Error(Reason::kBadArgument);
// A table without entries is refused as the heap refuses a block without bytes.
inline constexpr ErrorCode kEmptyModelTable = kSelectBet3Module.Error(Reason::kOutOfMemory);

enum class SelectBet3Event {
  kOutOfMemory = 55000,
  kMissingObject = 55001,
  kCannotListen = 55002,
  kCannotParseVoice = 55003,
  kCannotReadSentence = 55005,
  kIncompleteVoice = 55006,
  kCannotWriteStream = 55008,
  kCannotSetParameter = 55009,
};

}  // namespace kx
