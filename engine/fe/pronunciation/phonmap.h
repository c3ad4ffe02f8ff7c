// The component "phonmap": the phoneme maps of the voice, with the table IPhonmap.
#pragma once

#include "interfaces/phonmap.h"

namespace kx {

// Knows the versions 0 to 2, which are alike.
ErrorCode tts_kx_phonmap_GetInterface(u32 version, const ObjectInterface*& table);

}  // namespace kx
