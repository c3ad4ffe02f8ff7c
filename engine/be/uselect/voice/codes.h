// The events and result codes of unit selection.
#pragma once

#include "be/layers/voice_config.h"
#include "common/runtime/component.h"

namespace kx::uselect {

enum class Event {
  kOutOfMemory = 19000,
  kVoiceNotRead = 19000,  // told apart by its arguments
  kInputNotOpened = 19001,
  kOutputNotOpened = 19002,
  kWriteFailed = 19003,
  kReadFailed = 19004,
  kCloseFailed = 19006,
  kBadChunk = 19008,
  kPhonemeWithoutUnits = 19009,
  kUnknownRuleFormat = 19022,
  kRuleOnMissingPreselFeature = 19024,
  kRuleOnMissingTransFeature = 19025,
  kIncompatibleAddon = 19026,
  kDifferentAddon = 19027,
};

inline constexpr ErrorCode kBadVoiceData = kUselectModule.Error(Reason::kBadData);
inline constexpr ErrorCode kBadInput = kUselectModule.Error(Reason::kBadArgument);

inline ErrorCode FailWithoutUnits(const Log& log, u8 symbol) {
  constexpr Reason kNoUnits{0x01c};
  return log.Fail(Event::kPhonemeWithoutUnits, kNoUnits, {"phoneme", symbol});
}

// For code that no table slot calls: reports a container's want of memory as this module's.
inline ErrorCode AsUselectCode(const Log& log, ErrorCode code) {
  return IsContainerOutOfMemory(code) ? log.Fail(Event::kOutOfMemory, Reason::kOutOfMemory) : code;
}

}  // namespace kx::uselect
