// The whole MLSA vocoder: its set-up, and what its output sounds like.
#include "be/parametric/mlsa/mfv_syn.h"

#include <random>

#include "tests/be/parametric/mlsa/model.h"
#include "tests/support/test_install.h"

namespace kx::mlsa {
namespace {

using test::Analyser;
using test::Db;
using test::Pcm;
using test::Rms;

// Init reads setup and excitation at the moment it is called, so a test changes them first and
// calls Init afterwards.
class MfvSynTest : public testing::Test {
 protected:
  ErrorCode Init() {
    mrblriff_reader riff(install.rsrc());
    KX_TRY(riff.ObjOpenEx("test", excitation, kExcitationForm, kExcitationVersion));
    // emplace destroys an earlier vocoder, so a test can call Init repeatedly and gets a new
    // object each time, without the boosts or rate set on the old one.
    return vocoder.emplace(install.heap).init_MVF_Synthesis(riff, setup);
  }

  // The pitch is passed in 64ths of a hertz in 16 bits, so f0 must stay below 1024: 1023 * 64 =
  // 65472 still fits. A pitch of 0 stands for an unvoiced frame and goes with an MVF of 0,
  // whatever the caller gave.
  Pcm Speak(int frames, double f0, const model::MelCepstrum& cepstrum, u16 mvf = 4000) {
    const std::vector<i32> c = cepstrum.Fixed();
    const size_t allocations = install.heap.allocations();
    Pcm pcm;
    for (int frame = 0; frame < frames; ++frame) {
      const auto samples = vocoder->SynthesisOneFrame(u16(f0 * 64), c, f0 > 0 ? mvf : 0);
      pcm.insert(pcm.end(), samples.begin(), samples.end());
    }
    // Rendering a frame must not allocate, so the memory it needs has to exist once Init has
    // returned.
    EXPECT_EQ(install.heap.allocations(), allocations);
    return pcm;
  }

  // Once the filter has settled.
  Pcm Steady(int frames, double f0, const model::MelCepstrum& cepstrum, u16 mvf = 4000) {
    Speak(10, f0, cepstrum, mvf);
    return Speak(frames, f0, cepstrum, mvf);
  }

  // The distances between the pulses in frames of these pitches.
  std::vector<size_t> Periods(const std::vector<double>& pitches) {
    // The first entry counts the samples in front of the first pulse and is not a distance between
    // two, which is why callers look at the last entries.
    vocoder->reset_MVF_Synthesis();
    std::vector<size_t> periods;
    size_t since_pulse = 0;
    for (const double f0 : pitches) {
      for (const i16 sample : Speak(1, f0, model::Flat())) {
        // The count drops to 0 at a pulse and then rises to 1 for the pulse's own sample, so
        // pulses at samples 0 and 160 give 160. It lives outside the loops and so also measures
        // periods that cross a frame boundary.
        if (sample > 100) periods.push_back(std::exchange(since_pulse, 0));
        ++since_pulse;
      }
    }
    return periods;
  }

  test::TestInstall install;
  datakit::Bytes excitation = model::ImpulseExcitation();
  MlsaSetup setup{.sample_rate = 16000, .frame_ms = 5, .order = 24};
  // Declared last and therefore destroyed first, while the heap in install that it was given still
  // exists.
  std::optional<MFVSyn> vocoder;
};

TEST_F(MfvSynTest, HarmonicsLieOnTheSpectrumOfTheCepstrum) {
  const struct {
    u32 rate, level;
    double alpha, depth, tolerance_db;
  } cases[] = {{16000, 4, 0.42, 1, 1},   {22050, 4, 0.44, 1, 1},    {11025, 4, 0.36, 1, 1},
               {8000, 4, 0.31, 1, 1},    {16000, 3, 0.42, 1, 1},    {16000, 2, 0.42, 1, 1},
               {16000, 1, 0.42, 1, 1.5}, {16000, 0, 0.42, 0.5, 2.5}};
  // The setup gets no alpha. The table's value goes into the expected spectrum alone, so the
  // vocoder has to arrive at a matching one from the sample rate.
  for (const auto& [rate, level, alpha, depth, tolerance_db] : cases) {
    SCOPED_TRACE(testing::Message() << rate << " Hz, level " << level);
    setup.sample_rate = rate;
    setup.quality_level = level;
    ASSERT_OK(Init());
    constexpr int kPeriod = 100;
    const model::MelCepstrum vowel = model::Vowel(depth);
    // The extra half sample makes a period of 100.5, which comes out as exactly 100 once the
    // fraction is dropped. Harmonic h then lies at h / 100 of the sample rate.
    const Analyser analyser(Steady(30, rate / (kPeriod + 0.5), vowel), 1);
    for (double h = 1; h < kPeriod / 2; ++h) {
      // Pulses of height 10, one in every 100 samples, have Fourier coefficients of 10 / 100 =
      // 0.1, which is 1 / sqrt(100). The filter's gain at the harmonic scales that.
      const double wanted = vowel.Amplitude(h / kPeriod, alpha) / std::sqrt(kPeriod);
      EXPECT_NEAR(Db(analyser.Amplitude(h / kPeriod) / wanted), 0, tolerance_db) << h;
    }
  }
}

TEST_F(MfvSynTest, NoiseHasThatSpectrumTooAndLiesAboveTheMvf) {
  excitation = datakit::WriteExcitation(datakit::DesignExcitation(8, 41));
  setup.quality_level = 4;
  ASSERT_OK(Init());
  const model::MelCepstrum vowel = model::Vowel();
  const Pcm whisper = Steady(200, 0, vowel);
  double power = 0;
  // The mean of the squared gain over 500 even steps from 0 up to half the sample rate. Divided by
  // 3 it is the power expected of noise whose own mean square is 1/3, as for values spread evenly
  // over -1 to 1.
  for (int bin = 0; bin < 500; ++bin) power += std::pow(vowel.Amplitude(bin / 1e3, 0.42), 2) / 500;
  EXPECT_NEAR(Db(Rms(whisper) / std::sqrt(power / 3)), 0, 1);

  for (const u16 mvf : {2000, 5000}) {
    const Analyser mixed(Steady(40, 200, model::Flat(), mvf), 16000);
    // Compares the level halfway between harmonics, which lie at multiples of 200 Hz, with the
    // level on them. Pulses leave the gaps empty, noise fills them as much as the harmonics. Both
    // ranges stay 800 Hz away from the MVF to leave room for the crossover.
    const auto between_harmonics_db = [&](double from, double to) {
      return Db(mixed.RmsAmplitude(from + 100, to, 200) / mixed.RmsAmplitude(from, to, 200));
    };
    EXPECT_LT(between_harmonics_db(200, mvf - 800), -35);
    EXPECT_NEAR(between_harmonics_db(mvf + 800, 7800), 0, 4);
  }
}

TEST_F(MfvSynTest, PitchFollowsF0AndThePitchLevelWithinLimits) {
  const struct {
    double f0;
    u32 percent;
    size_t period;
  } cases[] = {{100, 100, 160}, {100, 200, 80}, {200, 50, 160}, {30, 100, 400},
               {1000, 100, 22}, {600, 200, 22}, {1023, 200, 22}};
  ASSERT_OK(Init());
  // 16000 / 100 gives 160 samples, and 200 percent halves that to 80. The pitch ends at 40 Hz
  // below (16000 / 40 = 400) and at a period of 22 samples above, with the percentage already
  // applied: 600 Hz at 200 percent is limited too.
  for (const auto& [f0, percent, period] : cases) {
    ASSERT_OK(vocoder->setPitchLevelPercent(percent));
    // Twenty frames of 80 samples are 1600 samples, room for four of the longest periods.
    EXPECT_EQ(Periods(std::vector(20, f0)).back(), period) << f0 << " Hz at " << percent;
  }
}

TEST_F(MfvSynTest, PitchGlidesFromQualityLevel3UnlessItJumps) {
  using Lengths = std::vector<size_t>;
  const auto last = [](const Lengths& all, int count) {
    return Lengths(all.end() - count, all.end());
  };
  setup.frame_ms = 20;
  setup.quality_level = 2;
  ASSERT_OK(Init());
  // A frame has 320 samples here. The pulse on the first sample of the third frame still closes a
  // period of 80, and the periods after it have the new length at once.
  EXPECT_EQ(last(Periods({200, 200, 100, 100}), 4), (Lengths{80, 160, 160, 160}));
  setup.quality_level = 3;
  ASSERT_OK(Init());
  // A period is 80 + 80 p / 320 long when it starts at sample p of the frame.
  EXPECT_EQ(last(Periods({200, 200, 100, 100}), 5), (Lengths{80, 99, 124, 155, 160}));
  // From 200 to 40 Hz the period would grow fivefold. That counts as a jump, so 400 follows 80
  // with nothing in between.
  EXPECT_EQ(last(Periods({200, 200, 40, 40}), 2), (Lengths{80, 400}));
}

TEST_F(MfvSynTest, TheRateChangesTheLengthOfFramesButNotThePitch) {
  setup.sample_rate = 22050;
  ASSERT_OK(Init());
  // 5 ms at 22050 Hz are 110.25 samples, cut to 110, and 11 percent of that is 12. The period
  // stays at 22050 / 105 = 210, and 80 frames of even 12 samples hold four of them.
  for (const auto& [percent, length] : {std::pair{100, 110}, {200, 220}, {50, 55}, {11, 12}}) {
    ASSERT_OK(vocoder->setRate(percent));
    EXPECT_EQ(Speak(1, 0, model::Flat()).size(), length);
    EXPECT_EQ(Periods(std::vector(80, 105.0)).back(), 210);
  }
}

TEST_F(MfvSynTest, BoostsScalePulsesNoiseAndMvf) {
  ASSERT_OK(Init());
  const auto levels = [&] {
    return std::pair(Rms(Steady(20, 250, model::Flat())), Rms(Steady(100, 0, model::Flat())));
  };
  const auto [voiced, unvoiced] = levels();
  ASSERT_OK(vocoder->setVolumeBoost(150));
  ASSERT_OK(vocoder->setRelativeUVBoost(50));
  const auto [boosted_voiced, boosted_unvoiced] = levels();
  EXPECT_NEAR(boosted_voiced / voiced, 1.5, 0.02);
  // The volume boost acts on noise as well, so the two multiply: 1.5 * 0.5 = 0.75.
  EXPECT_NEAR(boosted_unvoiced / unvoiced, 0.75, 0.02);
  ASSERT_OK(vocoder->setMVFBoost(0));
  // With the MVF scaled to 0 a voiced frame has no pulses left and sounds as loud as an unvoiced
  // one.
  EXPECT_NEAR(levels().first / boosted_unvoiced, 1, 0.05);

  for (const ErrorCode refused :
       {vocoder->setVolumeBoost(201), vocoder->setRelativeUVBoost(201), vocoder->setMVFBoost(201),
        vocoder->setPitchLevelPercent(49), vocoder->setPitchLevelPercent(201), vocoder->setRate(10),
        vocoder->setRate(201), vocoder->setSpectralOrder(9), vocoder->setSpectralOrder(25)}) {
    EXPECT_EQ(refused, 0xffffffff);
  }
  // A refused value must leave the one before it in place. These are the values accepted above,
  // and the defaults of the settings that were not touched.
  EXPECT_EQ((std::array{vocoder->getVolumeBoost(), vocoder->getRelativeUVBoost(),
                        vocoder->getMVFBoost(), vocoder->getPitchLevelPercent(), vocoder->getRate(),
                        vocoder->getSpectralOrder()}),
            (std::array<u32, 6>{150, 50, 0, 100, 100, 24}));
}

TEST_F(MfvSynTest, ALoweredOrderSoundsLikeAVoiceOfThatOrder) {
  ASSERT_OK(Init());
  ASSERT_OK(vocoder->setSpectralOrder(12));
  const Pcm lowered = Speak(5, 120, model::Vowel());
  setup.order = 12;
  ASSERT_OK(Init());
  // The samples must be equal, not just close. The first 13 coefficients of both vowels agree,
  // because a coefficient of Vowel depends on its own index and not on the order.
  EXPECT_EQ(Speak(5, 120, model::Vowel(1, 12)), lowered);
}

TEST_F(MfvSynTest, BearsAnyFrameAndForgetsItOnReset) {
  excitation = datakit::WriteExcitation(datakit::DesignExcitation(4, 61));
  std::mt19937 random(1);
  for (setup.quality_level = 0; setup.quality_level < 5; ++setup.quality_level) {
    setup.frame_ms = 1 + setup.quality_level;
    ASSERT_OK(Init());
    const Pcm first = Speak(20, 130, model::Vowel());
    std::vector<i32> c(25);
    for (int frame = 0; frame < 300; ++frame) {
      // The shift walks from full 32-bit values down to small ones, so that both absurd and
      // plausible coefficients occur.
      for (i32& value : c) value = i32(random()) >> frame % 12;
      ASSERT_OK(vocoder->setRate(11 + random() % 190));
      vocoder->SynthesisOneFrame(u16(random() >> frame % 32), c, u16(random()));
    }
    // The rate is put back by hand before the reset, since the frames to compare with were spoken
    // at 100 percent.
    ASSERT_OK(vocoder->setRate(100));
    vocoder->reset_MVF_Synthesis();
    EXPECT_EQ(Speak(20, 130, model::Vowel()), first);
  }
}

TEST_F(MfvSynTest, RefusesWhatItCannotRender) {
  const std::string no_such_order =
      "X:{3,4,1,2,5,1};L:{3,4,1,8,5,1};M:{3,4,1,3,5,1};H:{3,4,1,4,5,1};U:{3,4,1,7,5,1};";
  // Each row spoils one thing in an otherwise usable setup: the rate, the frame length, the order,
  // the quality level or the text that follows it.
  const MlsaSetup refused[] = {{12000, 5, 24},
                               {16000, 0, 24},
                               {16000, 64, 24},
                               {16000, ~0u, 24},
                               {16000, 5, 3},
                               {16000, 5, 256},
                               {16000, 5, 24, 5},
                               {16000, 5, 24, 1, "L:3"},
                               {16000, 5, 24, 1, no_such_order}};
  for (const MlsaSetup& bad : refused) {
    setup = bad;
    EXPECT_EQ(Init(), 0xffffffff) << &bad - refused;
  }
}

}  // namespace
}  // namespace kx::mlsa
