// The stage "audioinserter". It stands behind the back end and passes audio and markers on. At each
// MARKER_INSERT_AUDIO it puts the named audio into the speech, and later markers move behind it.
#pragma once

#include "interfaces/component_interface.h"

namespace kx {

ErrorCode tts_kx_audioinserter_GetInterface(u32 version, const ObjectInterface*& table);

}  // namespace kx
