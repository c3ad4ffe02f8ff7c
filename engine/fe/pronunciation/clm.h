// The component "fe_clm": cross-language phoneme mapping, with the table ICLM.
#pragma once

#include "interfaces/clm.h"

namespace kx {

ErrorCode tts_kx_CLM_GetInterface(u32 version, const ObjectInterface*& table);

}  // namespace kx
