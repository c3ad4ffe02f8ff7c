// The component "fe/fe_dctlkp": the dictionary service, with the table IFeDctLkp.
#pragma once

#include "interfaces/fe_dctlkp.h"

namespace kx {

ErrorCode tts_kx_fe_dctlkp_GetInterface(u32 version, const ObjectInterface*& table);

}  // namespace kx
