/*
 * Computes e^x as a product of stored factors, one for each set bit of the argument, keeping
 * mantissa and exponent apart so that very large and very small results fit.
 */
#include "be/parametric/mlsa/exp.h"

#include <array>

#include "common/dsp/fxd.h"

namespace kx::mlsa {
namespace {

constexpr int kFirstBit = 10;
constexpr int kMantissaBits = 31;
constexpr i32 kHalf = 1 << (kMantissaBits - 1);

// The factor that each bit of the argument stands for, from kFirstBit to the sign, is
// mantissa * 2^(scale - 15).
constexpr std::array<i32, 22> exp_mantissa_lut{
    16385, 16385, 16386, 16388, 16392, 16400, 16416, 16448, 16513, 16642, 16904,
    17441, 18566, 21037, 27013, 22268, 30266, 27954, 23848, 17356, 18385, 26023};
constexpr std::array<i16, 22> exp_scale_lut{1, 1, 1, 1, 1, 1, 1, 1,  1,  1,  1,
                                            1, 1, 1, 1, 2, 3, 6, 12, 24, 47, -92};

void DoubleMantissa(Normalised& number) {
  number.mantissa *= 2;
  --number.exponent;
}

}  // namespace

i32 Normalised::ToFixed(int fraction_bits) const {
  const int shift = kMantissaBits - exponent - fraction_bits;
  // For e^0, which is 2^30 with exponent 1, 16 fraction bits give a shift of 14 and so 65536.
  return shift < 0 ? std::numeric_limits<i32>::max() : mantissa >> std::min(shift, kMantissaBits);
}

Normalised tts_kx_exp_S7_25(i32 x) {
  constexpr int kQ15 = 15;
  constexpr i32 kRoundsToHalf = kHalf - (1 << (kQ15 - 2));
  Normalised result{kHalf, 1};
  for (size_t i = 0; i < exp_mantissa_lut.size(); ++i) {
    if ((u32(x) >> (kFirstBit + i) & 1) == 0) continue;
    // The rounded mantissa is at most 2^16 and a table entry is below 2^15, so the product fits 31
    // bits.
    result.mantissa = i32(ShiftRound(result.mantissa, kQ15)) * exp_mantissa_lut[i];
    result.exponent += exp_scale_lut[i];
    // Just below kHalf no doubling is needed yet, since the next rounding gives 2^15 anyway.
    if (result.mantissa < kRoundsToHalf) DoubleMantissa(result);
  }
  while (result.mantissa < kHalf) DoubleMantissa(result);
  return result;
}

}  // namespace kx::mlsa
