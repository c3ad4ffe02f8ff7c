// The stage "fe/fe_prmfx": it predicts the prominence of each word with the voice's IGTree model.
// A "PRM" annotation in the input takes precedence.
#pragma once

#include "interfaces/component_interface.h"

namespace kx {

ErrorCode tts_kx_fe_prmfx_GetInterface(u32 version, const ObjectInterface*& table);

}  // namespace kx
