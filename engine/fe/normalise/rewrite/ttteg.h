// The stage "ttt/re" rewrites the whole text of a request with the rule sets that are loaded as its
// resources (docs/rewriting.md). It stands before the text parser, so rules see escape sequences
// and can write them.
#pragma once

#include "interfaces/component_interface.h"

namespace kx {

ErrorCode tts_kx_ttteg_GetInterface(u32 version, const ObjectInterface*& table);

}  // namespace kx
