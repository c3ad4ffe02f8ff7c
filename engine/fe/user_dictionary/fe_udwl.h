// The component "fe/fe_udwl": the user dictionaries that an application has loaded.
#pragma once

#include "interfaces/fe_udwl.h"

namespace kx {

ErrorCode tts_kx_fe_udwl_GetInterface(u32 version, const ObjectInterface*& table);

}  // namespace kx
