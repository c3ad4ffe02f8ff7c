// The mel scale ln(1 + f / 700). Both axes are Q15 fractions of the sample rate, and the Nyquist
// frequency maps to itself.
#pragma once

#include <span>

#include "be/parametric/harmonic/numeric/arithmetic.h"

namespace kx::harmonic {

inline constexpr i32 kNyquist = kOneQ15 / 2;

class MelTable {
 public:
  static constexpr i32 kGridStep = 16;

  // For 8000, 11000, 16000 or 22000 Hz.
  Status Init(i32 sample_rate);

  i32 Get_MelValue(i32 frequency) const {
    return GetInterpolatedValue(values_,
                                std::clamp(frequency, 0, kNyquist) * (kOneQ12 / kGridStep));
  }

  void Get_MelValues(std::span<const i32> frequencies, std::span<i32> warped) const {
    for (size_t i = 0; i < frequencies.size(); ++i) warped[i] = Get_MelValue(frequencies[i]);
  }

 private:
  std::span<const i16> values_;
};

}  // namespace kx::harmonic
