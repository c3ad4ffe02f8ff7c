/*
 * Checks 16.16 fixed-point arithmetic against exact 64-bit results for all pairs of edge and
 * random operands, and the exponential against fixed values, its cached form and std::exp.
 */
#include "common/base/fix16.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace kx {
namespace {

std::vector<fix16> Operands() {
  std::vector<fix16> values = {0,          1,         -1,        kFix16One,
                               -kFix16One, kFix16Max, kFix16Min, kFix16Min + 1};
  std::mt19937 random(4);
  // The random shift spreads the sizes, from full range down to 0 and -1.
  for (int i = 0; i < 400; ++i) values.push_back(fix16(random()) >> (random() % 32));
  return values;
}

fix16 OrOverflow(i64 exact) {
  return exact < kFix16Min || exact > kFix16Max ? kFix16Overflow : exact;
}
fix16 Clamped(i64 exact) { return std::clamp<i64>(exact, kFix16Min, kFix16Max); }

TEST(Fix16, AgreesWithWideIntegers) {
  const std::vector<fix16> operands = Operands();
  for (i64 a : operands) {
    for (i64 b : operands) {
      ASSERT_EQ(tts_kx_fix16_add(a, b), OrOverflow(a + b));
      ASSERT_EQ(tts_kx_fix16_sub(a, b), OrOverflow(a - b));
      // The shift rounds down: -1 times 1 gives -1, not 0.
      ASSERT_EQ(tts_kx_fix16_mul(a, b), OrOverflow(a * b >> 16));
      ASSERT_EQ(tts_kx_fix16_sadd(a, b), Clamped(a + b));
      ASSERT_EQ(tts_kx_fix16_ssub(a, b), Clamped(a - b));
      ASSERT_EQ(tts_kx_fix16_smul(a, b), Clamped(a * b >> 16));
      if (b == 0) continue;
      // From a divisor of 16.0 (0x100000) up, the quotient may be off by one.
      const int tolerance = std::abs(b) >= 0x100000 ? 1 : 0;
      ASSERT_NEAR(tts_kx_fix16_sdiv(a, b), Clamped(a * 65536 / b), tolerance) << a << " / " << b;
    }
  }
  EXPECT_EQ(tts_kx_fix16_div(kFix16One, 0), kFix16Overflow);
  EXPECT_EQ(tts_kx_fix16_div(1000 * kFix16One, 20 * kFix16One), 50 * kFix16One);
}

TEST(Fix16, ExponentialIsTheSeriesWithOrWithoutCache) {
  EXPECT_EQ(tts_kx_fix16_exp(32768), 108049);
  EXPECT_EQ(tts_kx_fix16_exp(-32768), 39749);
  EXPECT_EQ(tts_kx_fix16_exp(131072), 484245);
  // e^(681392 / 65536) just reaches 32768, past the largest value; the next line falls just below
  // 1 / 65536.
  EXPECT_EQ(tts_kx_fix16_exp(681392), kFix16Max);
  EXPECT_EQ(tts_kx_fix16_exp(-726818), 0);
  Fix16ExpCache cache;
  for (fix16 x = -730000; x < 690000; x += 50) {
    // Each x is new, so an entry left by another x must not answer for it.
    ASSERT_EQ(tts_kx_fix16_exp_cache(x, cache), tts_kx_fix16_exp(x));
    if (std::abs(x) < 2 * kFix16One) {
      ASSERT_NEAR(tts_kx_fix16_exp(x), 65536 * std::exp(x / 65536.0), 12);
    }
  }
}

}  // namespace
}  // namespace kx
