// The stream stage "fe/fe_unixlit": replaces each character of a text by the form that the language
// reads or spells, puts placeholders for phonetic input, and marks where the language changes.
#pragma once

#include "interfaces/component_interface.h"

namespace kx {

ErrorCode tts_kx_fe_unixlit_GetInterface(u32 version, const ObjectInterface*& table);

}  // namespace kx
