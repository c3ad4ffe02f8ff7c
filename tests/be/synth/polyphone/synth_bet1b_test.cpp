// The stage "synth/bet1b", and the lookup through which "synth/bet1" reads the same font.
#include "be/synth/font/lookups.h"
#include "be/synth/polyphone/components.h"
#include "be/synth/polyphone/concatenation.h"
#include "be/synth/units/synth_bet1.h"
#include "datakit/speech/pitch_mark_writer.h"
#include "tests/be/synth/polyphone/test_polyphones.h"
#include "tests/be/synth/unit_stage_fixture.h"

namespace kx::test {
namespace {

using testing::DoubleNear;
using testing::ElementsAre;
using testing::Pointwise;

constexpr u32 kLeadIn = TestPolyphones::kLeadIn;
constexpr u32 kUnit = TestPolyphones::kUnit;
constexpr u32 kShort = TestPolyphones::kShort;
constexpr u32 kSilence = TestPolyphones::kSilence;

const SelectedPhoneme kSilent{'#', kSilence};
// A phoneme takes the unit given and, unless told otherwise, the next one. The four letters thus
// use units 0 to 7, which lie side by side in the first polyphone and need no join between them.
const SelectedBlock kSentence{kSilent, {'a', 0}, {'b', 2}, {'c', 4}, {'d', 6}, kSilent};

class PolyphoneTest : public UnitStageFixture {
 protected:
  // The parameters are set before Open, because the stage reads them when it is added. The
  // frequency asked for differs from the font's 22050, which is what the tests below still expect.
  PolyphoneTest() {
    Set({{"voice", "Poly"}, {"reduction", "full"}, {"coder", "1175mrf22"}, {"waitfactor", "0"}});
    Set({{"frequencyhz", "16000"}});
    EXPECT_OK(Open(voice_.File()));
  }

  // The old stage is closed before its font is replaced, and the new one then opens the new file.
  ErrorCode Open(const datakit::Bytes& file) {
    harness_.CloseStages();
    harness_.AddData(kPolyphoneFontName, file);
    return harness_.AddStage(tts_kx_synth_bet1b_GetInterface);
  }

  TestPolyphones voice_;
};

TEST(FindBestMatch, FindsTheLagOfALoudOrSoftTone) {
  for (const int divisor : {1, 200}) {
    Pcm tone = Voiced(1000, 22050, 80);
    for (i16& sample : tone) sample = 2 * sample / divisor;
    for (const size_t lag : {0, 37, 110, 219}) {
      // The tail is the tone from lag onwards and the head the tone from its start, so the two
      // agree when the head is entered lag samples in. At most 219 + 660 = 879 of the 1000 samples
      // are used.
      synth::Piece tail, head;
      std::copy_n(&tone[lag], 660, tail.samples.begin());
      std::copy_n(&tone[0], 660, head.samples.begin());
      // The fine search weighs by loudness too.
      EXPECT_NEAR(synth::FindBestMatch(tail, head), lag, 3) << divisor;
    }
  }
}

TEST_F(PolyphoneTest, ContiguousUnitsGiveThePolyphoneBack) {
  const Spoken spoken = Speak(kSentence);
  // The join with the silence may change the first 220 samples of 'a', so the search starts behind
  // them and the result is moved back. What follows must be one unbroken piece of the recording.
  const size_t a = Find(spoken.pcm, Part(voice_.decoded[0], kLeadIn + 220, 8 * kUnit - 400)) - 220;
  EXPECT_EQ(spoken.MarkerText(), "#abcd#");
  const std::vector<u32> starts = spoken.PositionsOf(MARKER_PHONEME);
  EXPECT_NEAR(starts.at(1), a, 110);
  // Phonemes within the polyphone start exactly two units apart, 1400 samples. Those next to a
  // silence depend on the join and are given some room.
  for (u32 p = 1; p <= 3; ++p) EXPECT_EQ(starts.at(p + 1), a + 2 * p * kUnit);
  EXPECT_NEAR(starts.at(5), a + 8 * kUnit, 10);
  EXPECT_EQ(params().TextOr("wordspermin"), "180");
}

TEST_F(PolyphoneTest, AMatchedJoinCrossFadesAlsoBetweenPhrases) {
  // The 'a' stands in both blocks but is spoken once. Its halves are unit 0 and kShort, from
  // different polyphones, so the join falls inside the phoneme, just where the phrases meet.
  const Spoken spoken =
      SpeakInTwoBlocks({kSilent, {'a', 0}}, {{'a', 0, 0, {}, ' ', kShort}, {'b', 2}, kSilent});
  EXPECT_EQ(spoken.MarkerText(), "#ab#");
  const Pcm &before = voice_.decoded[0], &behind = voice_.decoded[1];
  // The first polyphone is untouched up to 220 + 370 = 590 samples into its unit. That is 110
  // before the unit's end at 700, where the overlap of 220 samples begins.
  const size_t join = Find(spoken.pcm, Part(before, kLeadIn + 220, 370)) + 370;
  // Where in its polyphone the second unit stands when the join begins.
  const size_t head = kLeadIn + 220 + join - Find(spoken.pcm, Part(behind, kLeadIn + 220, 300));
  // The search for the best match may move the head, but by no more than 110 either way.
  ASSERT_NEAR(head, kLeadIn - 110, 110);
  Reals mixed;
  for (int k = 0; k < 220; ++k) {
    // One side falls while the other rises along the same curve reversed.
    mixed.push_back(before[kLeadIn + kUnit - 110 + k] * Fall(k) + behind[head + k] * Fall(220 - k));
  }
  EXPECT_GT(SnrDb(mixed, Part(spoken.pcm, join, 220)), 25);
}

TEST_F(PolyphoneTest, AClosureFadesOutAndItsBurstFadesIn) {
  // Class 'P' keeps the halves of the 't' from being mixed: its closure, unit 2, fades out
  // completely before its burst, kShort, begins.
  const Pcm pcm = Speak({kSilent, {'a', 0}, {'t', 2, 0, {}, 'P', kShort}, kSilent}).pcm;
  const size_t burst = Find(pcm, Part(voice_.decoded[1], kLeadIn + 44, 400)) - 44;
  Reals closure, onset;
  for (int k = 0; k < 220; ++k) {
    closure.push_back(voice_.decoded[0][kLeadIn + 3 * kUnit - 220 + k] * Fall(k));
  }
  // The burst rises along the same curve five times as fast, since 220 / 5 = 44 samples. The
  // tolerance of 0.51 below allows for rounding to whole samples.
  for (int k = 0; k < 44; ++k) onset.push_back(voice_.decoded[1][kLeadIn + k] * Fall(220 - 5 * k));
  EXPECT_GT(SnrDb(closure, Part(pcm, burst - 220, 220)), 20);
  EXPECT_THAT(Part(pcm, burst, 44), Pointwise(DoubleNear(0.51), onset));
}

TEST_F(PolyphoneTest, PausesKeepTheirLength) {
  const SelectedPhoneme pause{'#', kSilence, 300, {Marker(MARKER_INSERT_PAUSE, 300)}};
  const SelectedBlock inside{kSilent, {'a', 0}, pause, {'b', 2}, kSilent};
  // 300 ms are 6615 samples at 22050. The silence heard is 110 longer on either side, where the
  // joins lie.
  EXPECT_NEAR(LongestSilence(Speak(inside).pcm), 110 + 6615 + 110, 20);

  // The third phoneme is the pause and the fourth the speech behind it, so the distance between
  // them is the pause as spoken.
  const auto pause_length = [](const Spoken& spoken) {
    EXPECT_EQ(spoken.MarkerText().substr(0, 4), "#a_#");
    const std::vector<u32> starts = spoken.PositionsOf(MARKER_PHONEME);
    return starts.at(3) - starts.at(2);
  };
  const Spoken across =
      SpeakInTwoBlocks({kSilent, {'a', 0}, pause}, {{'#', kSilence, 300}, {'b', 2}, kSilent});
  // The pause is given in both blocks, as the end of one and the start of the next, but must be
  // spoken once, not as 13230 samples.
  EXPECT_NEAR(pause_length(across), 6615, 700);
  Set({{"rate", "300"}});
  const Spoken fast = Speak(inside);
  // At rate 300 a scaled pause would be 2205 samples; it has to keep its 6615.
  EXPECT_NEAR(pause_length(fast), 6615, 500);
  EXPECT_NEAR(LongestSilence(fast.pcm), 6615, 400);

  Set({{"rate", "100"}, {"waitfactor", "3"}});
  // A step of the wait factor is 200 ms, or 4410 samples.
  EXPECT_NEAR(LongestSilence(Speak(kSentence).pcm), 3 * 4410, 3);
}

TEST_F(PolyphoneTest, ASilenceInsideAPolyphoneIsPlayedFromThere) {
  const Pcm pcm = Speak({{'#', 2}, {'a', 4}, kSilent}).pcm;
  // It starts an overlap before the middle of the unit, and the speech behind it is whole.
  const u32 middle = kLeadIn + 2 * kUnit + (kUnit - 5) / 2 + 5;
  // The middle lies 1752 samples behind the lead-in: 1400 for two units and (700 - 5) / 2 + 5 =
  // 352 within the third.
  EXPECT_GT(SnrDb(Part(voice_.decoded[0], middle - 220, 100), Part(pcm, 0, 100)), 20);
  Find(pcm, Part(voice_.decoded[0], kLeadIn + 5 * kUnit, 400));
}

TEST_F(PolyphoneTest, MarkersChangeRateAndVolume) {
  const Spoken plain = Speak(kSentence);
  const std::vector<u32> starts = plain.PositionsOf(MARKER_PHONEME);
  SelectedBlock block = kSentence;
  // 'b' and 'c' are spoken at double rate until the default returns at 'd'. Their four units
  // shrink to two, which saves 1400 samples. The rate of 999 is out of range and must not replace
  // the 200.
  block[2].markers = {Marker(MARKER_SET_RATE_100, 200), Marker(MARKER_SET_RATE_100, 999)};
  block[4].markers = {Marker(MARKER_SET_DEFAULT), Marker(MARKER_SET_WAIT_FACTOR, 0)};
  const Spoken fast = Speak(block);
  EXPECT_NEAR(fast.pcm.size(), plain.pcm.size() - 2 * kUnit, 250);
  EXPECT_THAT(fast.PositionsOf(MARKER_PHONEME),
              ElementsAre(starts[0], starts[1], starts[2], starts[2] + kUnit, starts[2] + 2 * kUnit,
                          testing::_));
  // The size of the output blocks must change neither samples nor markers, even when they hold a
  // single sample.
  for (const u32 size : {1, 100}) {
    harness_.block_sizes.samples = size;
    const Spoken spoken = Speak(block);
    EXPECT_EQ(spoken.pcm, fast.pcm);
    EXPECT_EQ(spoken.markers, fast.markers);
  }

  // Now 'b' and 'c' are silent, four units or 2800 samples, and the default at 'd' brings the
  // sound back.
  block[2].markers = {Marker(MARKER_SET_VOLUME_100, 0)};
  EXPECT_NEAR(LongestSilence(Speak(block).pcm), 4 * kUnit, 660);
}

TEST_F(PolyphoneTest, MarkersWithoutPhonemesGiveTheirPausesUnscaled) {
  Set({{"rate", "200"}});
  ASSERT_OK(Start());
  ASSERT_OK(harness_.FeedMarkers({Marker(MARKER_INSERT_PAUSE, 10), Marker(MARKER_SET_DEFAULT)}));
  harness_.EndInput();
  ASSERT_OK(Process());
  // 10 ms are 220.5 samples, rounded up to 221; the rate of 200 does not halve them. The default
  // marker puts the rate back to 100 even without speech.
  EXPECT_EQ(Take().pcm, Pcm(221));
  EXPECT_EQ(params().TextOr("rate"), "100");
  EXPECT_TRUE(harness_.OutputEnded(AudioContentType(22050)));
}

TEST_F(PolyphoneTest, EmptyUnitsAndRowsOfSilencesKeepTheirMarkers) {
  harness_.log.SetLevel(kLogNotice);
  const SelectedPhoneme empty{'x', TestPolyphones::kEmpty};
  // The unit of 'x' has no samples, but its marker stays in its place, as do those of both
  // silences in a row.
  EXPECT_EQ(Speak({kSilent, kSilent, {'a', 0}, empty, {'b', 4}, kSilent}).MarkerText(), "##axb#");
  EXPECT_TRUE(harness_.log.HasLine("synth_fx: reducing number of fx units !"));
  EXPECT_EQ(Speak({{'a', 0, 0, {Marker(MARKER_SYNC)}}}).MarkerText(), "^a");
}

TEST_F(PolyphoneTest, RefusesWhatItCannotDo) {
  const std::tuple<const char*, const char*, u32> cases[] = {
      {"pitch", "50", 0},
      {"pitch", "100", 0},
      {"pitch", "120", 0x81002001},
      {"rate", "400", 0},
      {"rate", "49", 0x8100200f},
      {"volume", "101", 0x8100200f},
      {"waitfactor", "10", 0x8100200f},
      {"voiceaddons.poly", "a;", 0x81002001}};
  // Code 0 means accepted. 0x8100200f marks a number outside its range, and 0x81002001 the other
  // refusals, such as a raised pitch.
  for (const auto& [name, value, code] : cases) {
    EXPECT_EQ(params().ParamSetStr(name, value), code) << name << value;
  }
}

TEST_F(PolyphoneTest, FailuresComeBack) {
  const Pcm expected = Speak(kSentence).pcm;
  // kUnitCount is the first unit past the end of the font.
  EXPECT_EQ(TrySpeak({kSilent, {'a', TestPolyphones::kUnitCount}, kSilent}), 0x81002000);
  harness_.sink_result = ErrorCode(0x80602807);
  EXPECT_EQ(TrySpeak(kSentence), 0x80602807);
  harness_.sink_result = kOk;
  // Neither the missing unit nor the refusal by the sink, whose code comes back unchanged, may
  // affect later speech.
  EXPECT_EQ(Speak(kSentence).pcm, expected);

  // A polyphone cut short does not keep the font from opening; the loss comes out when it is
  // spoken.
  voice_.font.polyphones[0].frames.resize(500);
  ASSERT_OK(Open(voice_.File()));
  EXPECT_TRUE(TrySpeak(kSentence).failed());

  Set({{"voice", "POLY"}});
  harness_.AddData(kPolyphoneFontName, "");
  EXPECT_OK(Reopen());
  Set({{"voice", "other"}});
  // A failed reopening leaves the stage unusable: trying again fails alike, and a start is
  // refused.
  EXPECT_EQ(Reopen(), 0x81002000);
  EXPECT_EQ(Reopen(), 0x81002000);
  EXPECT_EQ(Start(), 0x81002011);

  Set({{"voice", "poly"}});
  voice_.font.coder = "155mrf22";
  EXPECT_EQ(Open(voice_.File()), 0x81002000);
  EXPECT_TRUE(
      harness_.log.HasLine("Incompatible encoding of synth/poly/full/1175mr/f22: 155mrf22"));
  // A font that names no coder is accepted, and a speed of 0 is replaced by 200 words per minute.
  voice_.font.coder.reset();
  voice_.font.words_per_minute = 0;
  EXPECT_OK(Open(voice_.File()));
  EXPECT_EQ(params().TextOr("wordspermin"), "200");
}

TEST_F(PolyphoneTest, SurvivesRefusedMemoryAndDamagedFonts) {
  const SelectedBlock block{kSilent, {'a', kShort + 2}, kSilent};
  // Opens, speaks and closes in one go, so that no run inherits a stage from the one before.
  // Closing comes before the return, whether or not speaking worked.
  const auto open_and_speak = [&] {
    ErrorCode result = harness_.AddStage(tts_kx_synth_bet1b_GetInterface);
    if (result.ok()) result = TrySpeak(block);
    harness_.CloseStages();
    return result;
  };
  // The constructor has already opened a stage, which must go before the allocations are counted.
  harness_.CloseStages();
  harness_.heap.FailEachAllocation(open_and_speak);

  const datakit::Bytes file = voice_.File();
  const size_t units = AsText(file).rfind("UNIT");
  // The first 100 bytes from the units on are damaged one by one, then every 29th. As 29 is odd,
  // the parity of the position keeps alternating, and with it the bits that are flipped.
  for (size_t at = units; at < file.size(); at += at < units + 100 ? 1 : 29) {
    datakit::Bytes damaged = file;
    damaged[at] ^= at % 2 ? 0x01 : 0xf8;
    harness_.AddData(kPolyphoneFontName, damaged);
    open_and_speak().Ignore();
  }
}

// ---- Single units ----

TEST_F(PolyphoneTest, TheLookupGivesAUnitWithItsContext) {
  OwnedObject<IRhelp2Lookup> lookup;
  ASSERT_OK(lookup.OpenWith(&TableOf<IRhelp2Lookup>(tts_kx_rhelp2_lookup_GetInterface),
                            &IRhelp2Lookup::ObjOpen, harness_.rsrc().handle(), nullptr,
                            kPolyphoneFontName));
  struct Case {
    u32 unit;
    UnitContext wanted, given;
  };
  Pcm pcm(5000);
  u32 total = 0;
  // Context is counted in samples on either side of the unit, and a wish beyond what is available
  // comes back lowered. Unit 0 gets 860 on the left; unit 1 has one unit more before it, so 860 +
  // 700 = 1560.
  for (const auto& [unit, wanted, given] : {Case{0, {100, 100}, {100, 100}},
                                            {0, {1000, 2000}, {860, 1300}},
                                            {1, {1000, 500}, {1000, 500}},
                                            {1, {2000, 0}, {1560, 0}},
                                            {11, {0, 900}, {0, 440}}}) {
    // The call overwrites the wish with what it gave, so it works on a copy.
    UnitContext context = wanted;
    ASSERT_OK(lookup.Call(&IRhelp2Lookup::LoadUnitData, unit, context, pcm, total));
    EXPECT_THAT(context, testing::FieldsAre(given.left, given.right));
    ASSERT_EQ(total, given.left + kUnit + given.right);
    const u32 start = kLeadIn + unit * kUnit - given.left;
    EXPECT_GT(SnrDb(Part(voice_.decoded[0], start, total), Part(pcm, 0, total)), 20) << unit;
  }

  // The polyphone ends 530 samples behind this unit, within a frame.
  UnitContext context{0, 1300};
  ASSERT_OK(lookup.Call(&IRhelp2Lookup::LoadUnitData, kShort + 2, context, pcm, total));
  // The unit and what follows it in the polyphone make 700 + 530 = 1230 samples. The rest, up to
  // the 2000 asked for, must be silent; the comparison leaves out a short stretch in between.
  EXPECT_GT(SnrDb(Part(voice_.decoded[1], kLeadIn + 2 * kUnit, 1230), Part(pcm, 0, 1230)), 40);
  EXPECT_EQ(Rms(Part(pcm, 1310, 690)), 0);
  // The buffer is one sample short of 700 + 1300 = 2000, and the call is refused.
  EXPECT_EQ(
      lookup.Call(&IRhelp2Lookup::LoadUnitData, 0, context, std::span(pcm).first(1999), total),
      0x81002009);
}

TEST_F(PolyphoneTest, PsolaSpeaksAPolyphoneVoice) {
  harness_.CloseStages();
  // Both lookups are registered before the stage is added, since it finds them by these names.
  harness_.AddComponent("synth_rhelp2_lkp", tts_kx_rhelp2_lookup_GetInterface);
  harness_.AddComponent("synth_pmk_lkp", tts_kx_pmk_lookup_GetInterface);
  // Twelve units get nine marks 100 samples apart, from -100 to 700, so the marks reach across the
  // whole unit from before its start.
  const datakit::PitchMarkFile marks{.fingerprint = std::string(kPolyphoneFontName) + "02",
                                     .units = {12, {kUnit, -100, {9, {100, 1}}}}};
  harness_.AddData(std::string(kPolyphoneFontName) + "/pmk", WritePitchMarks(marks));
  // Unlike in the constructor, the frequency here is the font's own.
  Set({{"typeofsynthesis", "psola"}, {"frequencyhz", "22050"}});
  ASSERT_OK(harness_.AddStage(tts_kx_synth_GetInterface));
  // The recording comes back 22 samples into the output, closely but not bit for bit.
  EXPECT_GT(
      SnrDb(Part(voice_.decoded[0], kLeadIn, 8 * kUnit), Part(Speak(kSentence).pcm, 22, 8 * kUnit)),
      30);
}

}  // namespace
}  // namespace kx::test
