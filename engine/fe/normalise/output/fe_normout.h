// The stage "fe/fe_normout": lets the rule module "normout" rewrite the written form of a sentence
// whose words are known. It may change words, join neighbours and change case and gender tags.
#pragma once

#include "interfaces/component_interface.h"

namespace kx {

ErrorCode tts_kx_fe_normout_GetInterface(u32 version, const ObjectInterface*& table);

}  // namespace kx
