// The domain manager's entry point; interfaces/domain_mngr.h has its table.
#pragma once

#include "interfaces/domain_mngr.h"

namespace kx {

ErrorCode tts_kx_domain_mngr_GetInterface(u32 version, const ObjectInterface*& table);

}  // namespace kx
