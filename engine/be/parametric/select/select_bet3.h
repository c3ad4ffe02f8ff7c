// "select/bet3", the first stage of the parametric back end: it turns the sentence in the
// linguistic database into frames of speech parameters for "synth/bet3".
#pragma once

#include "interfaces/component_interface.h"

namespace kx {

ErrorCode tts_kx_select_bet3_GetInterface(u32 version, const ObjectInterface*& table);

}  // namespace kx
