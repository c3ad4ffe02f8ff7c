// Turns the times of voice fonts and pauses into samples. The engine and the font writer share
// these functions, because a unit's first sample must come out the same in both.
#pragma once

#include "common/base/types.h"

namespace kx {

// Tenths of a millisecond, and milliseconds, as the nearest number of samples. Both give 0 for a
// time below 1 and for a sampling rate other than 8000, 11025, 16000 and 22050 Hz, and saturate.
i32 tts_kx_Convert2Samples(u32 sample_rate, i32 tenths_of_ms);
i32 tts_kx_Convert2SamplesX(u32 sample_rate, i32 ms);

}  // namespace kx
