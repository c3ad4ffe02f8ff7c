// The names of the instance's parameters that several files of the public API use.
#pragma once

#include <string_view>

namespace kx::api_param {

inline constexpr std::string_view kInputType = "inputmimetype";
inline constexpr std::string_view kMarkerMode = "markermode";
inline constexpr std::string_view kMaxInputLength = "maxinputlength";
inline constexpr std::string_view kLidVoiceSwitch = "lidvoiceswitch";
inline constexpr std::string_view kVolume = "volume";
inline constexpr std::string_view kRate = "rate";
inline constexpr std::string_view kPitch = "pitch";
inline constexpr std::string_view kWaitFactor = "waitfactor";
inline constexpr std::string_view kReadMode = "readmode";
// Inserted audio follows the volume and the rate of the speech.
inline constexpr std::string_view kInsertedVolume = "audioinsertervolume";
inline constexpr std::string_view kInsertedRate = "audioinserterrate";

}  // namespace kx::api_param
