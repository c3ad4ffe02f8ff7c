// The stage "fe/fe_clcml" has stretches in another language, or of a special type of text,
// transcribed by a nested front end, and passes them on as phonetic input.
#pragma once

#include "interfaces/component_interface.h"

namespace kx {

ErrorCode tts_kx_fe_clcml_GetInterface(u32 version, const ObjectInterface*& table);

}  // namespace kx
