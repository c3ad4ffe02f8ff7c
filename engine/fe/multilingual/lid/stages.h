// The two stages that stand behind the word parser in a pipeline for text of several languages.
#pragma once

#include "interfaces/component_interface.h"

namespace kx {

// "fe/fe_lid" passes the text on and marks where its language changes.
ErrorCode tts_kx_fe_lid_GetInterface(u32 version, const ObjectInterface*& table);

// "fe/fe_voice_switch" has the engine change to a voice of that language at those markers.
ErrorCode tts_kx_fe_voice_switch_GetInterface(u32 version, const ObjectInterface*& table);

}  // namespace kx
