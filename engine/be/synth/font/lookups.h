// The components "synth_lkp", whose table is an ILookup, and "synth_pmk_lkp", an IPmkLookup.
#pragma once

#include "interfaces/unit_lookup.h"

namespace kx {

ErrorCode tts_kx_lookup_GetInterface(u32 version, const ObjectInterface*& table);
ErrorCode tts_kx_pmk_lookup_GetInterface(u32 version, const ObjectInterface*& table);

}  // namespace kx
