// The component "pp/wparser_dctplusrules": Thai words by the longest dictionary match, and by
// syllable rules where the dictionary knows none.
#pragma once

#include "interfaces/component_interface.h"

namespace kx {

ErrorCode tts_kx_wparserDctPlusRules_GetInterface(u32 version, const ObjectInterface*& table);

}  // namespace kx
