// The stage "fe/tokentn" gives numbers, dates, amounts and the like their spoken form: by the
// language's token rules (docs/token-rules.md) it replaces runs of basic tokens with a
// TOKEN_INT_TN.
#pragma once

#include "interfaces/component_interface.h"

namespace kx {

ErrorCode tts_kx_tokentn_GetInterface(u32 version, const ObjectInterface*& table);

}  // namespace kx
