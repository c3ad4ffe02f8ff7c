// The component "inetspi": the URI fetch service of interfaces/inet.h.
#pragma once

#include "interfaces/inet.h"

namespace kx {

ErrorCode tts_kx_inetspi_GetInterface(u32 version, const ObjectInterface*& table);

}  // namespace kx
