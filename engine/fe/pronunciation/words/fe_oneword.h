// The stage "fe/fe_oneword": cuts the normalised text of a sentence into word records and gives
// each its transcription. docs/formats/language-entries.md describes the dictionary and the
// records.
#pragma once

#include "interfaces/component_interface.h"

namespace kx {

ErrorCode tts_kx_fe_oneword_GetInterface(u32 version, const ObjectInterface*& table);

}  // namespace kx
