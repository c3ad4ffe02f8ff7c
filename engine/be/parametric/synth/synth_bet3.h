// The stage "synth/bet3", the last of a parametric voice.
#pragma once

#include "interfaces/component_interface.h"

namespace kx {

ErrorCode tts_kx_synth_bet3_GetInterface(u32 version, const ObjectInterface*& table);

}  // namespace kx
