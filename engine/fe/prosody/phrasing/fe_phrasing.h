// The stage "fe/fe_phrasing": it divides each sentence into phrases and gives every word the pause
// behind it.
#pragma once

#include "interfaces/component_interface.h"

namespace kx {

ErrorCode tts_kx_fe_phrasing_GetInterface(u32 version, const ObjectInterface*& table);

}  // namespace kx
