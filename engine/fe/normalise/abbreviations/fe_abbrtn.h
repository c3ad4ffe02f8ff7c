// The stage "fe/fe_abbrtn": expands the abbreviations of a sentence from the dictionary "tn" into
// TOKEN_DCT records, and then removes the basic tokens and those that others cover.
#pragma once

#include "interfaces/component_interface.h"

namespace kx {

ErrorCode tts_kx_fe_abbrtn_GetInterface(u32 version, const ObjectInterface*& table);

}  // namespace kx
