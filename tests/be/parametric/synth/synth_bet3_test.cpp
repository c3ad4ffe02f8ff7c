// The stage "synth/bet3" on frames made by hand, with either vocoder.
#include "be/parametric/synth/synth_bet3.h"

#include <gmock/gmock.h>

#include "be/parametric/harmonic/rcc_syn.h"
#include "be/parametric/mlsa/exp.h"
#include "interfaces/speech_frames.h"
#include "tests/be/parametric/harmonic/model.h"
#include "tests/be/parametric/mlsa/model.h"
#include "tests/support/stage_harness.h"

namespace kx::test {
namespace {

using testing::ElementsAre;

// The tracks of one sentence, handed out chunk by chunk.
class Utterance {
 public:
  explicit Utterance(std::vector<i32> spectrum) : row_(std::move(spectrum)) {}

  // Unvoiced for an F0 of 0.
  Utterance& Add(int frames, double f0, double mvf = 4000) {
    for (int frame = 0; frame < frames; ++frame) {
      spectrum_.insert(spectrum_.end(), row_.begin(), row_.end());
      flags_.push_back(f0 > 0 ? 12 : 0);
      // An unvoiced frame has a flag and a spectrum but no entry in the other two tracks. After
      // Add(3, 0).Add(12, 120) there are 15 flags and 12 values of F0, so a reader has to count
      // voiced frames to find its place.
      if (f0 == 0) continue;
      // Natural logarithm with 24 fraction bits. An i32 then reaches just under 128 either way,
      // which leaves room even for an F0 of 1e40, whose logarithm is about 92.
      log_f0_.push_back(i32(std::log(f0) * (1 << 24)));
      log_mvf_.push_back(i32(std::log(mvf) * (1 << 24)));
    }
    return *this;
  }

  size_t size() const { return flags_.size(); }

  // The result points into this object, so the utterance must outlive the run and must not grow
  // meanwhile. The first call needs first == 0, because that is what builds the tracks. Later
  // calls replace the spectrum alone: F0 and MVF are handed over whole at the start and keep their
  // read positions from chunk to chunk.
  SpeechFramesRef Chunk(size_t first, size_t count) {
    const u32 width = u32(row_.size());
    if (first == 0) {
      tracks = {{},
                {0, TrackKind::kSpectrum, width},
                {0, TrackKind::kLogF0, 1, log_f0_},
                {0, TrackKind::kLogMvf, 1, log_mvf_}};
    }
    tracks[1].values = std::span(spectrum_).subspan(first * width, count * width);
    frames_ = {tracks, flags_};
    return &frames_;
  }

  // Open to the tests, which spoil single tracks after a chunk has been fed.
  std::vector<StreamTrack> tracks;

 private:
  std::vector<i32> row_, spectrum_, log_f0_, log_mvf_;
  std::vector<u8> flags_;
  SpeechFrames frames_;
};

class SynthBet3Test : public testing::Test {
 protected:
  // 5 ms at 22050 Hz are 110.25 samples, of which a frame gets the whole 110.
  static constexpr size_t kFrame = 110;

  SynthBet3Test() {
    harness.AddData(datakit::ExcitationName(22050), mlsa::model::ImpulseExcitation());
    Set({{"frequencyhz", "22050"},
         {"voicemodel", "bet3"},
         {"bet2voiceframesize", "5"},
         {"bet2voicevol", "100"},
         {"bet2voicemvfboost", "100"},
         {"bet2voicealpha", "44"},
         {"bet2voicevuvrelamp", "100"},
         {"bet2voiceorder", "24"},
         {"bet2voicevsynthinit", ""}});
    mrcc[MrccKey::SAMPLE_RATE] = 22000;
    // One more than the order of 24 set above, as the coefficients count from 0.
    mrcc[MrccKey::AMPPAR_SIZE] = 25;
    // The parameter carries the address of mrcc, not its contents. A test can therefore change a
    // field of mrcc and just open the stage again, without setting the parameter anew.
    SetBytes("mrcc_synthparam_ref_ptr", std::vector{&mrcc});
  }

  void Set(std::initializer_list<std::pair<const char*, const char*>> values) {
    for (const auto& [name, value] : values) EXPECT_OK(harness.params().ParamSetStr(name, value));
  }
  template <class T>
  void SetBytes(const char* name, const std::vector<T>& values) {
    const auto* bytes = reinterpret_cast<const u8*>(values.data());
    EXPECT_OK(harness.params().ParamSet(name, {bytes, values.size() * sizeof(T)}));
  }

  // Parameters survive this, since they belong to the harness. The log is emptied first, so events
  // found afterwards come from this opening or later; Reopen keeps both the stage and the log.
  ErrorCode Open() {
    harness.CloseStages();
    harness.log.Clear();
    return harness.AddStage(tts_kx_synth_bet3_GetInterface);
  }
  ErrorCode Reopen() { return harness.stage().Call(&ComponentInterface::ObjReopen); }
  ErrorCode Start() { return harness.Start({kSpeechFramesContentType, kMarkerContentType}); }
  ErrorCode Feed(SpeechFramesRef chunk) {
    return harness.Feed(std::vector{chunk}, kSpeechFramesContentType);
  }

  // All markers go in ahead of the first frame, whatever the chunk size. The stage runs after each
  // chunk, and once more after the end of input to let out what it still holds. The first failure
  // ends the run and is returned.
  ErrorCode Run(Utterance& utterance, const std::vector<MarkerT>& markers = {},
                size_t chunk_size = 1000) {
    KX_TRY(Start());
    KX_TRY(harness.FeedMarkers(markers));
    for (size_t first = 0; first < utterance.size(); first += chunk_size) {
      KX_TRY(Feed(utterance.Chunk(first, std::min(chunk_size, utterance.size() - first))));
      KX_TRY(harness.Run());
    }
    harness.EndInput();
    return harness.Run();
  }

  // Takes a copy, so that one const utterance can be spoken many times. The copied tracks still
  // point into the original, but the first chunk rebuilds them.
  Pcm Speak(Utterance utterance, const std::vector<MarkerT>& markers = {}, size_t chunk = 1000) {
    EXPECT_OK(Run(utterance, markers, chunk));
    EXPECT_TRUE(harness.OutputEnded("audio/L16;rate=22050"));
    return harness.TakeSamples(22050);
  }

  static Utterance MlsaVowel() { return Utterance(mlsa::model::Vowel().Fixed(24)); }
  // The stage takes natural logarithms.
  static Utterance HarmonicVowel() {
    std::vector<i32> values = harmonic::model::Vowel().Coefficients(1500);
    // The model's values are logarithms to base 2, and log2(x) * ln 2 = ln(x): a doubling, 1.0,
    // becomes 0.693.
    for (i32& value : values) value = i32(value * std::numbers::ln2);
    return Utterance(values);
  }

  // Declared before the harness and so destroyed after it, which keeps the address in the
  // parameter valid for as long as a stage may use it.
  MRCC_Param mrcc;
  StageHarness harness;
};

class EitherVocoderTest : public SynthBet3Test, public testing::WithParamInterface<const char*> {
 protected:
  // The stage is already open when a test body begins, so parameters set there reach a running
  // stage unless the test reopens it.
  EitherVocoderTest() {
    Set({{"synth_type", GetParam()}});
    mrcc[MrccKey::AMPPAR_ATTENUATE_UV] = 8192;  // so that the ends of a voiced run can be heard
    EXPECT_OK(Open());
  }

  static bool IsMlsa() { return GetParam() == std::string_view("mlsa"); }
  static Utterance Vowel() { return IsMlsa() ? MlsaVowel() : HarmonicVowel(); }
  // At the end of the signal.
  static double Period(const Pcm& pcm) { return PeriodOf(std::span(pcm).last(900), 90, 170); }
};

INSTANTIATE_TEST_SUITE_P(, EitherVocoderTest, testing::Values("mlsa", "rcc"));

TEST_P(EitherVocoderTest, ThePcmIsTheSameForEveryBufferSizeChunkingAndRequest) {
  const Utterance utterance = Vowel().Add(3, 0).Add(12, 120).Add(4, 0).Add(9, 180);
  const Pcm first = Speak(utterance);
  EXPECT_EQ(first.size(), 28 * kFrame);
  // Without this, silence would pass all the comparisons below.
  EXPECT_GT(Rms(first), 500);
  // From one sample, less than a frame, to the largest i32, where careless arithmetic on the size
  // would overflow.
  for (const char* samples : {"256", "1", "300", "2147483647"}) {
    Set({{"audiooutputbufsamples", samples}});
    for (const size_t chunk : {1, 7, 1000}) EXPECT_EQ(Speak(utterance, {}, chunk), first);
  }
}

TEST_P(EitherVocoderTest, ParametersChangePitchRateAndVolume) {
  // The last stretch is long enough to fill the 900 samples that Period looks at, even at double
  // rate: 30 * 55 = 1650.
  const Utterance utterance = Vowel().Add(5, 0).Add(5, 300).Add(30, 140);
  const Pcm plain = Speak(utterance);
  EXPECT_NEAR(Period(plain), 22050 / 140.0, 1);

  Set({{"volume", "60"}});
  // The scale is not linear in amplitude: for 60 to be half, the plain volume would have to be
  // 120, above the limit of 100.
  EXPECT_NEAR(Rms(Speak(utterance)) / Rms(plain), 0.5, 0.01);
  Set({{"pitch", "150"}, {"rate", "200"}});
  const Pcm changed = Speak(utterance);
  // A pitch of 150 percent turns 140 Hz into 210 Hz.
  EXPECT_NEAR(Period(changed), 22050 / 210.0, 1);
  EXPECT_NEAR(changed.size(), plain.size() / 2, IsMlsa() ? 0 : kFrame);

  // Pitch is still set to 150 here, yet the voice speaks at its own 140 Hz. The name must match
  // "bet3" in full for the parameter to count.
  Set({{"voicemodel", "bet3x"}});
  ASSERT_OK(Reopen());
  EXPECT_NEAR(Period(Speak(utterance)), 22050 / 140.0, 1);
}

TEST_P(EitherVocoderTest, MarkersMoveToSamplesAndTakeEffectAtTheirFrame) {
  // Positions go in as frames. The chunks of 7 put the changes at frames 10 and 38 inside a chunk,
  // not at its start. The rate of 401 is out of range, and the word lies beyond the 40 frames.
  const Pcm pcm = Speak(Vowel().Add(40, 140),
                        {{.type = MARKER_PHONEME, .cur_len = 10, .arg = 7},
                         {.type = MARKER_SET_RATE_100, .cur_pos = 4, .arg = 401},
                         {.type = MARKER_INSERT_BOOKMARK, .ref_pos = 3, .cur_pos = 10, .arg = "b"},
                         {.type = MARKER_SET_RATE_100, .cur_pos = 10, .arg = 200},
                         {.type = MARKER_SET_PITCH_100, .cur_pos = 10, .arg = 150},
                         {.type = MARKER_PHONEME, .cur_pos = 10, .cur_len = 30, .arg = 8},
                         {.type = MARKER_SET_VOLUME_100, .cur_pos = 38, .arg = 0},
                         {.type = MARKER_WORD, .cur_pos = 77, .cur_len = 5}},
                        7);
  const u32 end = u32(pcm.size());
  // The harmonic vocoder follows a frame late, and with the nearest window that it has.
  EXPECT_NEAR(end, 1100 + 30 * 55, IsMlsa() ? 0 : kFrame);
  // The volume changes two frames before the end, and at rate 200 a frame has 55 samples: 2750 -
  // 110 = 2640 with "mlsa".
  const u32 mute_from = end - 2 * (IsMlsa() ? 55 : 56);
  EXPECT_THAT(
      harness.TakeMarkers(),
      ElementsAre(
          MarkerT{.type = MARKER_PHONEME, .cur_len = 1100, .arg = 7},
          MarkerT{.type = MARKER_SET_RATE_100, .cur_pos = 440, .arg = 401},
          MarkerT{.type = MARKER_INSERT_BOOKMARK, .ref_pos = 3, .cur_pos = 1100, .arg = "b"},
          MarkerT{.type = MARKER_SET_RATE_100, .cur_pos = 1100, .arg = 200},
          MarkerT{.type = MARKER_SET_PITCH_100, .cur_pos = 1100, .arg = 150},
          MarkerT{.type = MARKER_PHONEME, .cur_pos = 1100, .cur_len = 1650, .arg = 8},
          MarkerT{.type = MARKER_SET_VOLUME_100, .cur_pos = mute_from, .arg = 0},
          MarkerT{.type = MARKER_WORD, .cur_pos = end}));
  EXPECT_NEAR(Period(Pcm(pcm.begin(), pcm.begin() + mute_from)), 22050 / 210.0, 1);
  EXPECT_EQ(Rms(std::span(pcm).subspan(mute_from)), 0);
}

TEST_P(EitherVocoderTest, BearsTracksThatDoNotFitTheVoice) {
  // The extreme logarithms, about 92 and -92, still fit the track, so the stage meets huge and
  // tiny values and not wrapped ones.
  Utterance utterance = Vowel().Add(3, 140).Add(1, 1e40, 1e40).Add(1, 1e-40, 1e-40);
  EXPECT_EQ(Speak(utterance).size(), 5 * kFrame);

  // Damage is done between feeding and running, as the stage reads the tracks through the pointer
  // only when it runs. Chunk(0, 5) rebuilds them each time, so no damage carries over to the next
  // case.
  const auto render = [&](const std::function<void()>& damage) {
    EXPECT_OK(Start());
    EXPECT_OK(Feed(utterance.Chunk(0, 5)));
    damage();
    return harness.Run();
  };
  // One value of F0 for five voiced frames, and then no MVF at all: tracks that run short are
  // tolerated, while a missing track or a wrong dimension is an error.
  EXPECT_OK(render([&] { utterance.tracks[2].values = utterance.tracks[2].values.first(1); }));
  EXPECT_OK(render([&] { utterance.tracks[3].values = {}; }));
  EXPECT_OK(render([&] { utterance.tracks[1].read_index = 4; }));
  EXPECT_EQ(render([&] { utterance.tracks[3].kind = TrackKind::kDuration; }), 0x81002006);
  EXPECT_EQ(render([&] { utterance.tracks[1].dimension = 24; }),
            IsMlsa() ? 0x81002009 : 0x81002006);
}

TEST_P(EitherVocoderTest, SurvivesEachRefusedAllocation) {
  Utterance utterance = Vowel().Add(3, 140);
  const Pcm wanted = Speak(utterance);
  // Twenty-five zeros bring the equalizer's code into play without changing the sound, so the last
  // comparison with the plain PCM still holds.
  SetBytes("bet3cepstralequalizer", std::vector<i32>(25));
  harness.heap.FailEachAllocation([&] { return Open(); });
  harness.heap.FailEachAllocation([&] {
    KX_TRY(Reopen());
    return Run(utterance, {{.type = MARKER_INSERT_BOOKMARK, .arg = "b"}});
  });
  // Neither Reopen nor Run empties the log, so an event from an earlier, failing pass can still be
  // found here.
  ASSERT_TRUE(harness.log.HasEvent(56007)) << "a refused write";
  EXPECT_THAT(harness.log.FindEvent(56007)->Value("stream"),
              testing::AnyOf("audio output", kMarkerContentType));
  EXPECT_EQ(Speak(utterance), wanted);
}

TEST_F(SynthBet3Test, RendersABlockForEachCallOnlyForTheVoiceModelBet3) {
  Utterance utterance = MlsaVowel().Add(5, 100);
  const auto blocks = [&] {
    EXPECT_OK(Open());
    EXPECT_OK(Start());
    EXPECT_EQ(harness.Step(), RESULTS_NONE_NEED_MORE_INPUT);
    // A chunk without frames is consumed without any audio.
    EXPECT_OK(Feed(utterance.Chunk(0, 0)));
    EXPECT_EQ(harness.Step(), RESULTS_FULL);
    EXPECT_OK(Feed(utterance.Chunk(0, 5)));
    std::vector<size_t> sizes;
    // The bound of 10 keeps a stage that reports more output forever from hanging the test. The
    // block of the final step is counted too.
    for (bool more = true; more && sizes.size() < 10;) {
      more = harness.Step() == RESULTS_PARTIAL;
      sizes.push_back(harness.TakeSamples(22050).size());
    }
    return sizes;
  };
  Set({{"audiooutputbufsamples", "300"}});
  // Blocks consist of whole frames: two make 220 samples, and a third would exceed 300.
  EXPECT_THAT(blocks(), ElementsAre(220, 220, 110));
  Set({{"audiooutputbufsamples", "50"}});
  // A buffer smaller than a frame still gets one whole frame per call.
  EXPECT_THAT(blocks(), ElementsAre(110, 110, 110, 110, 110));
  Set({{"audiooutputbufsamples", "300"}, {"rate", "200"}});
  // Frames of 55 samples now, in blocks of three and two, although 300 samples would have room for
  // all five.
  EXPECT_THAT(blocks(), ElementsAre(165, 110));
  Set({{"voicemodel", "other"}});
  // The rate is still 200, so this is the whole chunk of 5 * 55 samples in a single block.
  EXPECT_THAT(blocks(), ElementsAre(275));
}

TEST_F(SynthBet3Test, BringsItsParametersIntoRangeAndKeepsThemThere) {
  // Set before there is a stage, these bad values are accepted. Opening brings them to the nearest
  // limit, 100 and 50, and from then on a value out of range is refused and the old one stays.
  Set({{"volume", "120"}, {"rate", "10"}});
  ASSERT_OK(Open());
  ParamContainer& params = harness.params();
  const std::pair<const char*, i32> refused[] = {
      {"volume", 101}, {"volume", -1}, {"rate", 49}, {"pitch", 201}, {"audiooutputbufsamples", 0}};
  for (const auto& [name, value] : refused) EXPECT_EQ(params.ParamSetInt(name, value), 0x8100200f);
  EXPECT_THAT((std::array{params.TextOr("volume"), params.TextOr("rate"), params.TextOr("pitch"),
                          params.TextOr("audiooutputbufsamples")}),
              ElementsAre("100", "50", "100", "256"));
}

TEST_F(SynthBet3Test, RefusesAVoiceWithMissingOrBadSettings) {
  const struct {
    const char *type, *name, *value;  // a null value removes the parameter
    // An event left out in the table is 0, and then the log is not checked.
    u32 code, event;
  } cases[] = {{"mlsa", "frequencyhz", nullptr, 0x8b702014, 56008},
               {"mlsa", "bet2voiceframesize", nullptr, 0x8b702014, 56008},
               {"mlsa", "bet2voicevol", nullptr, 0x8b702014, 26011},
               {"mlsa", "bet2voicealpha", "", 0x81002007, 26011},
               {"mlsa", "bet2voicevuvrelamp", "", 0x81002007, 56008},
               {"mlsa", "bet2voicevsynthinit", nullptr, 0x8b702014, 56008},
               {"mlsa", "bet3cepstralequalizer", "short", 0x81002009, 56008},
               {"mlsa", "bet2voicemvfboost", "201", 0x81002000},
               {"mlsa", "bet2voiceorder", "-1", 0x81002004},
               {"mlsa", "bet2voicevsynthinit", "L", 0x81002004},
               {"rcc", "mrcc_synthparam_ref_ptr", nullptr, 0x8b702014},
               {"rcc", "mrcc_synthparam_ref_ptr", "12", 0x81002006},
               {"rcc", "bet2voiceframesize", "0", 0x81002007, 56008},
               {"rcc", "bet2voicevol", "", 0x81002007, 26011},
               {"MLSA", "voicemodel", "bet3", 0x81002007}};
  for (const auto& [type, name, value, code, event] : cases) {
    SCOPED_TRACE(name);
    // Undoes the case's changes, so that each opening meets one fault only.
    ScopedRestorePoint before;
    ASSERT_OK(before.Open(harness.params()));
    Set({{"synth_type", type}});
    ASSERT_OK(value ? harness.params().ParamSetStr(name, value)
                    : harness.params().ParamRemove(name));
    EXPECT_EQ(Open(), code);
    if (event != 0) {
      ASSERT_THAT(harness.log.EventIds(), testing::Contains(event));
      EXPECT_EQ(harness.log.FindEvent(event)->Value("parameter"), name);
    }
    ASSERT_OK(before.Restore());
  }
}

TEST_F(SynthBet3Test, ReportsTheParametersAndObjectsThatItCannotHave) {
  std::set<std::pair<u32, std::string>> reported;
  harness.heap.FailEachAllocation([&] {
    const ErrorCode opened = Open();
    // The log must be read within each pass, because the next Open empties it. The set gathers
    // what the separate failures report.
    for (const u32 event : {56009, 56010}) {
      if (const LoggedEvent* logged = harness.log.FindEvent(event)) {
        reported.insert({event, std::string(logged->Value("parameter"))});
      }
    }
    return opened;
  });
  EXPECT_THAT(reported, testing::IsSupersetOf({std::pair<u32, std::string>{56009, "volume"},
                                               {56009, "rate"},
                                               {56010, "volume"},
                                               {56010, "pitch"}}));

  harness.CloseStages();
  ASSERT_OK(harness.objects().UnregisterObject("SYNTHSTREAM"));
  EXPECT_TRUE(Open().failed());
  EXPECT_TRUE(harness.log.HasEvent(56001));
}

TEST_F(SynthBet3Test, ReopeningTakesUpTheNewVoice) {
  const Utterance utterance = MlsaVowel().Add(10, 100);
  ASSERT_OK(Open());
  const Pcm plain = Speak(utterance);
  const auto reopened_with = [&](const char* name, const char* value) {
    Set({{name, value}});
    EXPECT_OK(Reopen());
    return Speak(utterance);
  };
  EXPECT_NE(reopened_with("bet2cpupower", "4"), plain);
  // Equal to the sound without the parameter, so 5 acts as the default.
  EXPECT_EQ(reopened_with("bet2cpupower", "5"), plain);
  EXPECT_NE(reopened_with("synth_type", "rcc"), plain);
  EXPECT_EQ(reopened_with("synth_type", "mlsa"), plain);

  Set({{"synth_type", "other"}});
  // An unknown type fails the reopening but leaves the earlier vocoder in place, as the unchanged
  // sound shows.
  EXPECT_EQ(Reopen(), 0x81002007);
  EXPECT_TRUE(harness.log.HasLine("Unknown synthesizer: other"));
  EXPECT_EQ(Speak(utterance), plain);

  Set({{"synth_type", "mlsa"}, {"bet2voicequality", "high"}});
  // The excitation for this quality is not there yet. Unlike the unknown type, this leaves a stage
  // that cannot start.
  EXPECT_TRUE(Reopen().failed());
  EXPECT_TRUE(Start().failed());
  harness.AddData("synth/high/fxd/bet3f22", datakit::WriteExcitation({{0.5, {0.25}, {0}}}));
  // No reopening is needed once the data is there: the start inside Speak succeeds by itself. The
  // pulse of 0.25 brings the level to a quarter.
  EXPECT_NEAR(Rms(Speak(utterance)) / Rms(plain), 0.25, 0.01);
}

TEST_F(SynthBet3Test, TheHarmonicVocoderLabelsItsAudioWithTheRateThatItSpeaks) {
  // The vocoder's settings give 11025 and 22050 Hz as 11000 and 22000.
  const struct {
    i32 setting;
    u32 hertz;
  } kRates[] = {{22000, 22050}, {22050, 22050}, {11000, 11025}, {16000, 16000}, {8000, 8000}};
  Set({{"synth_type", "rcc"}});
  mrcc[MrccKey::AMPPAR_ATTENUATE_UV] = 8192;
  mrcc[MrccKey::FRAME_SIZE_INC_NUM] = mrcc[MrccKey::FRAME_SIZE_DEC_NUM] = 0;  // no window set
  for (const auto& [setting, hertz] : kRates) {
    // The parameter "frequencyhz" stays at 22050 throughout, so the label has to follow this
    // setting.
    mrcc[MrccKey::SAMPLE_RATE] = setting;
    ASSERT_OK(Open()) << setting;
    Utterance utterance = HarmonicVowel().Add(10, 100);
    ASSERT_OK(Run(utterance));
    EXPECT_TRUE(harness.OutputEnded(AudioContentType(hertz))) << setting;
    EXPECT_FALSE(harness.TakeSamples(hertz).empty()) << setting;
  }
}

TEST_F(SynthBet3Test, AddsTheEqualizerToEveryCepstrum) {
  ASSERT_OK(Open());
  const Pcm vowel = Speak(MlsaVowel().Add(10, 100));
  SetBytes("bet3cepstralequalizer", mlsa::model::Vowel(1, 24, 3).Fixed(22));
  ASSERT_OK(Reopen());
  // A flat spectrum plus the equalizer must give the vowel again. The comparison is by
  // signal-to-noise ratio, which leaves room for rounding in the sum.
  EXPECT_GT(SnrDb(vowel, Speak(Utterance(mlsa::model::Flat(4).Fixed(24)).Add(10, 100))), 60);
}

TEST_F(SynthBet3Test, TheHarmonicVocoderGetsItsEnvelopeMvfAndVoicedEdges) {
  Set({{"synth_type", "rcc"}});
  mrcc[MrccKey::AMPPAR_ATTENUATE_UV] = 8192;
  ASSERT_OK(Open());
  RccSyn vocoder;
  // Passed to the vocoder as they are, in base 2, while HarmonicVowel scales them for the stage.
  const std::vector<i32> values = harmonic::model::Vowel().Coefficients(1500);
  for (const auto& [code, mvf] : {std::pair{200, 800}, {227, 1760}, {250, 3968}, {251, 4000}}) {
    ASSERT_OK(vocoder.init_Synthesis(harness.heap, mrcc));
    Pcm wanted;
    // The distance counts voiced frames from the nearer end of the run, starting at 1, with 0 for
    // unvoiced. These eleven frames match the 2 + 7 + 2 spoken below.
    for (const int distance : {0, 0, 1, 2, 3, 4, 3, 2, 1, 0, 0}) {
      MrccInput input = harmonic::model::Input(values, distance > 0 ? 148.4 : 0, mvf);
      // exp(5) is about 148.4 Hz. It is computed here in fixed point, from 5 with 25 fraction bits
      // to a pitch with 7, to replace the rounded figure given above.
      input.pitch = distance > 0 ? mlsa::tts_kx_exp_S7_25(5 << 25).ToFixed(7) : 0;
      input.voiced_edge_distance = distance;
      std::span<const i16> samples;
      ASSERT_OK(vocoder.SynthesisOneFrame(input, samples));
      // Copied at once, since the span is set anew for each frame.
      wanted.insert(wanted.end(), samples.begin(), samples.end());
    }
    // The half keeps the MVF clear of a whole number, so that rounding on the way through the
    // logarithm cannot turn 200 into 199.
    const Pcm pcm = Speak(HarmonicVowel().Add(2, 0).Add(7, std::exp(5), code + 0.5).Add(2, 0));
    EXPECT_GT(SnrDb(wanted, pcm), 40) << code;
  }
}

}  // namespace
}  // namespace kx::test
