// The stage "voice_switch": it turns the voice escapes of the text into pipeline switches.
#pragma once

#include "interfaces/component_interface.h"

namespace kx {

ErrorCode tts_kx_voice_switch_GetInterface(u32 version, const ObjectInterface*& table);

}  // namespace kx
