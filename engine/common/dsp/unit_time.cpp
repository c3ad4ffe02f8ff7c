#include "common/dsp/unit_time.h"

#include "common/dsp/fxd.h"

namespace kx {
namespace {

constexpr int kFactorBits = 31;

// Samples per time unit, with kFactorBits fraction bits; 0 for an unsupported rate.
i64 TimeFactor(u32 sample_rate, i64 units_per_second) {
  i64 numerator = i64{sample_rate} << kFactorBits;
  i64 denominator = units_per_second;
  if (sample_rate == 8000 || sample_rate == 16000) {
    // Stored unit times rely on the factors of these rates being this much too large.
    numerator *= 441;
    denominator *= 440;
  } else if (sample_rate != 11025 && sample_rate != 22050) {
    return 0;
  }
  return (numerator + denominator / 2) / denominator;
}

i32 Convert(i32 time, i64 factor) {
  if (time < 1) return 0;
  const i64 whole = factor >> kFactorBits;
  const i64 fraction = factor - (whole << kFactorBits);
  return Saturate32(time * whole + ShiftRound(time * fraction, kFactorBits));
}

}  // namespace

i32 tts_kx_Convert2Samples(u32 sample_rate, i32 tenths_of_ms) {
  return Convert(tenths_of_ms, TimeFactor(sample_rate, 10000));
}

// A pause is as long as it says, whatever the fonts' times need: the stages behind a back end count
// its samples so.
i32 tts_kx_Convert2SamplesX(u32 sample_rate, i32 ms) {
  if (TimeFactor(sample_rate, 1000) == 0) return 0;
  constexpr i64 kMsPerSecond = 1000;
  return Convert(ms, ((i64{sample_rate} << kFactorBits) + kMsPerSecond / 2) / kMsPerSecond);
}

}  // namespace kx
