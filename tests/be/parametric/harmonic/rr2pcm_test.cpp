// The steps of the harmonics-to-samples stage that cannot be told apart in its output.
#include "be/parametric/harmonic/rr2pcm/rr2pcm.h"

#include <gtest/gtest.h>

#include "be/parametric/harmonic/rr2pcm/amplitudes.h"
#include "tests/be/parametric/harmonic/model.h"
#include "tests/support/test_heap.h"

namespace kx::harmonic {
namespace {

// Feeds synthetic frames with a flat spectrum at 210 Hz into the stage and measures what the
// single steps leave behind. Some tests fill a LineSet directly and read back the positions,
// amplitudes and phases of its lines; others run whole frames through Rr2Pcm and read the reported
// MVF, the samples or the status. Frame, properties and line set are fixture members, so a test
// first changes `props` or `in` and then calls a helper, and those changes stay in force for later
// calls in the same test.
constexpr double kHzPerPosition = 22000.0 / 512 / 16;

class Rr2PcmTest : public testing::Test {
 protected:
  // EXPECT, not ASSERT, because gtest's fatal assertions return from the function and cannot be
  // used in a constructor.
  Rr2PcmTest() {
    EXPECT_EQ(props.InitProps(22050, -1), Status::kOk);
    EXPECT_EQ(geometry.Init(props, 110, 512), Status::kOk);
    EXPECT_EQ(set.Init(props), Status::kOk);
  }

  // A flat envelope at 210 Hz.
  static RrInput FlatFrame() {
    return {.has_phases = true,
            .solved = true,
            .harmonic_count = 53,
            .pitch = 210 * 128,
            .pitch_form = PitchForm::kFrequency,
            .energy = 1000};
  }

  // A failed ASSERT here ends only this helper, and the calling test runs on with whatever lines
  // the set holds.
  void FillLines(i32 mvf) {
    const Frame frame{.input = in, .f0 = 16384, .amplitude_shift = 19, .mvf = mvf};
    set.PrepareHarmonicInfo(props, geometry, frame, random);
    ASSERT_EQ(SetHarmonicInfo(props, geometry, frame, set), Status::kOk);
  }

  std::vector<double> Frequencies(bool harmonic) const {
    std::vector<double> hz;
    for (const Line& line : set.lines()) {
      if (line.harmonic == harmonic) hz.push_back(line.position * kHzPerPosition);
    }
    return hz;
  }

  // For each Hz between the two frequencies.
  double Power(bool harmonic, double from, double to) const {
    // Amplitudes are fixed point with `fraction_bits` fraction bits, so ldexp scales them back
    // before squaring. The band is half open: a line exactly at `to` is left out.
    double power = 0;
    for (const Line& line : set.lines()) {
      const double hz = line.position * kHzPerPosition;
      if (line.harmonic != harmonic || hz < from || hz >= to) continue;
      power += std::pow(std::ldexp(line.amplitude, -set.fraction_bits), 2);
    }
    return power / (to - from);
  }

  // Harmonics 1 to 19 keep their level and those from 20 up get `high_band_log2`, a base-2
  // logarithm with 12 fraction bits: -8 makes them 256 times weaker. The change to `in` outlasts
  // the call.
  i32 DebuzzedMvf(Rr2Pcm& stage, i32 mvf, i32 energy, i32 high_band_log2) {
    in.max_voiced_frequency = mvf;
    in.energy = energy;
    std::fill(in.amplitudes.begin() + 20, in.amplitudes.end(), high_band_log2 * 4096);
    EXPECT_EQ(stage.ProcessFrame(in, pcm), Status::kOk);
    return stage.GetMvf();
  }

  test::TestHeap heap;
  Rr2PcmProps props;
  Geometry geometry;
  // Must stay below `heap`, which it is built from, as members are initialised in the order of
  // declaration.
  LineSet set{heap};
  Random random;
  RrInput in = FlatFrame();
  PcmOutput pcm;
};

TEST_F(Rr2PcmTest, JittersOnlyTheHarmonicsAboveTheMvf) {
  FillLines(2000);
  const std::vector<double> harmonics = Frequencies(true);
  ASSERT_GE(harmonics.size(), 50u);
  double jitter = 0;
  for (size_t i = 0; i < harmonics.size(); ++i) {
    const double exact = 210.0 * (i + 1);
    // Positions come in steps of 22000 / 512 / 16 = 2.69 Hz, so an unjittered harmonic is at most
    // about 1.4 Hz off. The others may move by about half the 210 Hz spacing.
    ASSERT_NEAR(harmonics[i], exact, exact < 2000 ? 1.4 : 107) << i;
    jitter += std::abs(harmonics[i] - exact) / harmonics.size();
  }
  // The bounds above would also accept harmonics that did not move at all; the mean deviation
  // rules that out.
  EXPECT_GT(jitter, 30);
}

TEST_F(Rr2PcmTest, SpacesNoiseLinesAcrossOrWithinTheGaps) {
  props.syn_freqnoise_use = false;
  props.syn_auxnoise_res = {80 * 32, 80 * 32};
  FillLines(2000);
  std::vector<double> noise = Frequencies(false);
  for (size_t i = 0; i < 10; ++i) EXPECT_NEAR(noise.at(i), 2180 + 80 * i, 9) << i;

  // Within a gap none comes closer to the next harmonic than 7/8 of the spacing.
  props.syn_auxnoise_uniform = false;
  props.syn_auxnoise_mvf_use = false;
  FillLines(2000);
  noise = Frequencies(false);
  // One line fits into each gap. Between 4200 and 4410 Hz the first lies at 4280; a second at 4360
  // would be 50 Hz from the next harmonic, less than 7/8 x 80 = 70.
  for (size_t i = 0; i < 10; ++i) EXPECT_NEAR(noise.at(i), 4280 + 210 * i, 14) << i;
}

TEST_F(Rr2PcmTest, NoiseCarriesThePowerThatTheHarmonicsGiveUp) {
  props.syn_freqnoise_use = false;
  FillLines(2000);
  // The energy of 1000 squared is shared by 51 harmonics, each standing for 210 Hz. The bands
  // below start and end midway between harmonics, so they hold whole ones: 105 to 1995 Hz has
  // nine.
  const double density = 1000.0 * 1000 / (51 * 210);
  EXPECT_NEAR(Power(true, 105, 1995), density, density * 0.04);
  EXPECT_NEAR(Power(true, 4305, 10605), density * 0.16, density * 0.01);
  EXPECT_NEAR(Power(false, 4305, 10605), density * 0.84, density * 0.04);
  EXPECT_NEAR(Power(true, 3045, 3255), density * 0.35, density * 0.02);  // 0.59 squared
  EXPECT_EQ(Power(true, 10900, 12000) + Power(false, 10900, 12000), 0);
}

TEST_F(Rr2PcmTest, StopsAddingLinesWhenItHasNoRoom) {
  props.syn_auxnoise_res.lo = 1;
  props.syn_noise_freq_th = 1000000;
  FillLines(0);
  // FillLines also asserts kOk, so a full set counts as success and the surplus lines are dropped.
  EXPECT_EQ(set.lines().size(), 512u);
}

TEST_F(Rr2PcmTest, FollowsAWaveformThatMovesOrTurnsOver) {
  // The factor is the second value over the first, in small whole numbers: 9000 / 18000 gives 1/2
  // and 9000 / 6000 gives 3/2.
  EXPECT_EQ(FindBestRationalFactor(9000, 9100), (RationalFactor{1, 1}));
  EXPECT_EQ(FindBestRationalFactor(18000, 9000), (RationalFactor{1, 2}));
  EXPECT_EQ(FindBestRationalFactor(6000, 9000), (RationalFactor{3, 2}));

  props.use_pitch_ratio = props.syn_freqnoise_use = props.syn_auxnoise_use = false;
  const struct { i32 delay, turn; } frames[] = {{0, 0}, {40, 0}, {480, 256}, {200, 256}, {8, 0}};
  for (const auto& [threshold, deemphasis] : {std::pair{10, false}, {0, false}, {10, true}}) {
    props.alignment_threshold = threshold;
    props.syn_apply_deemp = deemphasis;
    PhaseTracker tracker;
    for (const auto& [delay, turn] : frames) {
      // 512 is a full turn. The term in h shifts the waveform in time, and a turn of 256 inverts
      // it; only 7 h^2 is its shape, which must come out the same for each frame.
      for (i32 h = 1; h < in.harmonic_count; ++h) in.phases[h] = 7 * h * h - delay * h + turn;
      FillLines(4000);
      tracker.ProcessPhases(props, geometry, geometry, 16384, set, random);
      // Stops at harmonic 19, at 3990 Hz the last one below the MVF of 4000. With noise lines off,
      // harmonic h is line h - 1.
      for (u32 h = 1; h < 20; ++h) {
        ASSERT_EQ(set.lines()[h - 1].phase % 512, 7 * h * h % 512) << delay << " " << h;
      }
    }
  }
}

TEST_F(Rr2PcmTest, DebuzzesQuietAndBrightFrames) {
  props.syn_debuzz_process_mvf = true;
  props.en_mean = 1000;
  const struct {
    i32 mvf, energy, high_band_log2, expected;
  } cases[] = {
      {800, 100, 0, 800},     {4000, 100, 0, 4000},  {3000, 1000, -8, 3000},
      {2000, 500, -8, 800},   {3185, 500, -8, 1200},  // 800 + 0.5^2 x 0.5 x 3200
      {2400, 1000, 0, 1260},   // 19 low and 33 high harmonics: 800 + 0.5^2 x 19/33 x 3200
      {2400, 1000, -2, 1400},  // the factor stops at 0.75
  };
  for (const auto& [mvf, energy, high_band_log2, expected] : cases) {
    // A new stage for each case, because the brightness ratio is averaged over earlier frames.
    Rr2Pcm stage(heap);
    ASSERT_EQ(stage.InitByProps(props), Status::kOk);
    EXPECT_NEAR(DebuzzedMvf(stage, mvf, energy, high_band_log2), expected, 4) << expected;
  }

  // One bright frame keeps the mean ratio above the threshold until it leaves the window.
  ASSERT_EQ(props.debuzz.SetProperty("SYN_DEBUZZ_PROCESS_MVF_SMOOTH_WIN", "2"), Status::kOk);
  ASSERT_EQ(props.debuzz.SetProperty("SYN_DEBUZZ_PROCESS_MVF_RATIO_EN_THR", "0.5"), Status::kOk);
  ASSERT_EQ(props.debuzz.SetProperty("SYN_DEBUZZ_PROCESS_MVF_BY_LOW_EN", "0"), Status::kOk);
  EXPECT_EQ(props.debuzz.SetProperty("SYN_DEBUZZ_PROCESS_MVF_0", "1"), Status::kUnsupported);
  Rr2Pcm stage(heap);
  ASSERT_EQ(stage.InitByProps(props), Status::kOk);
  DebuzzedMvf(stage, 2400, 10, 0);
  // The bright frame before the loop still counts in the next two frames and is gone in the third.
  // The energy of 10 is far below the mean of 1000 but has no effect here, since the low-energy
  // rule is off.
  for (const i32 expected : {1400, 1400, 2400}) {
    EXPECT_EQ(DebuzzedMvf(stage, 2400, 10, -8), expected);
  }
}

TEST_F(Rr2PcmTest, AFrameWithoutAnEnergyKeepsItsAbsoluteLevel) {
  props.syn_freqnoise_use = props.syn_auxnoise_use = false;
  Rr2Pcm stage(heap);
  ASSERT_EQ(stage.InitByProps(props), Status::kOk);
  in.energy = RrInput::kEnergyNotSet;
  in.amplitudes.fill(-20 * 4096);
  in.amplitudes[5] = 12 * 4096;
  for (int frame = 0; frame < 3; ++frame) ASSERT_EQ(stage.ProcessFrame(in, pcm), Status::kOk);
  // Only harmonic 5 is audible, at 2^12 = 4096, and a line of amplitude A peaks at 2 A.
  EXPECT_NEAR(std::ranges::max(pcm.samples()), 2 * 4096, 300);

  in.has_phases = false;
  EXPECT_EQ(stage.ProcessFrame(in, pcm), Status::kUnsupported);
  // Restored so that the zero pitch is the only reason left to refuse the frame.
  in.has_phases = true;
  in.pitch = 0;
  EXPECT_EQ(stage.ProcessFrame(in, pcm), Status::kUnsupported);
}

}  // namespace
}  // namespace kx::harmonic
