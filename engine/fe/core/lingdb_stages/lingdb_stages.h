// The two stages between the streams and the linguistic database.
#pragma once

#include "interfaces/component_interface.h"

namespace kx {

// "fe/fe_initlingdb" fills the database with one sentence: its text, markers and tokens.
ErrorCode tts_kx_fe_initlingdb_GetInterface(u32 version, const ObjectInterface*& table);

// "fe/fe_deinitlingdb" writes the sentence out as text, markers and phonemes, and clears it. It
// ends a pipeline that delivers phoneme text; the back ends read the database themselves.
ErrorCode tts_kx_fe_deinitlingdb_GetInterface(u32 version, const ObjectInterface*& table);

}  // namespace kx
