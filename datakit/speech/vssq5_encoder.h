// The encoder of vssq5, a 5-bit ADPCM.
#pragma once

#include "datakit/speech/coded_speech.h"

namespace kx::datakit {

// `frame_samples` is a multiple of 8 up to 8184, else this throws std::invalid_argument. The last
// frame is filled up with silence.
CodedSpeech EncodeVssq5(std::span<const i16> pcm, u32 frame_samples = 320);

}  // namespace kx::datakit
