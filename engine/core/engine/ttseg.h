// The component "tts/eng": the engine object of interfaces/ttseg.h.
#pragma once

#include "interfaces/ttseg.h"

namespace kx {

// Knows the versions 0 and kTtsEgVersion.
ErrorCode tts_kx_ttseg_GetInterface(u32 version, const ObjectInterface*& table);

}  // namespace kx
