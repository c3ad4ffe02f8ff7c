// The parameters that say which voice speaks and how its data are named; the engine sets them
// from the voice and its pipeline, and every part of it reads them.
#pragma once

#include <string_view>

#include "common/base/types.h"

namespace kx {

inline constexpr std::string_view kVoiceParameter = "voice";
inline constexpr std::string_view kVoiceModelParameter = "voicemodel";
inline constexpr std::string_view kSampleRateParameter = "frequencyhz";
// The content type of the audio that the application is handed, "audio/L16;rate=" and the rate.
inline constexpr std::string_view kAudioOutputTypeParameter = "audiooutputmimetype";
// Data names and the voice records give the sample rate in whole kHz.
inline constexpr u32 kHzPerKhz = 1000;
inline constexpr std::string_view kLangCodeParameter = "langcode";
// A language code has three letters: "enu".
inline constexpr size_t kLanguageCodeLength = 3;
inline constexpr std::string_view kFeCfgParameter = "fecfg";
inline constexpr std::string_view kReductionParameter = "reduction";

// The rate in Hz that a rate in whole kHz (22) or in round Hz (22000) stands for: 11 and 22 kHz
// are 11025 and 22050 Hz; other rates, and a rate already exact, are what they say.
constexpr u32 SampleRateInHz(u32 rate) {
  const u32 hz = rate < kHzPerKhz ? rate * kHzPerKhz : rate;
  return hz == 22000 ? 22050 : hz == 11000 ? 11025 : hz;
}

}  // namespace kx
