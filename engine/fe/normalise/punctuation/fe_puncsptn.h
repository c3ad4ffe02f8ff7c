// The stage "fe/fe_puncsptn": turns the text of a sentence into its normalised form. It has the
// rules disambiguate the punctuation, puts the spoken forms of the tokens in, and normalises the
// blanks.
#pragma once

#include "interfaces/component_interface.h"

namespace kx {

ErrorCode tts_kx_fe_puncsptn_GetInterface(u32 version, const ObjectInterface*& table);

}  // namespace kx
