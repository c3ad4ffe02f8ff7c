// The parameters through which a voice is given add-ons: further unit databases whose units are
// numbered behind the voice's own.
#pragma once

#include "common/base/mrblstring.h"
#include "common/base/strings.h"

namespace kx {

// The add-on whose data were opened or closed last; empty after a change of voice.
inline constexpr std::string_view kVoiceAddonParameter = "voiceaddon";
// Before an add-on's name: the global id of its first unit.
inline constexpr std::string_view kAddonOffsetPrefix = "voiceaddonoffset.";
// Before an add-on's name: 1 when it was built with other settings than the voice.
inline constexpr std::string_view kAddonUsagePrefix = "voiceaddonusage.";

// The name of the parameter that lists a voice's add-ons.
inline ErrorCode AddonListParameter(std::string_view voice, mrblstring& parameter) {
  KX_TRY(parameter.AssignAll({"voiceaddons.", voice}));
  MakeLower(parameter.span());
  return kOk;
}

// The names in such a list. Each ends with a ';', so what follows the last one is no name.
constexpr Tokens AddonNames(std::string_view list) {
  return {list.substr(0, list.rfind(';') + 1), ";"};
}

constexpr bool ListsAddon(std::string_view list, std::string_view name) {
  for (std::string_view listed : AddonNames(list)) {
    if (listed == name) return true;
  }
  return false;
}

}  // namespace kx
