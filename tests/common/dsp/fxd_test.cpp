/*
 * Compares fixed-point arithmetic, noise, volume and time conversion with the same results worked
 * out in 64-bit or floating-point arithmetic. Random operands come from fixed seeds, so a failure
 * can be repeated. Exact equality is asked where the rounding is part of the contract, and a small
 * tolerance where a table or a split product loses bits.
 */
#include "common/dsp/fxd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "common/dsp/noise.h"
#include "common/dsp/unit_time.h"
#include "common/dsp/volume.h"

namespace kx {
namespace {

constexpr i32 kMax32 = std::numeric_limits<i32>::max();
constexpr i32 kMin32 = std::numeric_limits<i32>::min();

TEST(Fxd, SaturatesAtBothEnds) {
  EXPECT_EQ(tts_kx_fxd_S16SatAddS16S16(30000, 10000), 32767);
  EXPECT_EQ(tts_kx_fxd_S16SatSubS16S16(-30000, 10000), -32768);
  EXPECT_EQ(tts_kx_fxd_S32SatAddS32S32(kMin32, -1), kMin32);
  EXPECT_EQ(tts_kx_fxd_S32SatSubS32S32(0, kMin32), kMax32);
  // The doubled product is 2^31, one more than 32 bits can hold.
  EXPECT_EQ(tts_kx_fxd_S32FractMultS32S32(-32768, -32768), kMax32);
}

TEST(Fxd, MultipliesAgreeWithWideArithmetic) {
  std::mt19937 random(1);
  for (int i = 0; i < 20000; ++i) {
    const i32 a = Wrap32(random()), b = Wrap32(random());
    const i16 small = Wrap16(b);

    const int shift = 1 + i % 16;
    // The low half is unsigned and gets the rounding. The high half needs none, since it weighs
    // 65536 and the shift is at most 16. The sum is wrapped, not saturated.
    const i64 by_halves = (((a & 0xffff) * i64{small} + (1 << (shift - 1))) >> shift) +
                          ((i64{a >> 16} * small) << (16 - shift));
    ASSERT_EQ(tts_kx_fxd_S32ShMultRndS32S16(a, small, shift), Wrap32(by_halves));

    // Operands of 30 bits keep the cross terms within 32.
    const i64 exact = ShiftRound(i64{a >> 2} * (b >> 2), 15 + shift);
    const i32 product = tts_kx_fxd_S32ShMultRndS32S32(a >> 2, b >> 2, 15 + shift);
    // Taking the difference with wrapping keeps it small even when the two values lie on either
    // side of the 32-bit limit.
    ASSERT_NEAR(WrapSub(product, Wrap32(exact)), 0, 1);

    i16 hi = 0, lo = 0;
    tts_kx_fxd_DPFExtractS32S16S16(a, hi, lo);
    // The split keeps 31 bits, so the lowest bit of the value is lost.
    ASSERT_EQ(tts_kx_S32ComposeDPFS16S16(hi, lo), a & ~1);
    ASSERT_NEAR(tts_kx_fxd_S32ShDPFMultS32S16(hi, lo, small), a * (small / 32768.0), 3);
    ASSERT_NEAR(tts_kx_fxd_S32Q1616MultS32S32(a >> 9, b >> 9),
                ((a >> 9) & ~1) * (((b >> 9) & ~1) / 65536.0), 1);
  }
  // The cross terms, 0x7fff * 0xffff twice and the carry, wrap to -0x20000.
  EXPECT_EQ(tts_kx_fxd_S32ShMultRndS32S32(kMax32, kMax32, 31), 0x7fff * 0x7fff * 2 - 4);
}

TEST(Fxd, TwoWordSumIsExactAndKeepsItsSignsTogether) {
  std::mt19937 random(2);
  i32 hi = 0, lo = 0;
  i64 sum = 0;
  for (int i = 0; i < 5000; ++i) {
    const i32 x = Wrap32(random() - (sum > 0 ? 0 : 1));
    tts_kx_fxd_S64SatAddS32S32(hi, lo, x);
    sum += x;
    // The high word counts units of 2^31, not 2^32. Both words must have the same sign or be zero,
    // which the product below checks.
    ASSERT_EQ((i64{hi} << 31) + lo, sum);
    ASSERT_GE(i64{hi} * lo, 0);
  }
}

TEST(Fxd, DividesAndNormalises) {
  // 32768 / 3 is 10922.67, and the fraction is dropped towards zero for either sign.
  EXPECT_EQ(tts_kx_fxd_S16FractDivS32S32(1, 3), 10922);
  EXPECT_EQ(tts_kx_fxd_S16FractDivS32S32(-1, 3), -10922);
  EXPECT_EQ(tts_kx_fxd_S32FractDivS32S16(-7, 2), -114688);
  // The count is how far a value can be shifted left without changing sign: 1 goes to 0x4000 after
  // 14 and -1 to -32768 after 15. In 32 bits there are 16 more, but zero stays at 0.
  for (const auto& [x, shifts] : {std::pair{0, 0}, {1, 14}, {-1, 15}, {-32768, 0}, {0x3fff, 1}}) {
    EXPECT_EQ(tts_kx_fxd_S16NormS16(Wrap16(x)), shifts);
    EXPECT_EQ(tts_kx_fxd_S16NormS32(x), x == 0 ? 0 : shifts + 16);
  }
}

TEST(Fxd, SquareRootsRoundDownButForTheSpecialOnes) {
  for (i32 x = 0; x < 8000; ++x) {
    // These four are rounded to the nearest instead: the root of 1408 is 37.52 and gives 38.
    const bool special = x == 1408 || x == 2560 || x == 5120 || x == 7040;
    ASSERT_EQ(tts_kx_fxd_U16SqrtS32(x),
              special ? std::round(std::sqrt(x)) : std::floor(std::sqrt(x)));
  }
  EXPECT_EQ(tts_kx_fxd_U16SqrtS32(-4), 0);
  EXPECT_EQ(tts_kx_fxd_U16SqrtU32(0xffffffff), 65535);
  EXPECT_EQ(tts_kx_fxd_U16FractSqrtS32(kMax32), 32767);
}

TEST(Fxd, CosineLogAndPowerFollowTheRealFunctions) {
  // Angles are in radians times 65536, so the range is about 13.7 radians, over two turns, each
  // way.
  for (i32 angle = -900000; angle < 900000; angle += 997) {
    ASSERT_NEAR(tts_kx_fxd_S32CosS32(angle) / 65536.0, std::cos(angle / 65536.0), 0.01);
  }
  EXPECT_EQ(tts_kx_fxd_S32CosS32(0), 65536);
  for (int i = 1; i < 1023; ++i) {
    // The low five bits are ignored, which is why 31 is added. For i = 256 the value is 2560 *
    // log10(2), or 770 after truncation.
    ASSERT_EQ(tts_kx_fxd_S16Lookup10Log10S16S16(Wrap16(32 * i + 31)),
              std::trunc(2560 * std::log10(i / 128.0)));
  }
  // Index 0 would be the logarithm of zero, so it gives the lowest value instead.
  EXPECT_EQ(tts_kx_fxd_S16Lookup10Log10S16S16(31), -32768);
  EXPECT_EQ(tts_kx_fxd_S16Lookup10Log10S16S16(32736), 0);
  for (u16 x = 0; x <= 32768; x += 16) {
    const double exact = 4 * std::pow(10, x / 8192.0);
    // Multiples of 32 must match the rounded-down value exactly, as the tolerance is then 0.
    // Halfway between, it is 16 / 15, just over one.
    ASSERT_NEAR(tts_kx_fxd_U16LookupPow10U16U16(x), x % 32 ? exact : std::floor(exact),
                x % 32 / 15.0);
  }
}

TEST(Noise, EachValueIsTheSumOfTheSecondAndFifthBefore) {
  // The five values before the first output, oldest first. They must match the state of a new
  // generator.
  std::vector<i16> sums{Wrap16(0x4236), Wrap16(0xd818), Wrap16(0x78ac), Wrap16(0xdee2),
                        Wrap16(0xad57)};
  std::vector<i16> noise(40);
  NoiseGenerator().RandomQZ_S16Vector(noise, 1000);
  for (const i16 value : noise) {
    sums.push_back(Wrap16(sums.end()[-2] + sums.end()[-5]));
    // The gain of 1000 applies to the output only, while the sum fed back stays unscaled.
    EXPECT_EQ(value, std::floor(sums.back() * 1000 / 32768.0));
  }
}

TEST(Volume, ScalesByTheGainOfTheLevel) {
  const std::vector<i16> input{-32768, -16385, -1, 0, 1, 1000, 16385, 32767};
  const auto scaled = [&](u32 level) {
    std::vector<i16> samples = input;
    tts_kx_vol_ScaleToLevel(samples, level);
    return samples;
  };
  EXPECT_EQ(scaled(80), input);
  EXPECT_EQ(scaled(0), std::vector<i16>(input.size()));
  // Level 100 doubles, but 1000 gives 1999, so the gain is a little under 2. Clipping is
  // symmetric, at -32767 and 32767.
  EXPECT_EQ(scaled(100), (std::vector<i16>{-32767, -32767, -2, 0, 1, 1999, 32767, 32767}));
  EXPECT_EQ(scaled(0xffffffff), scaled(100));
  for (u32 level = 2; level <= 100; ++level) {
    // Twenty levels are a factor of two, with 80 as the neutral one: level 60 halves.
    EXPECT_NEAR(std::log2(scaled(level).at(5) / 1000.0), (level - 80.0) / 20, 0.03) << level;
  }
}

TEST(UnitTime, RoundsToSamplesAlsoHoursIntoAFont) {
  // Time counts in tenths of a millisecond, so this is 3600 seconds at 22050 Hz. The product
  // before the division needs more than 32 bits.
  EXPECT_EQ(tts_kx_Convert2Samples(22050, 36'000'000), 79'380'000);
  EXPECT_EQ(tts_kx_Convert2Samples(16000, 44'000'000), 70'560'000);
  // 5.5 samples are rounded up.
  EXPECT_EQ(tts_kx_Convert2Samples(11025, 5), 6);
  // A pause is exactly as long as it says, as the audio inserter counts it.
  EXPECT_EQ(tts_kx_Convert2SamplesX(8000, 200), 1600);
  EXPECT_EQ(tts_kx_Convert2SamplesX(16000, 300), 4800);
  // Here time counts in whole milliseconds, and 33.075 gives 33.
  EXPECT_EQ(tts_kx_Convert2SamplesX(11025, 3), 33);
  // A result too large for 32 bits stops at the maximum, and a negative time gives 0.
  EXPECT_EQ(tts_kx_Convert2SamplesX(22050, kMax32), kMax32);
  EXPECT_EQ(tts_kx_Convert2SamplesX(22050, -5), 0);
  EXPECT_EQ(tts_kx_Convert2SamplesX(44100, 5), 0);
}

}  // namespace
}  // namespace kx
