// The pipeline stage "synth/bet1b", which joins selected units of a polyphone voice into speech,
// and "synth_rhelp2_lkp", an IRhelp2Lookup, through which "synth/bet1" reads such a voice.
#pragma once

#include "interfaces/unit_lookup.h"

namespace kx {

ErrorCode tts_kx_synth_bet1b_GetInterface(u32 version, const ObjectInterface*& table);
ErrorCode tts_kx_rhelp2_lookup_GetInterface(u32 version, const ObjectInterface*& table);

}  // namespace kx
