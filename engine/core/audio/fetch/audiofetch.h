// The component "audiofetch": the audio fetch service of interfaces/audio_fetch.h.
#pragma once

#include "interfaces/audio_fetch.h"

namespace kx {

ErrorCode tts_kx_audiofetch_GetInterface(u32 version, const ObjectInterface*& table);

}  // namespace kx
