// The component "fe/fe_depes": the rewrite-rule engine, with the table IFeDepes.
#pragma once

#include "interfaces/fe_depes.h"

namespace kx {

ErrorCode tts_kx_fe_depes_GetInterface(u32 version, const ObjectInterface*& table);

}  // namespace kx
