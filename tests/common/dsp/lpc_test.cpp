/*
 * Tests the conversion of line spectral pairs to predictor coefficients, and the filters that use
 * them, against a floating-point reference. One set of ten values, kLsp, runs through all the
 * conversions, and its coefficients then drive each form of synthesis and inverse filter over the
 * same voiced signal. The repair of badly ordered values and the small helpers are checked with
 * values worked out by hand.
 */
#include <gmock/gmock.h>

#include "common/dsp/lpc_filters.h"
#include "common/dsp/lsp.h"
#include "tests/support/lpc_reference.h"
#include "tests/support/signals.h"

namespace kx {
namespace {

using test::Pcm;
using test::Reals;
using testing::ElementsAre;

const std::vector<i16> kLsp{1800, 2600, 5200, 7000, 9900, 12500, 15000, 18200, 20500, 23000};

// On this scale kLspPi stands for pi, which gives the reference its angles in radians.
Reals Radians(const std::vector<i16>& lsp) {
  Reals radians;
  for (const i16 value : lsp) radians.push_back(value * std::numbers::pi / kLspPi);
  return radians;
}

TEST(Lsp, CosinesAreTheRoundedOnesOfTheTableStep) {
  for (i16 angle = 0; angle < kLspPi; ++angle) {
    i16 narrow = 0;
    i32 wide = 0;
    tts_kx_fxd_LspToCosLsp({&angle, 1}, {&narrow, 1});
    tts_kx_fxd_LspToCosLsp__32BIT({&angle, 1}, {&wide, 1});
    const auto cosine = [&](int steps) {
      // The first division is between integers, so the angle drops to the table step below it
      // before the cosine is taken: 8192 steps to pi for the narrow form and 16384 for the wide
      // one.
      return std::cos(angle * steps / kLspPi * std::numbers::pi / steps);
    };
    // The cosine of 0 would be 32768, which 16 bits can't hold.
    ASSERT_EQ(narrow, std::min(32767.0, std::round(32768 * cosine(8192))));
    ASSERT_EQ(wide, std::round((1 << 23) * cosine(16384)));
  }
  std::vector<i16> outside{kLspPi, -9000};
  tts_kx_fxd_LspToCosLsp(outside, outside);
  // Angles outside the range are treated as 0. Input and output are the same vector here, so the
  // conversion must work in place.
  EXPECT_THAT(outside, ElementsAre(32767, 32767));
}

TEST(Lsp, AllFormsGiveTheCoefficientsOfTheReference) {
  const size_t order = kLsp.size();
  std::vector<i16> cosines(order), q12(order), subframes(2 * order);
  std::vector<i32> wide_cosines(order), q28(order), wide_q28(order);
  tts_kx_fxd_LspToAi(kLsp, q12);
  tts_kx_fxd_LspToCosLsp(kLsp, cosines);
  tts_kx_fxd_HighPrecisionCosLspToAi(cosines, q28);
  tts_kx_fxd_LspToCosLsp__32BIT(kLsp, wide_cosines);
  tts_kx_fxd_HighPrecisionCosLspToAi__32BIT(wide_cosines, wide_q28);
  std::vector<i16> lower = kLsp, halfway = kLsp;
  // The first subframe is expected halfway between the two sets, 500 below kLsp, and the second at
  // kLsp itself.
  for (size_t k = 0; k < order; ++k) lower[k] -= 1000, halfway[k] -= 500;
  tts_kx_fxd_LspToSubFrameAi(kLsp, lower, subframes);

  const Reals a = test::LspToPolynomial(Radians(kLsp));
  const Reals halfway_a = test::LspToPolynomial(Radians(halfway));
  for (size_t k = 0; k < order; ++k) {
    // The reference begins with the leading 1, which the fixed-point forms leave out, hence k + 1.
    // The scales are 2^12 and 2^28.
    EXPECT_NEAR(std::ldexp(q12[k], -12), a[k + 1], 0.003);
    EXPECT_NEAR(std::ldexp(q28[k], -28), a[k + 1], 0.003);
    EXPECT_NEAR(std::ldexp(wide_q28[k], -28), a[k + 1], 0.001);
    EXPECT_NEAR(std::ldexp(subframes[k], -12), halfway_a[k + 1], 0.005);
    EXPECT_EQ(subframes[order + k], q12[k]);
  }
}

TEST(Lsp, OrderCheckSortsAndOpensNarrowGaps) {
  const struct {
    std::vector<i16> in, out;
    u32 mode = 3;
  } cases[] = {
      {{1100, 1000}, {889, 1211}},
      {{1100, 1000}, {1000, 1100}, 2},
      {{1000, 2000}, {1000, 2000}},
      {{100, 200}, {13, 344}},                               // by way of {50, 311} and {25, 341}
      {{25500, 25600}, {25368, 25702}},                      // by way of {25389, 25668}
      {{1000, 1500, 1600, 5000}, {1000, 1367, 1722, 5000}},  // by way of {1411, 1711}
      {{4, 3, 2, 1}, {2, 1, 3, 4}, 0},                       // two passes only
  };
  // Taken by value, as the check changes the vector in place.
  for (auto [lsp, expected, mode] : cases) {
    EXPECT_TRUE(tts_kx_fxd_OrderCheckLsp(lsp, mode));
    EXPECT_EQ(lsp, expected);
  }
  std::vector<i16> crowded(16, 5000);
  // Sixteen equal values can't be parted far enough, and the caller is told so.
  EXPECT_FALSE(tts_kx_fxd_SmoothLsp(crowded, 3));
}

TEST(Lsp, SpacesInterpolatesAndTilts) {
  std::vector<i16> lsp(16);
  EXPECT_FALSE(tts_kx_fxd_LinSpace({}, 0, kLspPi));
  EXPECT_TRUE(tts_kx_fxd_LinSpace(lsp, 0, kLspPi));
  // Sixteen values divide the range into 17 gaps with both ends left out: the first is one step of
  // 1513 and the last is 16 of them.
  EXPECT_EQ(lsp.front(), 1513);
  EXPECT_EQ(lsp.back(), 24208);
  tts_kx_fxd_InterpolateVectors(lsp, lsp, lsp, 0);
  // Mixing a vector with itself isn't exact: one unit is lost.
  EXPECT_EQ(lsp.front(), 1512);
  // Evenly spread values have no tilt, while values crowded at the low end come close to the full
  // factor.
  EXPECT_EQ(tts_kx_fxd_LspToTilt(std::array<i16, 5>{0, 5000, 10000, 15000, 20000}, 32767), 0);
  EXPECT_GT(tts_kx_fxd_LspToTilt(std::array<i16, 5>{0, 500, 1000, 1500, 2000}, 32767), 32000);
}

TEST(LpcFilters, EveryFormMatchesTheReferenceAcrossBlocks) {
  constexpr size_t kBlock = 50;
  const size_t order = kLsp.size();
  std::vector<i16> lpc(order), cosines(order);
  tts_kx_fxd_LspToAi(kLsp, lpc);
  tts_kx_fxd_LspToCosLsp(kLsp, cosines);
  // The two filters that work directly on cosines take them at half scale.
  for (i16& cosine : cosines) cosine >>= 1;

  Pcm input = test::Voiced(4 * kBlock, 8000, 300);
  // Leaves headroom, because the synthesis filters amplify and a clipped sample would spoil the
  // comparison.
  for (i16& sample : input) sample /= 16;
  const Reals a = test::LspToPolynomial(Radians(kLsp));
  Reals all_pole, all_zero = test::Convolve({input.begin(), input.end()}, a);
  for (const i16 sample : input) test::FilterAllPole(a, sample, all_pole);
  // The convolution runs on past the input by the filter's order, and that tail is dropped.
  all_zero.resize(input.size());

  std::vector<i32> state, other_state(order + kBlock);
  // Filters a copy in place, 50 samples at a time. The state is cleared once for each filter and
  // then carried from block to block, so a form that loses its history at a block's edge fails.
  // Its size differs: the order alone, the order and a block, or two per order and two more.
  const auto run = [&](size_t state_size, auto filter) {
    Pcm pcm = input;
    state.assign(state_size, 0);
    for (size_t i = 0; i < pcm.size(); i += kBlock) filter(std::span(pcm).subspan(i, kBlock));
    return pcm;
  };
  // Goes with the circular state of the modulo form and must persist between its blocks just as
  // the state does.
  size_t oldest = 0;
  for (const Pcm& pcm : {
           run(order, [&](auto x) { tts_kx_fxd_SynthesisFilter(x, x, lpc, state); }),
           run(order + kBlock,
               [&](auto x) { tts_kx_fxd_FastSynthesisFilter(x, x, lpc, 12, state); }),
           run(order,
               [&](auto x) {
                 tts_kx_fxd_FastSynthesisFilterModuloBuffer(x, x, lpc, 12, state, oldest);
               }),
           run(order + kBlock,
               [&](auto x) { tts_kx_fxd_FastIirFilter(x, x, lpc, {}, 12, state, other_state); }),
           run(2 * order + 2,
               [&](auto x) {
                 for (i16& s : x) s = tts_kx_fxd_LspSynthesisFilter(s, cosines, state);
               }),
       }) {
    EXPECT_GT(test::SnrDb(all_pole, pcm), 38);  // the cosine table sets this limit
  }
  for (const Pcm& pcm : {
           run(order, [&](auto x) { tts_kx_fxd_InverseSynthesisFilter(x, x, lpc, state); }),
           run(order + kBlock,
               [&](auto x) { tts_kx_fxd_FastInverseSynthesisFilter(x, x, lpc, 12, state); }),
           run(2 * order + 2,
               [&](auto x) {
                 for (i16& s : x) s = tts_kx_fxd_LspInverseSynthesisFilter(s, cosines, state);
               }),
       }) {
    EXPECT_GT(test::SnrDb(all_zero, pcm), 45);
  }
}

TEST(LpcFilters, SmallHelpersGiveTheWorkedValues) {
  std::vector<i16> two(2);
  // a1 = k1 (1 + k2), a2 = k2 for k1 = -0.5, k2 = 0.25.
  const std::vector<i16> lpc{-2560, 1024};
  tts_kx_fxd_AiToParCor(lpc, two);
  // a1 is -0.5 * 1.25 = -0.625, or -2560 at a scale of 4096. The results are at 32768, where -0.5
  // is -16384.
  EXPECT_THAT(two, ElementsAre(-16384, 8192));
  tts_kx_fxd_ExpandLpcBandwidth(lpc, two, 16384, 1);
  // The factor is a half, yet the first coefficient keeps its value and only the second shrinks.
  EXPECT_THAT(two, ElementsAre(-2560, 512));

  const Pcm step(2, 32767);
  i16 x = 0, y = 0;
  tts_kx_fxd_HighPassInputFilter(step, two, 16384, x, y);
  // A constant input passes once and then decays by the factor: half of 32767 is 16383.5, rounded
  // up.
  EXPECT_THAT(two, ElementsAre(32767, 16384));
  i32 wide_x = 0, wide_y = 0;
  tts_kx_fxd_HighPrecisionHighPassInputFilter(step, two, 1 << 23, wide_x, wide_y);
  EXPECT_THAT(two, ElementsAre(32259, 16130));

  Pcm samples{10, 20, 40};
  tts_kx_fxd_OptAllZeroFilter(samples, std::vector<i16>{4, -2}, 1);
  // Each sample becomes (4 * x - 2 * previous) >> 1, so 2 * 20 - 10 = 30 and 2 * 40 - 20 = 60. The
  // previous one is the unfiltered 20, not 30, and the first sample stays as it is.
  EXPECT_THAT(samples, ElementsAre(10, 30, 60));
  // Twice the sum of squares: 2 * (100 + 900 + 3600).
  EXPECT_EQ(tts_kx_fxd_Energy(samples), 9200);
  // Halfway between 100 and 200 is 150, and the shift by 2 makes it 600. The next case would
  // exceed 16 bits and saturates.
  EXPECT_EQ(tts_kx_fxd_BoundedLinearInterpolation(15, 10, 20, 100, 200, 2), 600);
  EXPECT_EQ(tts_kx_fxd_BoundedLinearInterpolation(25, 10, 20, 100, 20000, 2), 32767);
  // The slope is given as 16384, a half: 100 + 4 * 0.5 = 102, then times 4.
  EXPECT_EQ(tts_kx_fxd_BoundedConstantLinearInterpolation(14, 10, 20, 100, 105, 16384, 2, 0), 408);
  // Four levels from 100 to 400 lie 100 apart, so index 1 is 200.
  EXPECT_EQ(tts_kx_fxd_ScalarDecodeWithBounds(1, 100, 400, 4, false), 200);
}

}  // namespace
}  // namespace kx
