// "be/featextract": the first stage of a unit-selection back end. It turns each sentence into its
// markers and a FeatVectorRecord for each phoneme, and clears the linguistic database.
#pragma once

#include "interfaces/component_interface.h"

namespace kx {

ErrorCode tts_kx_featextract_GetInterface(u32 version, const ObjectInterface*& table);

}  // namespace kx
