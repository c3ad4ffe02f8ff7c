// Turns the times of voice fonts and pauses into samples. The engine and the font writer share
// these functions, because a unit's first sample must come out the same in both.
#pragma once

#include "common/base/types.h"

namespace kx {

// Tenths of a millisecond of a font, and milliseconds of a pause, as the nearest number of samples.
// Font times at 8000 and 16000 Hz count 441/440 samples more than a plain conversion; pauses do
// not. Both give 0 for a time below 1 and for a sampling rate other than 8000, 11025, 16000 and
// 22050 Hz, and saturate.
i32 tts_kx_Convert2Samples(u32 sample_rate, i32 tenths_of_ms);
i32 tts_kx_Convert2SamplesX(u32 sample_rate, i32 ms);

}  // namespace kx
