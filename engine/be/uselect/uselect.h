// "uselect/bet1": chooses a recorded unit for each half of each phoneme. A long sentence is cut
// into blocks, so that synthesis can start before all of it is searched. Its table is an IUselect.
#pragma once

#include "interfaces/uselect.h"

namespace kx {

ErrorCode tts_kx_uselect_GetInterface(u32 version, const ObjectInterface*& table);

}  // namespace kx
