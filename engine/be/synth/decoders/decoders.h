// The components "decoder/155mrf22" and "decoder/vssq5". Their tables are dec_I.
#pragma once

#include "interfaces/speech_decoder.h"

namespace kx {

ErrorCode tts_kx_qsmc_155mrf22_GetInterface(u32 version, const ObjectInterface*& table);
ErrorCode tts_kx_qsmc_vssq5_GetInterface(u32 version, const ObjectInterface*& table);

}  // namespace kx
