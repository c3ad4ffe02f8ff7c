// The whole harmonic vocoder: its set-up, and what its output sounds like.
#include "be/parametric/harmonic/rcc_syn.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "be/parametric/harmonic/prmblk.h"
#include "tests/be/parametric/harmonic/model.h"
#include "tests/support/signals.h"
#include "tests/support/test_heap.h"

namespace kx::harmonic {
namespace {

using enum MrccKey;
using model::Input;
using model::kRate;
using test::Analyser;
using test::Db;
using test::Pcm;
using test::Rms;

// Runs the whole vocoder and judges the samples that come out by their spectrum, level, period and
// smoothness, mostly against the floating-point vowel. A test edits param and the coefficient
// values, then Speak or Hold sets the vocoder up anew and joins its frames into one signal, so a
// setting counts from the next such call. The last tests leave the sound aside for the mapping of
// keys, the refusal of bad settings and survival under random ones.
constexpr double kEnergy = 1500;

class RccSynTest : public testing::Test {
 protected:
  RccSynTest() {
    param[SAMPLE_RATE] = 22050;
    param[AMPPAR_SIZE] = model::kOrder + 1;
  }

  // Leaves harmonics alone in the output, so that it can be held against a computed wave or level.
  void TurnNoiseOff() { param[SYN_FREQNOISE_USE] = param[SYN_AUXNOISE_USE] = 0; }
  // Needed for rates other than 22050: with the set left on, a rate of 16000 is refused, as
  // RefusesSettingsThatCannotWork expects.
  void TurnWindowSetOff() { param[FRAME_SIZE_INC_NUM] = param[FRAME_SIZE_DEC_NUM] = 0; }

  // From the centre of the first frame on, after a new set-up.
  Pcm Speak(int frames, const std::function<MrccInput(int)>& input) {
    EXPECT_OK(vocoder.init_Synthesis(heap, param));
    // Counted after the set-up, because speaking frames must not allocate; the check at the end
    // compares with this.
    const size_t allocations = heap.allocations();
    Pcm pcm;
    for (int frame = 0; frame <= frames; ++frame) {
      std::span<const i16> samples;
      EXPECT_OK(vocoder.SynthesisOneFrame(input(frame), samples));
      // Frame 0 only primes the overlap and its samples are dropped. Hence the loop runs one frame
      // further than asked, and input is called with 0 to frames inclusive.
      if (frame > 0) pcm.insert(pcm.end(), samples.begin(), samples.end());
    }
    EXPECT_EQ(heap.allocations(), allocations);
    return pcm;
  }
  Pcm Hold(int frames, const MrccInput& input) {
    return Speak(frames, [&](int) { return input; });
  }

  const model::Cepstrum vowel = model::Vowel();
  std::vector<i32> values = vowel.Coefficients(kEnergy);
  // Stands before the vocoder, which takes its memory here, so that it is destroyed after it.
  test::TestHeap heap;
  MRCC_Param param;
  RccSyn vocoder;
};

TEST_F(RccSynTest, ASteadyVowelIsItsHarmonicsOnTheEnvelopeAndNothingElse) {
  TurnNoiseOff();
  for (const double f0 : {73.0, 130.0, 247.0}) {
    SCOPED_TRACE(f0);
    const Pcm pcm = Hold(40, Input(values, f0));
    // Three frames compared sample by sample, which checks the phases and the place of the first
    // pulse as well. The spectrum below sees amplitudes only.
    EXPECT_GT(test::SnrDb(model::SteadyWave(vowel, f0, kEnergy, 330), std::span(pcm).first(330)),
              18);

    const Analyser analyser(pcm, kRate);
    const std::vector<double> amplitudes = model::HarmonicAmplitudes(vowel, f0, kEnergy);
    const double strongest = std::ranges::max(amplitudes);
    // Stops at 4000 Hz, the highest voiced frequency that Input sets by default.
    for (int h = 1; h * f0 < 4000; ++h) {
      EXPECT_NEAR(Db(analyser.Amplitude(h * f0) / amplitudes[h - 1]), 0, 0.7) << h;
      // Modulation at the frame rate would show as side bands 200 Hz from each harmonic.
      EXPECT_LT(Db(analyser.Amplitude(h * f0 + 200) / strongest), -30) << h;
    }
  }
}

TEST_F(RccSynTest, SpeaksAtEveryRateWithoutAWindowSet) {
  TurnNoiseOff();
  TurnWindowSetOff();
  // A cepstrum of zeros has the same amplitude at every frequency, so the noise level follows from
  // the energy alone.
  const auto flat = model::Cepstrum{std::vector<double>(model::kOrder)}.Coefficients(kEnergy);
  const struct {
    i32 rate, frame_size, samples;
  } cases[] = {{8000, -1, 40},   {11025, -1, 55},   {16000, -1, 80},
               {22050, -1, 110}, {16000, 160, 160}, {22050, 55, 55}};
  for (const auto& [rate, frame_size, samples] : cases) {
    SCOPED_TRACE(rate);
    param[SAMPLE_RATE] = rate;
    param[FRAME_SIZE_MRCC] = frame_size;
    const Pcm pcm = Hold(30, {.coefficients = values, .pitch = 4 * 1024});  // a period of 4 ms
    EXPECT_EQ(pcm.size(), 30u * samples);
    // 4 ms is 32 samples at 8000. The search from 20 to 53 leaves out the double period of 64,
    // which would match just as well.
    EXPECT_EQ(test::PeriodOf(pcm, rate / 400, rate / 150), size_t(rate / 250));
    // HarmonicAmplitudes scales the peaks to a root sum of squares of 2 * energy. A sinusoid's
    // power is half its squared peak, so the RMS is sqrt(2) * energy.
    EXPECT_NEAR(Db(Rms(pcm) / (std::sqrt(2) * kEnergy)), 0, 0.5);
    // The two halves of a Hann window leave three quarters of the power of independent noise;
    // the window that 40 samples borrow leaves less.
    const double kept = samples == 40 ? 0.62 : 0.75;
    // The whole-number division comes first on purpose: it turns 11025 into 11000 and 22050 into
    // 22000.
    const double gain = rate / 1000 * 1000 / 47.4 / (rate < 16000 ? 256 : 512);
    // Many more frames than for the vowel, as the measured level of noise settles only over a long
    // stretch.
    const Pcm noise = Hold(200, Input(flat, 0));
    EXPECT_NEAR(Db(Rms(noise) / (std::sqrt(2 * kept) * gain * kEnergy)), 0, 0.7);
  }
}

TEST_F(RccSynTest, NoiseAppearsOnlyAboveTheVoicedBand) {
  for (const i32 mvf : {1600, 4000}) {
    SCOPED_TRACE(mvf);
    const Analyser analyser(Hold(40, Input(values, 250, mvf)), kRate);
    const auto between_harmonics_db = [&](double from, double to) {
      // Steps of 250 Hz land on the harmonics, and a start 125 Hz later lands midway between them.
      // A low ratio means clean harmonics, one near 0 dB means noise.
      return Db(analyser.RmsAmplitude(from + 125, to, 250) / analyser.RmsAmplitude(from, to, 250));
    };
    // Ends one harmonic short of the voiced limit, to stay clear of the change to noise.
    EXPECT_LT(between_harmonics_db(250, mvf - 250), -40);
    EXPECT_GT(between_harmonics_db(4500, 10000), -10);
  }
}

TEST_F(RccSynTest, UnvoicedFramesAreNoiseUnderTheEnvelope) {
  const Analyser analyser(Hold(60, Input(values, 0)), kRate);
  // The measured level of a band of 400 Hz over the envelope's power at the same points. Its
  // absolute value has no meaning here, so the other bands are compared with the one at 500 Hz.
  const auto excess_db = [&](double hz) {
    double power = 0;
    for (double f = hz; f < hz + 400; f += 10) power += std::pow(vowel.Amplitude(f), 2);
    return Db(analyser.RmsAmplitude(hz, hz + 400, 10) / std::sqrt(power));
  };
  const double reference = excess_db(500);
  for (const double hz : {1400, 2500, 5000, 9000}) EXPECT_NEAR(excess_db(hz), reference, 3) << hz;
  // Unvoiced noise must be held down near 0 Hz, whatever the envelope says there.
  EXPECT_LT(Db(analyser.RmsAmplitude(0, 100, 10) / analyser.RmsAmplitude(400, 500, 10)), -20);
}

// A click is the only thing that could put anything above the harmonics of this dull vowel.
TEST_F(RccSynTest, GlidesOfPitchAndRateHaveNoClicks) {
  TurnNoiseOff();
  model::Cepstrum dull{std::vector<double>(model::kOrder)};
  // With c1 alone, the logarithm is 8 * cos(pi * place): it falls from 8 to -8 across the band, a
  // drop of 16 doublings or 96 dB.
  dull.c[0] = 4;
  values = dull.Coefficients(5000);
  for (const int rate_step : {0, 18}) {
    SCOPED_TRACE(rate_step);
    const Pcm pcm = Speak(100, [&](int frame) {
      // Rises from 110 Hz to about 296 Hz at frame 100. With a rate step, the factor also climbs
      // from 300 to 2100, which takes the frames from about 32 samples to the longest of 220.
      MrccInput input = Input(values, 110 * std::exp2(frame / 70.0));
      if (rate_step != 0) input.rate_factor = 300 + rate_step * frame;
      return input;
    });
    double largest_jerk = 0;
    for (size_t t = 3; t < pcm.size(); ++t) {
      // The third difference cancels any parabola, so a smooth low wave nearly vanishes, while a
      // step of height a still shows as a, -2a, a.
      const double jerk = pcm[t] - 3.0 * pcm[t - 1] + 3.0 * pcm[t - 2] - pcm[t - 3];
      largest_jerk = std::max(largest_jerk, std::abs(jerk));
    }
    EXPECT_LT(Db(largest_jerk / std::ranges::max(pcm)), -33);
    // Frames out of phase would cancel where they overlap.
    for (size_t t = 0; t + 600 < pcm.size(); t += 200) {
      ASSERT_NEAR(Db(Rms(std::span(pcm).subspan(t, 600)) / (std::sqrt(2) * 5000)), 0, 1) << t;
    }
  }
}

TEST_F(RccSynTest, FrameLengthsFollowTheRateOneFrameLate) {
  ASSERT_OK(vocoder.init_Synthesis(heap, param));
  std::set<size_t> lengths;
  // No rate has been given before the first frame, which comes out at the shortest length.
  double wanted = 27;
  for (i32 rate_factor = 0; rate_factor < 2400; rate_factor += 20) {
    // Every third frame is unvoiced, so the lengths have to hold across changes of voicing too.
    MrccInput input = Input(values, rate_factor % 60 ? 150 : 0);
    input.rate_factor = rate_factor;
    std::span<const i16> samples;
    ASSERT_OK(vocoder.SynthesisOneFrame(input, samples));
    // The tolerance is about half the gap between neighbouring lengths, roughly 4 samples below
    // 110 and 11 above, so the nearest one must be picked.
    EXPECT_NEAR(samples.size(), wanted, wanted < 110 ? 2.6 : 5.5) << rate_factor;
    lengths.insert(samples.size());
    // Worked out after the check, since a rate shapes the next frame. 1024 is the normal rate: 512
    // asks for 55 samples, and anything under about 251 for 27.
    wanted = std::clamp(110.0 * rate_factor / 1024, 27.0, 220.0);
  }
  EXPECT_EQ(lengths, (std::set<size_t>{27,  31,  35,  39,  44,  48,  52,  56,  60,  64,  69,
                                       73,  77,  81,  85,  89,  93,  98,  102, 106, 110, 121,
                                       132, 143, 154, 165, 176, 187, 198, 209, 220}));
}

TEST_F(RccSynTest, AVowelRunsOnAcrossChangesOfFftSize) {
  const auto alternating = [&](double f0) {
    return Speak(40, [&, f0](int frame) {
      MrccInput input = Input(values, f0);
      // Frames alternate between 110 samples and 110 * 1330 / 1024 = 143.
      input.rate_factor = frame % 2 ? 1024 : 1330;
      return input;
    });
  };
  const Pcm pcm = alternating(190);
  ASSERT_EQ(pcm.size(), 20u * (110 + 143));
  const Analyser analyser(pcm, kRate);
  const std::vector<double> amplitudes = model::HarmonicAmplitudes(vowel, 190, kEnergy);
  for (int h = 1; h < 20; ++h) {
    EXPECT_NEAR(Db(analyser.Amplitude(h * 190) / amplitudes[h - 1]), 0, 0.7) << h;
  }
  const Analyser noise(alternating(0), kRate);
  // 46 frames of 110 samples are 5060, as many as 20 * (110 + 143), so both analyses cover the
  // same length.
  const Analyser steady(Hold(46, Input(values, 0)), kRate);
  for (const double hz : {500, 4000}) {
    EXPECT_NEAR(
        Db(noise.RmsAmplitude(hz, 2 * hz, hz / 50) / steady.RmsAmplitude(hz, 2 * hz, hz / 50)), 0,
        2);
  }
}

TEST_F(RccSynTest, TheLevelFollowsTheEnergyFromSilenceToClipping) {
  TurnNoiseOff();
  for (const double energy : {40.0, 600.0, 4000.0}) {
    values = vowel.Coefficients(energy);
    EXPECT_NEAR(Db(Rms(Hold(20, Input(values, 100))) / (std::sqrt(2) * energy)), 0, 0.5) << energy;
  }
  values = vowel.Coefficients(0.1);
  // The sum is 0 only if every sample is exactly 0, in the voiced run and in the unvoiced one.
  EXPECT_EQ(Rms(Hold(5, Input(values, 100))) + Rms(Hold(5, Input(values, 0))), 0);

  values = vowel.Coefficients(20000);
  std::vector<double> clipped = model::SteadyWave(vowel, 60, 20000, 330);
  // Peaks beyond 16 bits must be held at the limit. Samples that wrapped round would change sign
  // and ruin the ratio.
  for (double& sample : clipped) sample = std::clamp(sample, -32768.0, 32767.0);
  EXPECT_GT(test::SnrDb(clipped, Hold(3, Input(values, 60))), 15);
}

TEST_F(RccSynTest, DeemphasisAndSkippingShapeTheSpectrum) {
  TurnNoiseOff();
  // De-emphasis multiplies 250 Hz by about 13, so a low energy keeps the shaped vowel from
  // clipping and spoiling the comparison.
  values = vowel.Coefficients(200);
  const Analyser plain(Hold(40, Input(values, 250)), kRate);
  param[SYN_APPLY_DEEMP] = 1;
  param[SYN_SKIP_WEAK_HARM_RATIO] = 3277;
  const Analyser shaped(Hold(40, Input(values, 250)), kRate);
  for (const double hz : {250, 750, 1500}) {
    const double gain = 1 / std::abs(model::Dft(std::array{1.0, -0.97}, hz / kRate));
    EXPECT_NEAR(Db(shaped.Amplitude(hz) / plain.Amplitude(hz)), Db(gain), 0.2) << hz;
  }
  // De-emphasis alone takes only about 5 dB off at 8000 Hz; the rest has to come from leaving out
  // weak harmonics.
  EXPECT_LT(Db(shaped.Amplitude(8000) / plain.Amplitude(8000)), -20);
}

TEST_F(RccSynTest, MapsTheVoicesKeys) {
  for (const auto& [name, value] : {std::pair{"SAMPLE_RATE", 16000},
                                    {"SYN_AUXNOISE_ATTENUATE", 512},
                                    {"SYN_AUXNOISE_ATTENUATE_HI", 256},
                                    {"SYN_AUXNOISE_RES_LO", 100},
                                    {"SYN_AUXNOISE_MIXHARM_HI", 16},
                                    {"SYN_DEBUZZ_PROCESS_MVF_SMOOTH_WIN", 7},
                                    {"SYN_DC_GUARD_UNVOICED", 1280},
                                    {"SYN_NOISE_FREQ_TH", 2000},
                                    {"FRAME_SIZE_MRCC", 40},
                                    {"FFT_SIZE", 256}}) {
    // An unknown name yields no key and value() then throws, so a misspelt name fails the test.
    param[FindMrccKey(name).value()] = value;
  }
  EXPECT_FALSE(FindMrccKey(""));
  PRMBLK block;
  ASSERT_EQ(block.ReadParameters(param), Status::kOk);
  const Rr2PcmProps& props = block.rr2pcm;
  // FFT_SIZE reaches only the cepstrum stage; the synthesis keeps its 512.
  EXPECT_EQ(block.mrcc2rr.fft_size, 256);
  EXPECT_EQ(props.fft_size, 512);
  EXPECT_EQ(props.syn_auxnoise_attenuate.lo, 512);
  EXPECT_EQ(props.syn_auxnoise_attenuate.hi, 256);
  // Some values change scale on the way: 100 becomes 3200 and 16 becomes 512, both times 32, while
  // a smoothing window of 7 is kept as 3.
  EXPECT_EQ(props.syn_auxnoise_res.lo, 3200);
  EXPECT_EQ(props.syn_auxnoise_mixharm.hi, 512);
  EXPECT_EQ(props.debuzz.smooth_win, 3);
  EXPECT_EQ(props.debuzz.high_band_threshold, 256);
  EXPECT_EQ(props.guards.dc_unvoiced, 1);
  // A quarter of the frame of 40, just as the shortest frame is 27 for one of 110.
  EXPECT_EQ(props.min_frame_size, 10);
}

TEST_F(RccSynTest, RefusesSettingsThatCannotWork) {
  const MRCC_Param sound = param;
  const std::pair<MrccKey, i32> cases[] = {
      {SAMPLE_RATE, -1},    {SAMPLE_RATE, 0},   {SAMPLE_RATE, 44100},     {SAMPLE_RATE, 16000},
      {FRAME_SIZE_MRCC, 0}, {ANAL_FFT_SIZE, 0}, {SYN_AUXNOISE_RES_HI, 0}, {AMPPAR_SIZE, -1},
      {MIN_FRAME_SIZE, 0},  {FFT_SIZE, 500},    {MIN_FFT_SIZE, 1024},     {FRAME_SIZE_INC_NUM, 7},
  };
  for (const auto& [key, value] : cases) {
    param = sound;
    param[key] = value;
    EXPECT_EQ(vocoder.init_Synthesis(heap, param), 0x81002006) << kMrccKeyNames[size_t(key)];
    // A refused set-up must give back whatever it had taken.
    EXPECT_EQ(heap.live_blocks(), 0u);
  }
  std::span<const i16> samples;
  // After the last refusal the vocoder has no valid set-up, and a frame must be turned down with
  // the same code.
  EXPECT_EQ(vocoder.SynthesisOneFrame(Input(values, 100), samples), 0x81002006);

  param = sound;
  param[SYN_DEBUZZ_PROCESS_MVF] = 1;
  heap.FailEachAllocation([&] { return vocoder.init_Synthesis(heap, param); });
  EXPECT_EQ(vocoder.SynthesisOneFrame(Input({}, 100), samples), 0x81002006);
}

// The sanitizers are the judge here.
TEST_F(RccSynTest, SurvivesAnySettingsAndFrames) {
  // The fixed seed makes every run draw the same settings and frames, so a failure can be
  // repeated.
  std::mt19937 random(1);
  // The random shift spreads the values over all magnitudes; plain draws would nearly all be huge
  // and small values would hardly occur.
  const auto any_size = [&] { return static_cast<i32>(random() >> (random() % 32)); };
  // The complement reaches the negative numbers down to INT32_MIN and cannot overflow, as a minus
  // sign could.
  const auto any_sign = [&] { return random() % 2 ? any_size() : ~any_size(); };
  const MRCC_Param sound = param;
  int frames_spoken = 0;
  for (int voice = 0; voice < 1500; ++voice) {
    param = sound;
    param[SYN_DEBUZZ_PROCESS_MVF] = param[SYN_APPLY_DEEMP] = voice % 2;
    if (voice % 3 == 0) {
      // Without the window set the other rates have a chance to pass the set-up.
      TurnWindowSetOff();
      param[SAMPLE_RATE] = std::array{8000, 11025, 16000, 22050}[random() % 4];
    }
    for (int change = 0; change < 8; ++change) {
      param[MrccKey(random() % kMrccKeyNames.size())] = random() % 8 ? any_size() : INT32_MAX;
    }
    // Refusing is a fair answer to random settings; the count at the end makes sure that not too
    // many voices end here.
    if (vocoder.init_Synthesis(heap, param).failed()) continue;
    for (int frame = 0; frame < 12; ++frame) {
      for (i32& value : values) value = frame % 2 ? any_sign() : any_sign() / 256;
      const MrccInput input{values,
                            frame % 4 ? any_size() : 0,
                            PitchForm(random() % 3),
                            any_sign(),
                            any_sign(),
                            any_sign(),
                            any_sign(),
                            random() % 16 == 0};
      std::span<const i16> samples;
      frames_spoken += vocoder.SynthesisOneFrame(input, samples).ok();
      // Resets in the middle of a voice, so that the five frames left run from a cleared state.
      if (frame == 6) vocoder.reset_Synthesis();
    }
  }
  EXPECT_GT(frames_spoken, 3000);
}

}  // namespace
}  // namespace kx::harmonic
