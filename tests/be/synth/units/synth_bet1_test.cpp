// The stage "synth/bet1" on a font whose units are equal slices of one tone.
#include "be/synth/units/synth_bet1.h"

#include "be/synth/decoders/decoders.h"
#include "be/synth/font/lookups.h"
#include "datakit/speech/pitch_mark_writer.h"
#include "datakit/speech/voice_font_writer.h"
#include "datakit/speech/vssq5_encoder.h"
#include "tests/be/synth/unit_stage_fixture.h"

namespace kx::test {
namespace {

using testing::DoubleNear;
using testing::Each;
using testing::ElementsAre;
using testing::Pointwise;

constexpr char kFontName[] = "synth/finch/full/vssq5/22";
constexpr u32 kPeriod = 147;  // 150 Hz
// Whole periods, so every unit cut at this length starts at the same phase of the tone, and units
// from different places can follow each other seamlessly.
constexpr u32 kUnit = 7 * kPeriod;
constexpr u32 kUnits = 24;
// 10 ms at 22050 Hz, the length of the falling fade.
constexpr u32 kOverlap = 220;

// "# a b c #" with all that is heard of it back to back in the recording.
const SelectedBlock kSentence{{'#', 0}, {'a', 2}, {'b', 4}, {'c', 6}, {'#', 8}};

class SynthTest : public UnitStageFixture {
 protected:
  // The wait factor of 0 keeps the closing pause of a sentence out of the lengths that the tests
  // compare.
  SynthTest() {
    harness_.AddComponent("synth_lkp", tts_kx_lookup_GetInterface);
    harness_.AddComponent("synth_pmk_lkp", tts_kx_pmk_lookup_GetInterface);
    harness_.AddComponent("decoder/vssq5", tts_kx_qsmc_vssq5_GetInterface);
    Set({{"voice", "Finch"}, {"reduction", "full"}, {"coder", "vssq5"}, {"waitfactor", "0"}});
  }

  // The recording starts behind `silent_frames` frames of 320 samples.
  datakit::VoiceFont Font(const Pcm& recording, u32 unit_length = kUnit, u32 silent_frames = 0) {
    datakit::VoiceFont font{.sample_rate = rate_, .fingerprint = "tone"};
    font.speech = datakit::EncodeVssq5(recording);
    // Encoding one empty frame tells how many bytes a frame takes. That many zero bytes per silent
    // frame then go in front, and the units start 320 samples later for each.
    const size_t frame_bytes = datakit::EncodeVssq5(Pcm(320)).frames.size();
    font.speech.frames.insert(font.speech.frames.begin(), silent_frames * frame_bytes, 0);
    // The units lie back to back, so 24 times the unit length must fit into the recording: 24000
    // of 24696 samples for units of 1000.
    for (u32 u = 0, at = silent_frames * 320; u < kUnits; ++u, at += unit_length) {
      font.units.push_back(datakit::FontUnitBetween(rate_, at, at + unit_length));
    }
    return font;
  }

  // Replaces the stage. The frequency and the font have to be in place before the stage is added,
  // since opening it loads the voice. The font name ends in whole kilohertz, 22 for 22050.
  ErrorCode Open(const datakit::VoiceFont& font) {
    harness_.CloseStages();
    Set({{"frequencyhz", std::to_string(rate_)}});
    harness_.AddData("synth/finch/full/vssq5/" + std::to_string(rate_ / 1000),
                     WriteVoiceFont(font));
    return harness_.AddStage(tts_kx_synth_GetInterface);
  }

  static datakit::PitchMarkFile PitchMarks(u16 type = 1) {
    // Eleven periods from -294 to 1323: two before the unit, seven inside and two behind it.
    const datakit::MarkedUnit unit{kUnit, -2 * i16{kPeriod}, {11, {kPeriod, type}}};
    return {.fingerprint = "tone", .units = {kUnits, unit}};
  }

  // The type of synthesis and the marks must be set before Open. The name of the marks is fixed to
  // 22, so this works at 22050 Hz.
  ErrorCode OpenPsola(const datakit::PitchMarkFile& marks = PitchMarks()) {
    Set({{"typeofsynthesis", "psola"}});
    harness_.AddData(std::string(kFontName) + "/pmk", WritePitchMarks(marks));
    return Open(Font(tone_));
  }

  // No period is louder or softer than one of the tone, and no step much larger.
  void ExpectSteadyTone(std::span<const i16> pcm) {
    const double level = Rms(Part(tone_, 0, kPeriod));
    // A window of exactly one period has the same level wherever it starts, so a difference comes
    // from a dip or a bulge at a join, not from the phase.
    for (size_t at = 0; at + kPeriod <= pcm.size(); at += 20) {
      ASSERT_NEAR(Db(Rms(pcm.subspan(at, kPeriod)) / level), 0, 0.3) << at;
    }
    // A click would show as a jump between neighbouring samples that the tone itself does not
    // have.
    EXPECT_LT(LargestStep(pcm), 1.3 * LargestStep(tone_));
  }
  static int LargestStep(std::span<const i16> pcm) {
    int largest = 0;
    for (size_t i = 1; i < pcm.size(); ++i) largest = std::max(largest, abs(pcm[i] - pcm[i - 1]));
    return largest;
  }

  Pcm tone_ = Voiced(kUnits * kUnit, 22050, 150);
};

// Each test runs with WSOLA and with PSOLA.
class JoinerTest : public SynthTest, public testing::WithParamInterface<bool> {
 protected:
  // The tests below take the stage as opened here and need no font of their own.
  void SetUp() override { ASSERT_OK(is_psola() ? OpenPsola() : Open(Font(tone_))); }
  bool is_psola() const { return GetParam(); }
};
INSTANTIATE_TEST_SUITE_P(, JoinerTest, testing::Bool(),
                         [](const auto& info) { return info.param ? "Psola" : "Wsola"; });

// ---- WSOLA ----

TEST_F(SynthTest, ContiguousUnitsGiveTheRecordingBack) {
  // The opening silence lasts 2.2 ms, and the last 10 ms are kept back for a join.
  for (const auto& [rate, opening, kept] :
       {std::array<u32, 3>{8000, 18, 80}, {11025, 24, 112}, {16000, 35, 160}, {22050, 49, 220}}) {
    // 15000 frames put the units 4.8 million samples into the speech, which checks that distant
    // positions are still found.
    for (const u32 silent_frames : {0, 15000}) {
      SCOPED_TRACE(testing::Message() << rate << " Hz, " << silent_frames);
      rate_ = rate;
      const Pcm recording = Voiced(kUnits * kUnit, rate, 50, 20);
      ASSERT_OK(Open(Font(recording, kUnit, silent_frames)));
      const Spoken spoken = Speak(kSentence);
      // Units 2 to 8 are heard, that is the second half of neither '#': at 22050 Hz 49 + 7 * 1029
      // - 220 = 7032 samples.
      EXPECT_NEAR(spoken.pcm.size(), opening + 7 * kUnit - kept, 4);
      double best = 0;  // a font's clock is coarser than its samples
      // A start may be rounded by one sample either way, which would ruin the comparison, so the
      // best of three shifts counts.
      for (const u32 start : {2 * kUnit + 99, 2 * kUnit + 100, 2 * kUnit + 101}) {
        best = std::max(best, SnrDb(Part(recording, start, 6 * kUnit),
                                    Part(spoken.pcm, opening + 100, 6 * kUnit)));
      }
      EXPECT_GT(best, 32);
      const std::vector<u32> starts{0, opening, opening + 2 * kUnit, opening + 4 * kUnit,
                                    opening + 6 * kUnit};
      EXPECT_THAT(spoken.PositionsOf(MARKER_PHONEME), Pointwise(DoubleNear(4), starts));
    }
  }
}

TEST_F(SynthTest, CutsOfAToneJoinWithoutStepOrDip) {
  for (i16& sample : tone_) sample *= 2;  // loud enough to overflow a 32-bit correlation
  // 1000 samples are six periods and 118 samples, so units from different places meet out of phase
  // and the joiner has to align them.
  ASSERT_OK(Open(Font(tone_, 1000)));
  const SelectedBlock first{{'#', 0}, {'a', 2}, {'b', 11}, {'c', 5}};
  // The 'c' closes one block and opens the next, yet is spoken and marked once.
  const SelectedBlock second{{'c', 5}, {'d', 18}, {'e', 3}, {'#', 21}};
  const Spoken spoken = SpeakInTwoBlocks(first, second);
  // This part lies behind the opening silence and before the closing '#', which starts near 49 +
  // 10 * 1000.
  ExpectSteadyTone(Part(spoken.pcm, 100, 9700));
  EXPECT_EQ(spoken.MarkerText(), "#abcde#");
}

TEST_F(SynthTest, ABlockCutMidSpeechSoundsAsTheWholeSentence) {
  ASSERT_OK(Open(Font(tone_)));
  const Spoken whole = Speak(kSentence);
  const Spoken cut =
      SpeakInTwoBlocks({{'#', 0}, {'a', 2}, {'b', 4}}, {{'b', 4}, {'c', 6}, {'#', 8}});
  EXPECT_EQ(cut.MarkerText(), whole.MarkerText());
  // Without this the comparison below could pass on speech that repeats or loses something near
  // the end.
  ASSERT_NEAR(cut.pcm.size(), whole.pcm.size(), 4);
  EXPECT_GT(SnrDb(Part(whole.pcm, 100, 5 * kUnit), Part(cut.pcm, 100, 5 * kUnit)), 25);
  EXPECT_EQ(LargestStep(cut.pcm), LargestStep(whole.pcm));
}

TEST_F(SynthTest, AClosureFadesOutAndItsBurstFadesIn) {
  ASSERT_OK(Open(Font(tone_)));
  const Pcm whole = Speak({{'#', 0}, {'a', 2}, {'t', 4}, {'#', 6}}).pcm;
  // The 't' takes its closure from unit 4 and its burst from unit 15, so the two are not
  // neighbours in the recording. The '#' follows on from the burst.
  const Pcm cut = Speak({{'#', 0}, {'a', 2}, {'t', 4, 0, {}, 'P', 15}, {'#', 16}}).pcm;
  ASSERT_EQ(cut.size(), whole.size());
  // The burst starts behind the opening silence, both halves of the 'a' and the closure.
  const size_t burst = 49 + 3 * kUnit;
  // The closure falls to nothing before the burst begins. The two do not overlap, which is why the
  // lengths are equal.
  for (size_t k = 0; k < kOverlap; ++k) {
    ASSERT_NEAR(cut[burst - kOverlap + k], whole[burst - kOverlap + k] * Fall(k), 300) << k;
  }
  // The burst rises five times as fast as the closure falls: over 44 samples the argument runs
  // from 220, where the window is almost 0, down to 5, where it is almost 1.
  for (size_t k = 0; k < 44; ++k) {
    ASSERT_NEAR(cut[burst + k], tone_[15 * kUnit + k] * Fall(220 - 5 * k), 1000) << k;
  }
}

TEST_F(SynthTest, RecordedSilenceCountsTowardsAPauseBetweenBlocks) {
  ASSERT_OK(Open(Font(tone_)));
  // 46.7 ms of the pause are recorded, behind the 'a'.
  for (const auto& [pause_ms, inserted] : {std::pair<u16, u32>{200, 3374}, {20, 22}}) {
    // Unit 4 follows the 'a' in the recording, so its 1029 samples serve as pause. Of 4410 samples
    // about 3374 are left to insert. A pause of 441 is shorter than the recorded silence and still
    // gets 1 ms of zeros.
    const Spoken spoken = SpeakInTwoBlocks({{'#', 0}, {'a', 2}, {'#', 4, pause_ms}},
                                           {{'#', 4, pause_ms}, {'b', 12}, {'#', 14}});
    EXPECT_NEAR(LongestSilence(spoken.pcm), inserted, 3);
    // The '#' cut by the border is marked once, so entry 2 is the pause and entry 3 the 'b'.
    const std::vector<u32> starts = spoken.PositionsOf(MARKER_PHONEME);
    EXPECT_NEAR(starts.at(3) - starts.at(2), pause_ms * 22.05, 30);
  }
}

TEST_F(SynthTest, EmptyUnitsKeepTheirMarkers) {
  datakit::VoiceFont font = Font(tone_);
  font.units[12].duration = font.units[13].duration = 0;
  // Both halves become one empty place in the speech, with unit 13 starting where unit 12 does.
  font.units[13].start = font.units[12].start;
  ASSERT_OK(Open(font));
  const Spoken spoken = Speak({{'#', 0}, {'a', 2}, {'x', 12}, {'b', 6}, {'#', 8}});
  EXPECT_EQ(spoken.MarkerText(), "#axb#");
  // Units 2, 3, 6, 7 and 8 are heard, and the empty ones add nothing.
  EXPECT_NEAR(spoken.pcm.size(), 49 + 5 * kUnit - kOverlap, 4);
}

TEST_F(SynthTest, APauseThatOpensASentenceJoinsWithFades) {
  ASSERT_OK(Open(Font(tone_)));
  const Spoken spoken = Speak({{'s', 4, 100}, {'a', 6}, {'#', 8}});
  // Half an overlap of the tail before it, which is silent, and of the unit's lead-in.
  EXPECT_NEAR(LongestSilence(spoken.pcm), 110 + 2205, 3);
  // The second half of the 's', unit 5, starts behind the 100 ms of pause and two half overlaps of
  // 110 samples.
  EXPECT_GT(SnrDb(Part(tone_, 5 * kUnit, 500), Part(spoken.pcm, 2205 + 220, 500)), 20);
}

TEST_F(SynthTest, WsolaRefusesAnotherPitch) {
  ASSERT_OK(Open(Font(tone_)));
  // The parameter is refused outright, whereas the same wish in a marker is logged and the speech
  // goes on unchanged.
  EXPECT_EQ(params().ParamSetUInt("pitch", 120), 0x81002001);
  const Pcm plain = Speak(kSentence).pcm;
  SelectedBlock raised = kSentence;
  raised[1].markers = {Marker(MARKER_SET_PITCH_100, 120)};
  EXPECT_EQ(Speak(raised).pcm, plain);
  ASSERT_TRUE(harness_.log.HasEvent(45002));
  EXPECT_EQ(harness_.log.FindEvent(45002)->Value("pitch"), "120");
}

// ---- Both joiners ----

TEST_P(JoinerTest, APauseLastsAsLongInsideABlockAsAcrossTwo) {
  // Unit 20 does not follow the 'a' in the recording, so no recorded silence counts and the whole
  // 200 ms, 4410 samples, are inserted.
  const SelectedPhoneme pause{'#', 20, 200, {Marker(MARKER_INSERT_PAUSE, 200)}};
  const Spoken inside = Speak({{'#', 0}, {'a', 2}, pause, {'b', 12}, {'#', 14}});
  // The second block repeats the '#' without its marker, which the first block has already given.
  const Spoken across =
      SpeakInTwoBlocks({{'#', 0}, {'a', 2}, pause}, {{'#', 20, 200}, {'b', 12}, {'#', 14}});
  for (const Spoken& spoken : {inside, across}) {
    const std::vector<u32> starts = spoken.PositionsOf(MARKER_PHONEME);
    EXPECT_NEAR(starts.at(3) - starts.at(2), 4410, 25);
    EXPECT_NEAR(LongestSilence(spoken.pcm), 4410, 25);
  }
  // The stage adds the '|' itself, behind the pause and before the next phoneme.
  EXPECT_EQ(inside.MarkerText(), "#a_#|b#");
}

TEST_P(JoinerTest, ASentenceEndsWithItsPauseAndTheWaitPeriod) {
  const size_t bare = Speak(kSentence).pcm.size();
  SelectedBlock block = kSentence;
  block[4].pause_ms = 100;
  block[4].markers = {Marker(MARKER_SET_WAIT_FACTOR, 3)};
  // One step of the wait factor is 200 ms, 4410 samples, and comes on top of the 2205 samples of
  // the pause.
  EXPECT_NEAR(Speak(block).pcm.size() - bare, 2205 + 3 * 4410, 25);
  // The default is a factor of 2, not the 0 that the fixture sets.
  block[4].markers.push_back(Marker(MARKER_SET_DEFAULT));
  EXPECT_NEAR(Speak(block).pcm.size() - bare, 2205 + 2 * 4410, 25);

  block[4].markers = {Marker(MARKER_SET_WAIT_FACTOR, 12)};
  EXPECT_EQ(TrySpeak(block), 0x8100200f);
  EXPECT_EQ(params().ParamSetUInt("waitfactor", 10), 0x8100200f);
  // Neither of the refused values has replaced the 2 that the default marker left.
  EXPECT_EQ(params().TextOr("waitfactor"), "2");
}

TEST_P(JoinerTest, TheSinksBufferSizeChangesNothing) {
  // Rate and volume change in mid-sentence, where a full sink is most likely to upset the
  // bookkeeping. The defaults at the end make the next run start as this one did, and the wait
  // factor follows them because they would set it to 2.
  const SelectedBlock block{
      {'#', 0},
      {'a', 2, 0, {Marker(MARKER_SET_RATE_100, 170), Marker(MARKER_SET_VOLUME_100, 90)}},
      {'#', 20, 60, {Marker(MARKER_INSERT_PAUSE, 60)}},
      {'b', 9, 0, {Marker(MARKER_SET_VOLUME_100, 40), Marker(MARKER_SET_RATE_100, 70)}},
      {'c', 5, 0, {Marker(MARKER_SET_DEFAULT), Marker(MARKER_SET_WAIT_FACTOR, 0)}},
      {'#', 7}};
  const Spoken expected = Speak(block);
  EXPECT_EQ(params().TextOr("rate"), "100");
  EXPECT_EQ(params().TextOr("volume"), "80");
  for (const u32 size : {1, 100}) {
    harness_.block_sizes.samples = size;
    harness_.sink_calls.clear();
    const Spoken spoken = Speak(block);
    EXPECT_EQ(spoken.pcm, expected.pcm) << size;
    EXPECT_EQ(spoken.markers, expected.markers) << size;
    // The last block may be partly filled, hence the tolerance of one call.
    EXPECT_NEAR(std::ranges::count(harness_.sink_calls, SinkMode::kBlockWritten),
                spoken.pcm.size() / size, 1);
    // The sink is asked for a buffer before anything is written, and its last call carries no
    // block.
    EXPECT_EQ(harness_.sink_calls.front(), SinkMode::kGetBuffer);
    EXPECT_EQ(harness_.sink_calls.back(), SinkMode::kNothing);
  }
}

TEST_P(JoinerTest, MarkersFollowTheirPhonemesAtEveryRate) {
  SelectedBlock block = kSentence;
  // The length given here must not survive: the markers come out with a length of 0.
  block[2].markers = {{.type = MARKER_INSERT_BOOKMARK, .cur_len = 5, .arg = "*"}};
  const Spoken normal = Speak(block);
  for (const u32 rate : {50, 75, 130, 200, 400}) {
    SCOPED_TRACE(rate);
    ASSERT_OK(params().ParamSetUInt("rate", rate));
    const Spoken spoken = Speak(block);
    ASSERT_EQ(spoken.MarkerText(), "#a*bc#");
    // Slow speech stretches its deviations as well: 900 samples are allowed at rate 50, 450 from
    // rate 100 upwards.
    const double tolerance = 450 * std::max(1.0, 100.0 / rate);
    EXPECT_NEAR(spoken.pcm.size(), normal.pcm.size() * 100.0 / rate, tolerance);
    // The rate changes the length and leaves the period at 147 samples.
    EXPECT_NEAR(PeriodOf(Part(spoken.pcm, 300, 800), 100, 200), kPeriod, 3);
    for (size_t i = 0; i < spoken.markers.size(); ++i) {
      EXPECT_NEAR(spoken.markers[i].cur_pos, normal.markers[i].cur_pos * 100.0 / rate, tolerance);
      EXPECT_EQ(spoken.markers[i].cur_len, 0);
    }
  }
  EXPECT_EQ(params().ParamSetUInt("rate", 401), 0x8100200f);
}

TEST_P(JoinerTest, VolumeScalesTheSpeech) {
  const Pcm unity = Speak(kSentence).pcm;
  Set({{"volume", "100"}});
  std::vector<double> doubled;
  for (const i16 sample : unity) doubled.push_back(2 * sample);
  // Volume 100 doubles the samples of the starting volume, give or take rounding.
  EXPECT_THAT(Speak(kSentence).pcm, Pointwise(DoubleNear(2), doubled));
  Set({{"volume", "0"}});
  // Silence keeps its length, so that markers and timing do not depend on the volume.
  EXPECT_EQ(Speak(kSentence).pcm, Pcm(unity.size()));
  EXPECT_EQ(params().ParamSetUInt("volume", 101), 0x8100200f);
}

TEST_P(JoinerTest, MarkersWithoutPhonemesGiveTheirPauses) {
  ASSERT_OK(Start());
  // 500 ms are 11025 samples. No phoneme layer is fed here, so the markers alone drive the stage.
  ASSERT_OK(harness_.FeedMarkers({Marker(MARKER_SYNC), Marker(MARKER_INSERT_PAUSE, 500)}));
  ASSERT_OK(Process());
  // The input is still open, so the output must stay open too until EndInput and another Process.
  EXPECT_FALSE(harness_.OutputEnded(kMarkerContentType));
  ASSERT_OK(harness_.FeedMarkers({Marker(MARKER_SET_WAIT_FACTOR, 7)}));
  harness_.EndInput();
  ASSERT_OK(Process());
  const Spoken spoken = Take();
  EXPECT_EQ(spoken.pcm, Pcm(11025));
  EXPECT_THAT(spoken.PositionsOf(MARKER_INSERT_PAUSE), ElementsAre(0));
  // Positions run on across the calls: this marker stands right behind the pause of the first one.
  EXPECT_THAT(spoken.PositionsOf(MARKER_SET_WAIT_FACTOR), ElementsAre(11025));
  EXPECT_EQ(params().TextOr("waitfactor"), "7");
  EXPECT_TRUE(harness_.OutputEnded(kMarkerContentType));
  EXPECT_TRUE(harness_.OutputEnded(AudioContentType(rate_)));

  // A new request works after an ended one.
  ASSERT_OK(Start());
  ASSERT_OK(harness_.FeedMarkers({Marker(MARKER_SET_WAIT_FACTOR, 12), Marker(MARKER_SYNC)}));
  EXPECT_EQ(Process(), 0x8100200f);
}

TEST_P(JoinerTest, AFailedMarkerHandsOverWhatCameBefore) {
  ASSERT_OK(Start());
  ASSERT_OK(
      harness_.FeedMarkers({Marker(MARKER_INSERT_PAUSE, 100), Marker(MARKER_SYNC),
                            Marker(MARKER_SET_WAIT_FACTOR, 12), Marker(MARKER_INSERT_PAUSE, 100)}));
  // The error comes back although samples and markers have been written, so a caller can still
  // collect them.
  EXPECT_EQ(Process(), 0x8100200f);
  const Spoken spoken = Take();
  // The markers behind the failed one go out, but are not acted on. Those at the end of a block
  // fall on its last sample.
  EXPECT_EQ(spoken.pcm, Pcm(2205));
  EXPECT_THAT(spoken.PositionsOf(MARKER_INSERT_PAUSE), ElementsAre(0, 2204));
  EXPECT_THAT(spoken.PositionsOf(MARKER_SYNC), ElementsAre(2204));
  EXPECT_THAT(spoken.PositionsOf(MARKER_SET_WAIT_FACTOR), ElementsAre(2204));
}

TEST_P(JoinerTest, OddBlocksLoseNoMarker) {
  // A single phoneme without neighbours gives no sound, but its markers still go out.
  const Spoken lone = Speak({{'a', 2, 0, {Marker(MARKER_SYNC)}}});
  EXPECT_THAT(lone.pcm, ElementsAre());
  EXPECT_EQ(lone.MarkerText(), "^a");

  SelectedBlock crowded = kSentence;
  crowded[1].markers = {Marker(MARKER_INSERT_PAUSE, 1)};
  // The largest number that the count byte can hold. They all fall on the start of the 'b'.
  crowded[2].markers.assign(255, Marker(MARKER_WORD));
  const Spoken spoken = Speak(crowded);
  EXPECT_THAT(spoken.PositionsOf(MARKER_WORD),
              testing::AllOf(testing::SizeIs(255), Each(spoken.PositionsOf(MARKER_PHONEME).at(2))));

  // The silence that opens a later block takes the sync marker.
  const MarkerT mark{.type = MARKER_INSERT_BOOKMARK, .arg = "*"};
  const Spoken cut =
      SpeakInTwoBlocks({{'#', 0}, {'a', 2}, {'#', 20, 50}},
                       {{'#', 20}, {'b', 6, 0, {mark, Marker(MARKER_SYNC)}}, {'#', 8}});
  EXPECT_EQ(cut.MarkerText(), "#a#^*b#");
  EXPECT_LT(cut.PositionsOf(MARKER_SYNC).at(0), cut.PositionsOf(MARKER_INSERT_BOOKMARK).at(0));
}

TEST_P(JoinerTest, BadInputAndAFailingSinkAreFailures) {
  const Pcm expected = Speak(kSentence).pcm;
  // The units run from 0 to 23, so kUnits is the first number out of range.
  EXPECT_EQ(TrySpeak({{'#', 0}, {'a', kUnits}, {'#', 8}}), 0x81002007);
  for (const char* layer : {kUsPhonemesContentType, kUsIdsContentType, kTargF0ContentType,
                            kUsMarkersContentType, kUsPlosivesContentType, kUsDursContentType}) {
    ASSERT_OK(Start());
    ASSERT_OK(Feed(kSentence));
    // Four bytes too many on one layer, behind a complete block. None of them is zero, as a zero
    // on the phoneme layer closes a block.
    ASSERT_OK(harness_.Feed<u32>({0x01010101}, layer));
    EXPECT_EQ(Process(), 0x81002007) << layer;
  }
  harness_.sink_result = ErrorCode(0x80602807);
  // The code of the sink comes back unchanged.
  EXPECT_EQ(TrySpeak(kSentence), 0x80602807);
  harness_.sink_result = kOk;
  harness_.block_sizes.samples = 0;
  // A sink without room is no failure, but no samples arrive.
  EXPECT_THAT(Speak(kSentence).pcm, ElementsAre());
  harness_.block_sizes.samples = 500;
  // The speech equals that of the first run, so none of the failures above has left anything
  // behind in the stage.
  EXPECT_EQ(Speak(kSentence).pcm, expected);

  // Markers that the counts promise and the stream lacks.
  SelectedBlock promising = kSentence;
  promising[0].marker_count = 3;
  ASSERT_OK(Start());
  ASSERT_OK(Feed(promising));
  ASSERT_OK(Process());
  // The missing markers are logged and cost none of the phonemes.
  EXPECT_EQ(Take().MarkerText(), "#abc#");
  EXPECT_TRUE(harness_.log.HasEvent(45000));
}

TEST_P(JoinerTest, SurvivesEveryRefusedAllocation) {
  const SelectedBlock block{{'#', 0}, {'a', 2, 0, {Marker(MARKER_SET_RATE_100, 150)}}, {'#', 4}};
  harness_.CloseStages();
  // The stage is added and closed inside the call, so that opening is tested along with speaking
  // and each round starts without a stage.
  harness_.heap.FailEachAllocation([&] {
    ErrorCode result = harness_.AddStage(tts_kx_synth_GetInterface);
    if (result.ok()) result = TrySpeak(block);
    harness_.CloseStages();
    return result;
  });
}

// ---- PSOLA ----

TEST_F(SynthTest, PsolaRebuildsAToneAcrossItsJoins) {
  for (const char* synchronised : {"0", "1"}) {
    Set({{"pmksync", synchronised}});
    ASSERT_OK(OpenPsola());
    harness_.log.SetLevel(99);
    // Lines from the previous round would otherwise satisfy the checks below.
    harness_.log.Clear();
    const Spoken spoken = Speak({{'#', 0}, {'a', 2}, {'b', 11}, {'c', 5}, {'#', 7}});
    // Each silence without a pause lasts 1 ms.
    ASSERT_EQ(spoken.pcm.size(), 22 + 6 * kUnit + 22);
    // The units come from three places, yet all start at the same phase, so together they equal
    // the first six units of the tone.
    EXPECT_GT(SnrDb(Part(tone_, 0, 6 * kUnit), Part(spoken.pcm, 22, 6 * kUnit)), 25);
    EXPECT_THAT(spoken.PositionsOf(MARKER_PHONEME),
                ElementsAre(0, 22, 22 + 2 * kUnit, 22 + 4 * kUnit, 22 + 6 * kUnit));
    EXPECT_TRUE(harness_.log.HasLine("between unit 2 and 3: 294+294"));
    // The join of the opening silence with the 'a' is logged with synchronised marks and not
    // without them.
    EXPECT_EQ(harness_.log.HasLine("between unit 1 and 2: 22+22"), *synchronised == '1');
  }
}

TEST_F(SynthTest, PsolaChangesThePitchAndKeepsTheLength) {
  ASSERT_OK(OpenPsola());
  const auto expect_period = [&](const SelectedBlock& block, size_t period) {
    const Pcm pcm = Speak(block).pcm;
    // Rounding to whole periods can shift a unit by half a period, and six units are heard.
    EXPECT_NEAR(pcm.size(), 6 * kUnit, 6 * period * 0.6);  // each unit has whole periods
    EXPECT_NEAR(PeriodOf(Part(pcm, 500, 4000), 60, 190), period, 1);
  };
  Set({{"pitch", "150"}});
  // 147 / 1.5 = 98.
  expect_period(kSentence, 98);
  SelectedBlock block = kSentence;
  block[1].markers = {Marker(MARKER_SET_PITCH_100, 80)};
  // The marker replaces the 150 of the parameter instead of multiplying it: 147 / 0.8 is about
  // 184.
  expect_period(block, 184);
  for (SelectedPhoneme& phoneme : block) phoneme.pitch = {1500, 1500};
  // The contour does multiply: 147 / (0.8 * 1.5) is about 122.
  expect_period(block, 122);

  EXPECT_EQ(params().ParamSetUInt("pitch", 201), 0x8100200f);
  // A ratio of 0 would make a period endless, so the 'c' is refused after the 'a' and the 'b' have
  // been spoken.
  block[3].pitch = {0, 1000};
  EXPECT_EQ(TrySpeak(block), 0x81002012);
  // What was spoken before goes out.
  const Spoken spoken = Take();
  EXPECT_GT(spoken.pcm.size(), 2 * kUnit);
  EXPECT_EQ(spoken.MarkerText(), "#abc#");
  // Markers of phonemes that were not spoken must not point beyond the samples handed over.
  EXPECT_THAT(spoken.PositionsOf(MARKER_PHONEME), Each(testing::Le(spoken.pcm.size())));
}

// Floating-point model of a steady tone re-spaced to periods of `length`: behind each output mark
// the source period falls away over at most its own length, and before the next one the speech
// before a source mark rises over the whole new length. Gives the quietest 30 samples, in dB.
double QuietestOfModel(const Pcm& tone, i32 period, i32 length) {
  // At pitch 50 the new length is 294 but the fall ends after 147, so the second half of the
  // period has just the rising part and grows quiet. At pitch 200 both last 74 samples.
  const i32 falling = std::min(length, period);
  // Both are marks of the same steady tone. They lie far enough in that reading up to two periods
  // before the second stays inside it.
  const i32 mark = 10 * period, next_mark = 14 * period;
  std::vector<double> out(size_t(3 * length));
  for (i32 copy = 0; copy < 3; ++copy) {
    for (i32 k = 0; k < length; ++k) {
      const double rise = (1 - std::cos(std::numbers::pi * k / length)) / 2;
      double sum = tone[size_t(next_mark - length + k)] * rise;
      if (k < falling) {
        sum += tone[size_t(mark + k)] * (1 + std::cos(std::numbers::pi * k / falling)) / 2;
      }
      out[size_t(copy * length + k)] = sum;
    }
  }
  double quietest = INFINITY;
  // The windows start within the second copy and may run into the third, so the border between two
  // copies is covered.
  for (size_t at = size_t(length); at < size_t(2 * length); ++at) {
    double energy = 0;
    for (size_t i = at; i < at + 30; ++i) energy += out[i] * out[i];
    quietest = std::min(quietest, std::sqrt(energy / 30));
  }
  return Db(quietest / Rms(Part(tone, 0, period)));
}

TEST_F(SynthTest, PsolaWindowsLengthenedPeriodsAsTheModelDoes) {
  ASSERT_OK(OpenPsola());
  for (const int pitch : {50, 60, 75, 100, 140, 200}) {
    SCOPED_TRACE(pitch);
    Set({{"pitch", std::to_string(pitch)}});
    const Pcm pcm = Speak(kSentence).pcm;
    double quietest = INFINITY;
    // 600 samples at either end keep the opening and closing silences out of the minimum.
    for (size_t at = 600; at + 600 < pcm.size(); ++at) {
      quietest = std::min(quietest, Rms(Part(pcm, at, 30)));
    }
    // The new period in whole samples: 147 * 100 / 60 = 245.
    const i32 length = i32(std::lround(kPeriod * 100.0 / pitch));
    EXPECT_NEAR(Db(quietest / Rms(Part(tone_, 0, kPeriod))),
                QuietestOfModel(tone_, kPeriod, length), 1.5);
  }
}

TEST_F(SynthTest, PsolaScalesPausesAndMirrorsRepeatedNoise) {
  ASSERT_OK(OpenPsola(PitchMarks(0)));
  Set({{"rate", "50"}, {"pitch", "200"}});
  const Spoken spoken = Speak({{'#', 0}, {'s', 2}, {'#', 4, 300}});
  // The pause follows the rate: 300 ms at half the speed are 600 ms, 13230 samples.
  EXPECT_NEAR(LongestSilence(spoken.pcm), 13230, 2);
  // Near its mark the second playing of a period is the recording backwards.
  const size_t second_mark = spoken.PositionsOf(MARKER_PHONEME).at(1) + 3 * kPeriod;
  for (int k = -8; k < 8; ++k) {
    // The samples -1 and 0 around the mark are compared with 147 and 146 of the tone, so time runs
    // backwards through a border of two periods. As the periods are alike, the first border stands
    // for any other.
    EXPECT_NEAR(spoken.pcm.at(second_mark + k), tone_[kPeriod - 1 - k], 1200) << k;
  }
}

TEST_F(SynthTest, PsolaCopesWithOddPitchMarks) {
  datakit::PitchMarkFile marks = PitchMarks();
  // Units 2 to 5 are odd but can be spoken: no periods at all, one period longer than the unit, a
  // far-off start with an empty period at sample 10, and forty periods of two samples that end at
  // 77.
  marks.units[2].periods.clear();
  marks.units[3] = {kUnit, 5, {{2000, 1}}};
  marks.units[4] = {kUnit, -30000, {{29990, 1}, {20, 1}, {0, 1}, {3000, 0}}};
  marks.units[5] = {kUnit, -3, {40, {2, 1}}};
  // The second period starts at sample 1 and lasts 30000, which is refused when the unit is
  // spoken, not when the marks are loaded.
  marks.units[6] = {kUnit, -9, {{10, 1}, {30000, 1}}};
  Set({{"pmksync", "1"}});
  ASSERT_OK(OpenPsola(marks));
  EXPECT_EQ(Speak({{'#', 0}, {'a', 2}, {'b', 4}, {'#', 8}}).MarkerText(), "#ab#");
  EXPECT_EQ(TrySpeak({{'#', 0}, {'c', 6}, {'#', 8}}), 0x81002009);

  // Marks belong to one font, and a different fingerprint keeps the stage from opening.
  marks.fingerprint = "ton";
  EXPECT_EQ(OpenPsola(marks), 0x81002019);
}

// ---- The voice ----

TEST_F(SynthTest, ReopenFollowsTheParameters) {
  ASSERT_OK(Open(Font(tone_)));
  const size_t plain = Speak(kSentence).pcm.size();
  // Puts a font with units of 500 samples under the name and tells whether the stage speaks it
  // now: about 3300 samples instead of 7032. A failed Reopen counts as no.
  const auto speaks_short_font_of = [&](const char* name,
                                        const std::map<std::string, std::string>& changes) {
    Set(changes);
    harness_.AddData(name, WriteVoiceFont(Font(tone_, 500)));
    return Reopen().ok() && Speak(kSentence).pcm.size() < plain * 2 / 3;
  };
  // A new fecfg alone does not switch the font. It shows in the name as soon as the voice changes
  // too.
  EXPECT_FALSE(speaks_short_font_of("synth/finch/cfg3/full/vssq5/22", {{"fecfg", "cfg3"}}));
  EXPECT_TRUE(speaks_short_font_of("synth/b/cfg3/full/vssq5/22", {{"voice", "B"}}));
  // The name takes "dev" from the reduction and drops the fecfg. The coder is split in two until a
  // bitrate is given.
  EXPECT_TRUE(speaks_short_font_of("synth/b/dev/155mr/f22",
                                   {{"reduction", "xDEV1"}, {"coder", "155mrf22"}}));
  EXPECT_TRUE(speaks_short_font_of("synth/b/dev/155mrf22/16/2",
                                   {{"bitrate", "16"}, {"overheadframes", "2"}}));

  // A voice that fails to load is tried again, and nothing speaks meanwhile.
  Set({{"voice", std::string(300, 'x')}});
  EXPECT_TRUE(Reopen().failed());
  // The second call must fail as well: the stage may not take the unchanged name for a loaded
  // voice.
  EXPECT_TRUE(Reopen().failed());
  EXPECT_EQ(Process(), 0x81002011);
  EXPECT_EQ(Start(), 0x81002011);

  // Must change before the call, because the font is written and the samples are collected at this
  // rate.
  rate_ = 8000;
  EXPECT_TRUE(speaks_short_font_of(
      "synth/c/dev/vssq5/8",
      {{"voice", "c"}, {"bitrate", ""}, {"coder", "vssq5"}, {"frequencyhz", "8000"}}));
  Set({{"waitfactor", "1"}});
  // One step of 200 ms is 1600 samples at 8000 Hz.
  EXPECT_NEAR(LongestSilence(Speak(kSentence).pcm), 1600, 2);
  Set({{"frequencyhz", "44100"}});
  EXPECT_EQ(Reopen(), 0x8100200f);
  Set({{"frequencyhz", "22050"}, {"coder", "1175mrf22"}});
  EXPECT_EQ(Reopen(), 0x81002001);
}

TEST_F(SynthTest, WantOfMemoryInChoosingTheVoiceKeepsIt) {
  ASSERT_OK(Open(Font(tone_)));
  const Pcm plain = Speak(kSentence).pcm;
  for (size_t n = 1;; ++n) {
    harness_.heap.FailAllocation(n);
    const ErrorCode result = Reopen();
    // Each round refuses a later allocation. Once Reopen gets by with fewer than n, every one of
    // them has had its turn.
    if (!harness_.heap.has_failed()) break;
    EXPECT_EQ(result, 0x8100200a) << n;
    // The old voice must still be complete after the failure, not merely present.
    EXPECT_EQ(Speak(kSentence).pcm, plain) << n;
  }
}

TEST_F(SynthTest, AddonsAreNumberedBehindTheVoice) {
  harness_.AddData("synth/a/full/vssq5/22", WriteVoiceFont(Font(Voiced(tone_.size(), 22050, 175))));
  harness_.AddData("synth/b/full/vssq5/22", WriteVoiceFont(Font(Voiced(tone_.size(), 22050, 210))));
  // The names are put in lower case, and each closed by a semicolon adds a part of 24 units: unit
  // 28 is unit 4 of the first addon.
  Set({{"voiceaddons.finch", "A;b;"}});
  ASSERT_OK(Open(Font(tone_)));
  const auto period_of_part = [&](u32 part) {
    // The units 3 and 4 would be one if they were of the same part.
    const Pcm pcm = Speak({{'#', 0}, {'a', 2}, {'b', part * kUnits + 4}, {'#', 20}}).pcm;
    // The window lies within the 'b', which starts near sample 49 + 2058, so the period is that of
    // the chosen part: 22050 / 175 = 126 and 22050 / 210 = 105.
    return PeriodOf(Part(pcm, 2 * kUnit + 400, 1000), 90, 170);
  };
  EXPECT_EQ(period_of_part(0), 147);
  EXPECT_EQ(period_of_part(1), 126);
  EXPECT_EQ(period_of_part(2), 105);
  Set({{"voiceaddons.finch", "b;A"}});
  // The new list counts at once, without Reopen, and its order gives the numbers.
  EXPECT_EQ(period_of_part(1), 105);
  // The 'A' lacks its semicolon and adds no part. With 48 units in all, unit 48 is out of range.
  EXPECT_EQ(TrySpeak({{'#', 0}, {'a', 2 * kUnits}, {'#', 8}}), 0x81002007);

  EXPECT_TRUE(params().ParamSetStr("voiceaddons.finch", "b;c;").failed());
  ASSERT_TRUE(harness_.log.HasEvent(45003));
  // The event names the font that could not be found.
  EXPECT_EQ(harness_.log.FindEvent(45003)->Value("brokerStr"), "synth/c/full/vssq5/22");
}

TEST_F(SynthTest, AUnitFarBeyondTheSpeechIsDamage) {
  datakit::VoiceFont font = Font(tone_);
  font.wide_durations = true;
  // Unit 3 is the second half of the 'a'. The font still opens, and the damage comes to light when
  // the unit is spoken.
  font.units[3].duration = 0x7fffffff;
  ASSERT_OK(Open(font));
  EXPECT_TRUE(TrySpeak(kSentence).failed());
}

}  // namespace
}  // namespace kx::test
