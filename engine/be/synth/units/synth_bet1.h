// The pipeline stage "synth/bet1", which joins selected units into speech.
#pragma once

#include "interfaces/component_interface.h"

namespace kx {

ErrorCode tts_kx_synth_GetInterface(u32 version, const ObjectInterface*& table);

}  // namespace kx
