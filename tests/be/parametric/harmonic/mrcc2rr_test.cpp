// The cepstrum-to-harmonics stage against the floating-point formulas.
#include "be/parametric/harmonic/mrcc2rr/mrcc2rr.h"

#include <gtest/gtest.h>

#include "tests/be/parametric/harmonic/model.h"

namespace kx::harmonic {
namespace {

using model::Input;

// Checks the fixed-point stage that turns a cepstrum frame into logarithmic amplitudes and phases.
// A test changes props or the frame, Run sets the stage up anew and fills out, and ExpectEnvelope
// compares out with the same vowel worked out in floating point. Since Run hands over props every
// time, a changed property takes effect at the next Run and no state has to be cleared between
// cases.
class Mrcc2RrTest : public testing::Test {
 protected:
  Mrcc2RrTest() { EXPECT_EQ(props.SetSampleRateDependentParams(22050, 0), Status::kOk); }

  // A failed set-up is returned before any frame is processed, so the refusal tests see either
  // step's status through this one call.
  Status Run(const MrccInput& in) {
    KX_TRY_STATUS(stage.InitByProps(props));
    return stage.ProcessFrame(in, out);
  }

  // The first `count` entries, `step` Hz apart.
  void ExpectEnvelope(const model::Cepstrum& cepstrum, double step, i32 count) {
    const i32 rate = props.sample_rate;
    for (i32 k = 0; k < count; ++k) {
      // Amplitudes are base-2 logarithms with 4096 to a doubling, so the tolerances of 0.03 and
      // 0.15 come to about 0.2 and 0.9 dB.
      const double level = cepstrum.Log2Response(k * step, rate, props.spcpar_freqwarp).real();
      // A bin takes the nearest point of an FFT, a harmonic that of the sine table.
      ASSERT_NEAR(out.amplitudes[k] / 4096.0, level, out.has_phases ? 0.03 : 0.15) << k;
      if (!out.has_phases) continue;
      // Phases count 512 to the cycle. The difference is not wrapped, so a phase that is right but
      // a whole cycle away would fail.
      ASSERT_NEAR(out.phases[k], 512 * cepstrum.Cycles(k * step, rate, props.spcpar_freqwarp), 2);
    }
  }

  const model::Cepstrum vowel = model::Vowel();
  // The energy goes first and c1 to c24 follow, which makes the 25 values that amppar_size
  // declares. Built from vowel, so it must stay below it.
  std::vector<i32> values = vowel.Coefficients(3000);
  Mrcc2RrProps props{.amppar_size = model::kOrder + 1};
  Mrcc2Rr stage;
  RrInput out;
};

TEST_F(Mrcc2RrTest, SamplesTheEnvelopeAtHarmonicsAndAtBins) {
  for (const i32 rate : {8000, 11000, 16000, 22000}) {
    for (const bool warp : {true, false}) {
      SCOPED_TRACE(testing::Message() << rate << " " << warp);
      ASSERT_EQ(props.SetSampleRateDependentParams(rate, 0), Status::kOk);
      props.spcpar_freqwarp = warp;
      // Puts harmonic k at 300k on a circle of 32768 steps. Half the rate is 16384, so k runs from
      // 0 to 54 (16200), which gives 55 entries with the one at 0 Hz.
      const double f0 = rate * 300.0 / 32768;
      ASSERT_EQ(Run(Input(values, f0)), Status::kOk);
      EXPECT_EQ(out.harmonic_count, 55);
      EXPECT_TRUE(out.has_phases);
      EXPECT_NEAR(out.energy, 3000, 2);
      ExpectEnvelope(vowel, f0, 55);

      ASSERT_EQ(Run(Input(values, 0)), Status::kOk);
      // An unvoiced frame yields FFT bins from 0 Hz to half the rate inclusive: 256 / 2 + 1 or 512
      // / 2 + 1.
      EXPECT_EQ(out.harmonic_count, rate < 16000 ? 129 : 257);
      EXPECT_FALSE(out.has_phases);
      ExpectEnvelope(vowel, double(rate) / props.fft_size, out.harmonic_count);
    }
  }
}

TEST_F(Mrcc2RrTest, TakesOtherInputLayouts) {
  ASSERT_EQ(props.SetProperty("ENERGY_MODE", "EN_RR_ENV"), Status::kOk);
  ASSERT_EQ(props.SetProperty("SIZE", "26"), Status::kOk);
  ASSERT_EQ(props.SetProperty("PROD_CODE", "8000"), Status::kOk);
  EXPECT_EQ(props.fft_size, 512);
  props.amppar_bits = 16;
  // The extra value between the energy and c1 makes the size 26. It must leave no trace, as the
  // energy and envelope expected below are the plain vowel's.
  values.insert(values.begin() + 1, 1 << 30);
  for (i32& value : values) value >>= 8;
  const MrccInput in{.coefficients = values, .pitch = 8 * 1024};  // a period of 8 ms
  ASSERT_EQ(Run(in), Status::kOk);
  // A period of 8 ms is 125 Hz, and 4000 / 125 = 32 harmonics, plus the entry at 0 Hz.
  EXPECT_EQ(out.harmonic_count, 33);
  EXPECT_NEAR(out.energy, 3000, 2);
  EXPECT_NEAR(stage.GetEnergy(in), 3000, 2);
  ExpectEnvelope(vowel, 125, 33);
}

TEST_F(Mrcc2RrTest, BoundsTheHarmonicCount) {
  // 12000 Hz lies above half the rate, which leaves only the entry at 0 Hz; 10 Hz would need 1101
  // entries and is cut to 256.
  for (const auto& [f0, count] : {std::pair{12000, 1}, {10, 256}}) {
    ASSERT_EQ(Run(Input(values, f0)), Status::kOk);
    EXPECT_EQ(out.harmonic_count, count);
  }
}

TEST_F(Mrcc2RrTest, SolvesExplicitFrequenciesUpToALimit) {
  MelTable mel;
  Mrcc solver;
  ASSERT_EQ(mel.Init(22000), Status::kOk);
  ASSERT_EQ(solver.Init(props, mel), Status::kOk);
  // Frequencies are in 32768ths of the rate, so 1024 is 687.5 Hz at 22000. The limit of 2048 is
  // inclusive: the fourth entry is still counted, but its amplitude is 0.
  solver.PutFrqs(std::vector{0, 1024, 2048, 3072}, 2048, true);
  ASSERT_EQ(solver.PutCoefficients(values), Status::kOk);
  ASSERT_EQ(solver.Solve(true, out), Status::kOk);
  // Set by hand so that ExpectEnvelope compares the phases too, and with the tighter tolerance.
  out.has_phases = true;
  ExpectEnvelope(vowel, 687.5, 3);
  EXPECT_EQ(out.harmonic_count, 4);
  EXPECT_EQ(out.amplitudes[3], 0);
}

TEST_F(Mrcc2RrTest, LiftersByVoicingOnlyWhenTheVoicedFactorIsSet) {
  const auto enhanced = [&](double alpha) {
    model::Cepstrum result = vowel;
    for (size_t n = 0; n < result.c.size(); ++n) result.c[n] *= 1.25 * std::pow(alpha, n + 1);
    return result;
  };
  // Against 32768 this is 1.25, and the unvoiced factor below is 0.75. While the voiced factor is
  // unset, the unvoiced one has no effect and alpha counts as 1.
  props.amppar_enhance_powspc = 40960;
  props.amppar_enhance_alpha_unvoiced = 24576;
  ASSERT_EQ(Run(Input(values, 0)), Status::kOk);
  ExpectEnvelope(enhanced(1), 22000.0 / 512, 257);

  props.amppar_enhance_alpha = 33280;
  ASSERT_EQ(Run(Input(values, 0)), Status::kOk);
  ExpectEnvelope(enhanced(0.75), 22000.0 / 512, 257);
  ASSERT_EQ(Run(Input(values, 171.875)), Status::kOk);
  ExpectEnvelope(enhanced(33280.0 / 32768), 171.875, 65);
}

TEST_F(Mrcc2RrTest, RampsTheGainIntoAVoicedRun) {
  MrccInput in = Input(values, 200);
  in.frame_gain = 16384;
  ASSERT_EQ(Run(in), Status::kOk);
  EXPECT_NEAR(out.energy, 1500, 2);

  props.amppar_attenuate_uv = 8192;
  // The gain climbs from 0.25 to 1 over six frames: at distance 1 it is 0.25 + 0.75 / 6 = 0.375,
  // hence 1125. Distance 0 gets no ramp, and the frame gain of a half, still set in the frame,
  // does not show in these figures.
  for (const auto& [distance, energy] : {std::pair{0, 3000}, {1, 1125}, {5, 2625}, {6, 3000}}) {
    in.voiced_edge_distance = distance;
    ASSERT_EQ(Run(in), Status::kOk);
    EXPECT_NEAR(out.energy, energy, 2) << distance;
  }
  ASSERT_EQ(Run(Input(values, 0)), Status::kOk);
  EXPECT_NEAR(out.energy, 750, 2);
}

TEST_F(Mrcc2RrTest, RefusesWhatItCannotSolve) {
  EXPECT_EQ(Run(Input({}, 200)), Status::kNoCoefficients);
  EXPECT_EQ(Run(Input(std::span(values).first(5), 200)), Status::kUnsupported);
  EXPECT_EQ(props.SetProperty("ENERGY_MODE", "EN"), Status::kUnsupported);
  EXPECT_EQ(props.SetProperty("PROD_CODE", "44100"), Status::kUnsupported);

  const Mrcc2RrProps sound = props;
  const std::pair<void (*)(Mrcc2RrProps&), Status> cases[] = {
      {[](auto& p) { p.amppar_energy = EnergyMode::kNone; }, Status::kUnsupported},
      {[](auto& p) { p.amppar_energy = EnergyMode::kC0; }, Status::kUnsupported},
      {[](auto& p) { p.amppar_use = false; }, Status::kUnsupported},
      {[](auto& p) { p.amppar_size = -1; }, Status::kNoCepstrumSize},
      {[](auto& p) { p.amppar_size = 513; }, Status::kUnsupported},
      {[](auto& p) { p.sample_rate = 0; }, Status::kNoTable},
      {[](auto& p) { p.fft_size = 1024; }, Status::kNoTable},
  };
  for (const auto& [spoil, status] : cases) {
    // Starts each case from good settings, so that the status comes from one fault alone.
    props = sound;
    spoil(props);
    EXPECT_EQ(Run(Input(values, 200)), status);
  }
}

}  // namespace
}  // namespace kx::harmonic
