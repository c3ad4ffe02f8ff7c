// The engine object's module record and events.
#pragma once

#include "common/base/result.h"

namespace kx {

inline constexpr ModuleInfo kTtsEgModule{"TTSEG", "5.0", 0x12};

// The level of the lines that mark the course of a request for profiling.
inline constexpr u32 kLogTimeline = 99;

enum class TtsEgEvent {
  kOutOfMemory = 16000,
  kWrongState = 16003,
  kLockNotEntered = 16004,
  kNoInputBytes = 16010,
  kInputFailed = 16011,
  kStreamsNotOpened = 16014,
  kNoInputType = 16015,
  kInputNotOpened = 16016,
  kStartFailed = 16017,
  kProcessFailed = 16018,
  kEndFailed = 16019,
  kParamsNotOpened = 16021,
  kLockNotOpened = 16024,
  kListenerNotAdded = 16025,
  kLoadWithoutPipeline = 16037,
  kUnloadWithoutPipeline = 16040,
  kRequestWithoutPipeline = 16043,
  kNoFetchService = 16044,
  kFetchFailed = 16045,
  kEmptyDocument = 16047,
  kDocumentWithoutType = 16048,
  kNoCount = 16054,
  kEnableWithoutPipeline = 16066,
  kNotEnabled = 16067,
  kDisableWithoutPipeline = 16069,
  kNotDisabled = 16070,
  kLingdbNotOpened = 16073,
  kRestorePointNotSet = 16074,
  kNotRestored = 16075,
  kSinkNotUnregistered = 16081,
  kNoStreamService = 16086,
  kNoLingdbService = 16087,
  kSinkNotRegistered = 16088,
  kPropertiesNotRegistered = 16089,
  kPropertiesNotUnregistered = 16090,
  kNotUnregistered = 16096,
  kNotRegistered = 16098,
  kInputTypeNotSet = 16102,
  kLoopLimit = 16103,
  kSettingNotRead = 16104,
  kClassLockNotOpened = 16111,
  kVoiceNameTooLong = 16121,
  kNoComponentQuery = 16122,
  kVoiceNotFound = 16123,
  kDocumentNotWritten = 16125,
};

// Events that record the course of a request; they tell of no failure.
enum class RequestEvent {
  kBegin = 3,
  kEnd = 4,
  kFirstAudio = 8,
  kAudio = 9,
  kPipelineSwitch = 16,
};

}  // namespace kx
