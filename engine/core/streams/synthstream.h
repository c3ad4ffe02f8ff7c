// The component "synthstream": the stream service of interfaces/synth_stream.h.
#pragma once

#include "interfaces/synth_stream.h"

namespace kx {

ErrorCode tts_kx_synthstream_GetInterface(u32 version, const ObjectInterface*& table);

}  // namespace kx
