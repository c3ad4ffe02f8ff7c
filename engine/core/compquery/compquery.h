// The component "compquery": the component query of interfaces/comp_query.h.
#pragma once

#include "interfaces/comp_query.h"

namespace kx {

ErrorCode tts_kx_compquery_GetInterface(u32 version, const ObjectInterface*& table);

}  // namespace kx
