// Sines, noise and the de-emphasis response, all built at compile time.
#pragma once

#include <array>

#include "be/parametric/harmonic/numeric/arithmetic.h"

namespace kx::harmonic {

struct Complex {
  i32 re = 0;
  i32 im = 0;
};

// Cosine and sine in Q15 over one cycle. A coarser table is every 2nd, 4th or 8th entry.
using SinTable = std::array<Complex, kPhaseCycle>;
extern const SinTable kSinTable;       // 1.0 is 32767
extern const SinTable kExactSinTable;  // 1.0 is 32768

// `phase` counts modulo kPhaseCycle.
inline Complex Polar(i32 amplitude, u32 phase) {
  const Complex unit = kSinTable[phase % kPhaseCycle];
  return {static_cast<i32>(ShiftRoundAway(i64{amplitude} * unit.re, kQ15)),
          static_cast<i32>(ShiftRoundAway(i64{amplitude} * unit.im, kQ15))};
}

// Gaussian noise with a deviation of 0.25 in Q15.
extern const std::array<i32, 256> alfNormalNoise;

// The one random sequence behind frequency jitter and noise phases.
class Random {
 public:
  constexpr u32 Next() {
    seed_ = seed_ * 1664525 + 1013904223;
    return (seed_ >> 11) + seed_;
  }
  i32 RandNorm() { return alfNormalNoise[Next() % alfNormalNoise.size()]; }

 private:
  u32 seed_ = 12345;
};

// The de-emphasis filter is y[t] = x[t] + 0.97 y[t - 1].
inline constexpr i32 kDeemphasisCoefficient = 31785;  // Q15

// Its power response over that at DC, in Q15, from DC to just below the Nyquist frequency.
extern const std::array<i32, 256> alDeemphFilterFreqResponse;

}  // namespace kx::harmonic
