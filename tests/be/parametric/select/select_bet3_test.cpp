/*
 * Drives the stage that turns sentences into spectrum, pitch and marker tracks, and checks it
 * against a floating-point solution and frame counts worked out by hand. A test sets parameters,
 * opens a voice written in memory, starts a request and then speaks sentences; parameters and the
 * request live on between sentences, so the order of these steps matters. Generate collects a
 * sentence chunk by chunk into a Speech. Later tests turn to what the stage publishes, what it
 * refuses and reports, and how it stands damaged data and a failing heap. The last one adds the
 * vocoder and measures the pitch in the samples.
 */
#include "be/parametric/select/select_bet3.h"

#include <gmock/gmock.h>

#include <cmath>
#include <numeric>
#include <random>

#include "be/parametric/models/voice.h"
#include "be/parametric/synth/synth_bet3.h"
#include "datakit/excitation/excitation_writer.h"
#include "datakit/parametric/voice_writer.h"
#include "tests/be/parametric/select/reference.h"
#include "tests/be/parametric/select/test_voice.h"
#include "tests/support/stage_harness.h"

namespace kx::test {
namespace {

using namespace datakit;
using testing::ElementsAre;

// The stage finds its voice under this name, made of the voice, the model and the rate in kHz that
// the fixture's constructor sets.
constexpr char kKey[] = "select/Test/bet3f16";

// #sa-sa a#as#
SentenceSpec Phrases(u16 pause_ms = 100) {
  return {.words = {Spoken("sa-sa"), Spoken("a", pause_ms), Spoken("as")}};
}

// What one sentence gave, over all its chunks. Spectrum values follow each other frame by frame,
// and pitch has entries for voiced frames alone, so it is shorter than flags wherever something is
// unvoiced.
struct Speech {
  std::vector<size_t> chunk_frames;
  std::vector<i32> spectrum, pitch;
  std::vector<u8> flags;
  std::vector<MarkerT> markers;

  // The length of a phoneme marker is in frames at this stage, not in samples.
  std::vector<u32> PhonemeFrames() const {
    std::vector<u32> frames;
    for (const MarkerT& marker : markers) {
      if (marker.type == MARKER_PHONEME) frames.push_back(marker.cur_len);
    }
    return frames;
  }
};

class SelectBet3Test : public testing::Test {
 protected:
  SelectBet3Test() {
    harness.log.SetLevel(kLogNotice);
    Set({{"voice", "Test"}, {"voicemodel", "bet3"}, {"frequencyhz", "16000"}});
  }
  void Set(const Settings& values) {
    for (const auto& [name, value] : values) EXPECT_OK(params.ParamSetStr(name, value));
  }
  ErrorCode Open(const Bytes& file) {
    // The old stages are closed before the data is exchanged, so none is left open on a voice that
    // is being replaced.
    harness.CloseStages();
    harness.AddData(kKey, file);
    return harness.AddStage(tts_kx_select_bet3_GetInterface);
  }
  ErrorCode Start(const ParametricVoice& voice) {
    KX_TRY(Open(WriteParametricVoice(voice)));
    return harness.Start({});
  }

  // Returns the first error and leaves in speech what had arrived by then. The sentence must
  // already have been written.
  ErrorCode Generate(Speech& speech) {
    ProcessResult result;
    KX_TRY(harness.Process(result));
    // The first call takes the sentence in but is not done with it. The chunks come from the calls
    // after it, one each.
    EXPECT_EQ(result, RESULTS_NONE_NEED_MORE_TIME);
    do {
      KX_TRY(harness.Process(result));
      const auto written = harness.Take<SpeechFramesRef>(kSpeechFramesContentType);
      EXPECT_EQ(written.size(), 1);
      for (const StreamTrack& track : written.at(0)->tracks) {
        // Pitch is replaced with each chunk, while the spectrum below is appended. Pitch and flags
        // describe the whole sentence each time, and the spectrum just the chunk.
        if (track.kind == TrackKind::kLogF0)
          speech.pitch.assign(track.values.begin(), track.values.end());
        if (track.kind != TrackKind::kSpectrum) continue;
        speech.chunk_frames.push_back(track.frame_count());
        speech.spectrum.insert(speech.spectrum.end(), track.values.begin(), track.values.end());
      }
      speech.flags.assign(written[0]->frame_flags.begin(), written[0]->frame_flags.end());
      // Markers are taken after every chunk, so their order across chunks is kept as well.
      for (const MarkerT& marker : harness.TakeMarkers()) speech.markers.push_back(marker);
    } while (result == RESULTS_PARTIAL);
    EXPECT_EQ(result, RESULTS_FULL);
    return kOk;
  }
  Speech Say(const SentenceSpec& spec) {
    WriteSentence(harness.sentence(), spec);
    Speech speech;
    EXPECT_OK(Generate(speech));
    return speech;
  }
  // Opens the voice and starts a new request, so positions count from 0 again; the other overload
  // carries on with the request that is running.
  Speech Say(const ParametricVoice& voice, const SentenceSpec& spec) {
    EXPECT_OK(Start(voice));
    return Say(spec);
  }

  StageHarness harness;
  // Bound to the harness above, which therefore has to be declared first.
  ParamContainer& params = harness.params();
};

TEST_F(SelectBet3Test, TracksAreTheMostLikelyTrajectories) {
  // With a wait factor of 0 the final silence keeps the voice's own 5 frames. The second chunk is
  // then 15 + 15 + 5 = 35 frames long.
  Set({{"waitfactor", "0"}});
  ParametricVoice voice = TestVoice({{"BREAKER", "WORD"}, {"BRK_TC", "12"}, {"BRK_ZPAD", "2"}});
  // A coefficient that is switched off must come out as 0, which the comparison below expects for
  // c == 2.
  voice.coefficients_off = {2};
  const Speech speech = Say(voice, {.words = {Spoken("as"), Spoken("aa")}});
  ASSERT_THAT(speech.chunk_frames, ElementsAre(30, 35));

  const auto frames_of = [&](std::string_view symbols, auto densities) {
    std::vector<WindowDensities> frames;
    for (const char symbol : symbols) {
      const size_t p = kAlphabet.find(symbol);
      for (size_t state = 0; state < kStates; ++state) {
        // Silence takes one frame per state; other phonemes take the mean lengths that the voice
        // gives their states.
        const size_t count = p == 0 ? 1 : size_t(voice.durations.pdfs[p].means[state]);
        frames.insert(frames.end(), count, densities(p, state));
      }
    }
    return frames;
  };
  // Each chunk with its context: the phonemes, the frames before it, and its place in the sentence.
  for (const auto& [symbols, context, first, count] :
       {std::tuple{"#asa", 0, 0, 30}, {"asaa#", 25, 30, 35}}) {
    // A chunk is solved together with neighbouring phonemes: the first sees the a behind it, the
    // second the a and s before it, 15 + 10 = 25 frames. Just the chunk's own frames are compared.
    for (size_t c = 0; c < kDimension; ++c) {
      auto frames =
          frames_of(symbols, [&](size_t p, size_t state) { return Spectrum(p, state, c); });
      // Stands for the voice's BRK_ZPAD of 2: two frames of mean 0 and precision 1 at each end.
      // This is why frame t of the second chunk is looked up at 2 + 25 + t.
      frames.insert(frames.begin(), 2, {{0, 0, 0}, {1, 1, 1}});
      frames.insert(frames.end(), 2, {{0, 0, 0}, {1, 1, 1}});
      const std::vector<double> expected = MostLikelyTrajectory(frames);
      for (int t = 0; t < count; ++t) {
        ASSERT_NEAR(FromQ24(speech.spectrum[(first + t) * kDimension + c]),
                    c == 2 ? 0 : expected[2 + context + t], 2e-3);
      }
    }
  }

  // Each run of voiced frames is a trajectory of its own, free of slope at its ends.
  std::vector<double> pitch;
  for (const char* run : {"a", "aa"}) {
    auto frames = frames_of(run, [](size_t, size_t state) { return Pitch(state); });
    // At the first and last frame of a run slope and curvature get no weight, since they would
    // reach into unvoiced frames.
    frames.front().precisions = frames.back().precisions = {5, 0, 0};
    for (const double value : MostLikelyTrajectory(frames)) pitch.push_back(value);
  }
  ASSERT_EQ(speech.pitch.size(), pitch.size());
  for (size_t t = 0; t < pitch.size(); ++t) ASSERT_NEAR(FromQ24(speech.pitch[t]), pitch[t], 2e-3);
  for (size_t t = 0; t < 65; ++t) {
    // The vowels cover frames 5 to 19 and 30 to 59: silence 5, a 15, s 10, two a's of 15, silence
    // 5. Voiced frames carry 12, the number given as BRK_TC.
    ASSERT_EQ(speech.flags.at(t), (t >= 5 && t < 20) || (t >= 30 && t < 60) ? 12 : 0) << t;
  }
}

TEST_F(SelectBet3Test, EveryChunkingGivesTheSameFramesAndVoicing) {
  const Speech whole = Say(TestVoice({{"BREAKER", "NONE"}}), Phrases());
  ASSERT_THAT(whole.PhonemeFrames(), ElementsAre(5, 10, 15, 10, 15, 15, 20, 15, 10, 80));
  // The same 195 frames are cut in different places. With TIME and a length of 60, the 55 frames
  // of the first word cannot take another 15; then 15 + 20 + 15 + 10 fill 60 exactly. The final
  // silence of 80 is longer than the limit and still stays whole, because cuts fall between
  // phonemes.
  const std::map<std::string, std::vector<size_t>> modes = {{"PHRASE", {70, 125}},
                                                            {"WORD", {55, 15, 20, 105}},
                                                            {"SYLLABLE", {30, 25, 15, 20, 105}},
                                                            {"TIME", {55, 60, 80}},
                                                            {"PHRASE_TIME", {55, 15, 45, 80}},
                                                            {"other", {195}}};
  for (const auto& [mode, chunks] : modes) {
    const Speech speech = Say(TestVoice({{"BREAKER", mode}, {"BRK_LENGTH", "60"}}), Phrases());
    EXPECT_EQ(speech.chunk_frames, chunks) << mode;
    // The spectrum is left out on purpose: it is solved per chunk with limited context and may
    // differ slightly. Pitch, flags and markers must not depend on the cuts.
    EXPECT_EQ(speech.flags, whole.flags);
    EXPECT_EQ(speech.pitch, whole.pitch);
    EXPECT_EQ(speech.markers, whole.markers);
  }
}

TEST_F(SelectBet3Test, AnEmptyOverrideKeepsTheVoicesValueButForTheBreaker) {
  const ParametricVoice voice = TestVoice({{"BREAKER", "TIME"}, {"BRK_LENGTH", "60"}});
  Set({{"bet3voiceoverride.BRK_LENGTH", ""}});
  // The empty text does not count as a length of 0; the cuts are those of the voice's 60.
  EXPECT_THAT(Say(voice, Phrases()).chunk_frames, ElementsAre(55, 60, 80));
  Set({{"bet3voiceoverride.BRK_LENGTH", "100"}});
  // Up to 100 frames: 55 + 15 + 20 = 90, as another 15 would make 105. Then 15 + 10 = 25, because
  // the silence of 80 would again lead to 105.
  EXPECT_THAT(Say(voice, Phrases()).chunk_frames, ElementsAre(90, 25, 80));
  Set({{"bet3voiceoverride.BREAKER", ""}});
  // An empty BREAKER does replace the voice's TIME, and the sentence comes in one piece.
  EXPECT_THAT(Say(voice, Phrases()).chunk_frames, ElementsAre(195));
}

TEST_F(SelectBet3Test, APauseLastsAsLongAsAsked) {
  for (const char* mode : {"PLAIN", "ALGN_ST", "ALGN_PH"}) {
    ASSERT_OK(Start(TestVoice({{mode, "1"}})));
    // 30 ms are 6 frames of 5 ms, and 65535 is the largest pause that 16 bits hold.
    for (const u16 pause_ms : {30, 95, 100, 640, 5000, 65535}) {
      const std::vector<u32> frames = Say(Phrases(pause_ms)).PhonemeFrames();
      // Alignment rounds each state, and makes up for it in the next pause.
      const bool aligned = mode == std::string_view("ALGN_PH");
      EXPECT_NEAR(frames.at(6), pause_ms / 5, aligned ? 3 : 0) << mode;
      // Both pauses together must come close to the wanted total, so an error in the first is not
      // simply added to the sentence.
      EXPECT_NEAR(frames[6] + frames[9], pause_ms / 5 + 80, aligned ? 3 : 0) << mode;
      EXPECT_EQ(frames[0], aligned ? 20 : 5);
      EXPECT_EQ(frames[2], 15);
    }
  }
}

// At a text unit's start the pauses stay in front of its first phoneme, the silence that holds
// them, and what follows them in the text waits behind it, as does the audio behind the last pause;
// audio before a pause stays in front with it.
TEST_F(SelectBet3Test, WhatFollowsAPauseAtATextUnitsStartComesBehindItsSilence) {
  ASSERT_OK(Start(TestVoice()));
  // Drops the position behind the @, since this test is about order alone. The numbers in brackets
  // are character codes: 35 is # and 97 is a.
  const auto order = [&](std::vector<MarkerT> markers) {
    std::vector<std::string> types;
    for (const std::string& marker :
         DescribeMarkers(Say({.words = {Spoken("a")}, .markers = markers}).markers))
      types.push_back(marker.substr(0, marker.find('@')));
    return types;
  };
  const MarkerT pause{.type = MARKER_INSERT_PAUSE, .arg = 35}, word{.type = MARKER_WORD};
  const MarkerT audio{.type = MARKER_INSERT_AUDIO, .arg = "bell"};
  EXPECT_THAT(order({pause, word}), ElementsAre("SYNC", "INSERT_PAUSE(35)", "PHONEME(35)", "WORD",
                                                "PHONEME(97)", "PHONEME(35)"));
  EXPECT_THAT(order({pause, audio, word}),
              ElementsAre("SYNC", "INSERT_PAUSE(35)", "PHONEME(35)", "INSERT_AUDIO(bell)", "WORD",
                          "PHONEME(97)", "PHONEME(35)"));
  EXPECT_THAT(order({audio, pause, word}),
              ElementsAre("SYNC", "INSERT_AUDIO(bell)", "INSERT_PAUSE(35)", "PHONEME(35)", "WORD",
                          "PHONEME(97)", "PHONEME(35)"));
  EXPECT_THAT(
      order({pause, audio, pause, audio, word}),
      ElementsAre("SYNC", "INSERT_PAUSE(35)", "INSERT_AUDIO(bell)", "INSERT_PAUSE(35)",
                  "PHONEME(35)", "INSERT_AUDIO(bell)", "WORD", "PHONEME(97)", "PHONEME(35)"));
}

TEST_F(SelectBet3Test, AChunkWithoutFramesIsDelivered) {
  ParametricVoice voice = TestVoice({{"BREAKER", "SYLLABLE"}});
  // All states of the s get 0 frames.
  voice.durations.pdfs[2].means.assign(kStates, 0);
  // The s is a syllable and a chunk of its own. It is still written, as an empty track, because
  // Generate expects one object from every call.
  EXPECT_THAT(Say(voice, {.words = {Spoken("a-s-a")}}).chunk_frames, ElementsAre(20, 0, 95));
}

TEST_F(SelectBet3Test, MarkersTileTheFramesOfTheRequest) {
  ASSERT_OK(Start(TestVoice()));
  // Pauses of 35 and 50 ms become 7 and 10 frames. Positions add up from there: 7 + 15 = 22 for
  // the second pause, 32 for the s and 42 for the final silence.
  const Speech first = Say({.words = {Spoken("a", 50), Spoken("s")},
                            .markers = {{.type = MARKER_INSERT_PAUSE, .arg = 35},
                                        {.type = MARKER_INSERT_AUDIO, .arg = "bell"},
                                        {.type = MARKER_WORD, .cur_len = 2},
                                        {.type = MARKER_INSERT_PAUSE, .cur_pos = 2, .arg = 50},
                                        {.type = MARKER_WORD, .cur_pos = 3, .cur_len = 2},
                                        {.type = MARKER_SET_WAIT_FACTOR, .cur_pos = 5, .arg = 3}}});
  EXPECT_THAT(
      DescribeMarkers(first.markers),
      ElementsAre("SYNC@0", "INSERT_PAUSE(35)@0", "PHONEME(35)@0+7", "INSERT_AUDIO(bell)@7",
                  "WORD@7", "PHONEME(97)@7+15", "INSERT_PAUSE(50)@22", "PHONEME(35)@22+10",
                  "WORD@32", "PHONEME(115)@32+10", "SET_WAIT_FACTOR(3)@42", "PHONEME(35)@42+120"));
  // The marker changes the parameter itself. It already applied to the silence it stands in front
  // of: a factor of 3 gives 120 frames where 2 gives 80.
  EXPECT_EQ(params.IntOr("waitfactor", 0), 3);
  // Positions run on through the request. The first sentence ended at 162, and the second has 5 +
  // 10 frames before its final silence.
  EXPECT_EQ(Say({.words = {Spoken("s")}}).markers.back().cur_pos, 162 + 15);

  // Nothing to say: the markers count only at the end of the input.
  WriteSentence(harness.sentence(), {.markers = {{.type = MARKER_WORD}}});
  EXPECT_EQ(harness.Step(), RESULTS_NONE_NEED_MORE_INPUT);
  WriteSentence(harness.sentence(),
                {.markers = {{.type = MARKER_TERM, .cur_pos = 9}}, .fields = {{LD_SE_EOS, 1}}});
  EXPECT_EQ(harness.Step(), RESULTS_FULL);
  // The WORD marker of the sentence before is gone, and TERM keeps the position 9 that it came
  // with.
  EXPECT_THAT(DescribeMarkers(harness.TakeMarkers()), ElementsAre("SYNC@0", "TERM@9"));
  EXPECT_TRUE(harness.OutputEnded(kSpeechFramesContentType));

  // A new request counts from 0 again, while the wait factor of 3 stays.
  ASSERT_OK(harness.Start({}));
  const SentenceSpec last{.markers = {{.type = MARKER_INSERT_BOOKMARK, .arg = "end"}},
                          .fields = {{LD_SE_EOS, 1}}};
  // Unlike the TERM marker above, a bookmark in a last sentence without words makes the stage
  // speak silence to carry it, 5 and 120 frames long.
  EXPECT_THAT(
      DescribeMarkers(Say(last).markers),
      ElementsAre("SYNC@0", "INSERT_BOOKMARK(end)@0", "PHONEME(35)@0+5", "PHONEME(35)@5+120"));
  EXPECT_TRUE(harness.OutputEnded(kSpeechFramesContentType));
}

TEST_F(SelectBet3Test, TreesSeeTheAdjustedAndGenericLayers) {
  // The question is true of the "s" alone, which then lasts as long as an "a".
  const Question questions[] = {
      Question::In(82, {7}), Question::In(100, {9}), Question::In(Layer::kSyllablePhonemes, {2}),
      Question::In(Layer::kSentenceType, {255}), Question::In(Layer::kSyllablesLeft, {1})};
  for (const Question& question : questions) {
    ParametricVoice voice = TestVoice();
    // INNO_3 is asked for as feature 82, and POS under the number that its FEATIDX gives, 100. The
    // word's LD_W_NLU field below picks the entries x and N, which stand for 7 and 9.
    voice.generic_features = {{"INNO_3", {{"x", 7}}}, {"POS", {{"FEATIDX", 100}, {"N", 9}}}};
    voice.sentence_types = {"TM", "TS"};
    voice.preselection_features = {5, 6, 11, 24};
    voice.transition_features = {4};
    // The no branch comes first. The s answers yes and takes leaf 1 with 15 frames; the a's answer
    // no and take leaf 2 with 10.
    voice.durations.tree.nodes[1] = {question, DecisionTree::Leaf(2), DecisionTree::Leaf(1)};
    SentenceSpec spec{.words = {Spoken("\\TS\\aa-\\TM\\s")}};
    // These features belong to whole words, so the s must be a word of its own to differ from the
    // a's.
    if (question.feature > 80) spec.words = {Spoken("aa"), Spoken("s")};
    spec.words.back().fields.push_back({LD_W_NLU, "INNO_3:x;POS:N"});
    EXPECT_THAT(Say(voice, spec).PhonemeFrames(), ElementsAre(5, 10, 10, 15, 80))
        << question.feature;
  }
}

TEST_F(SelectBet3Test, PublishesTheVoiceAndFollowsAChangeOfIt) {
  ParametricVoice voice = TestVoice({{"ALPHA", "42"},
                                     {"BETA", "7"},
                                     {"SAMPLE_RATE", "22000"},
                                     {"VSYNTH", "x"},
                                     {"SPEECH_F0_MEAN", "180"}});
  voice.synth_type = "rcc";
  voice.equalizer = {1, 0, -1, 5};
  // A filled override wins over the voice's 42, while the empty one lets the voice's 7 through.
  Set({{"bet3voiceoverride.ALPHA", "12"}, {"bet3voiceoverride.BETA", ""}});
  // Another container form and scrambled contents must not change anything that is published.
  ASSERT_OK(Open(WriteParametricVoice(voice, {.form = RiffForm::kRif8, .scrambled = true})));
  const Settings published = {
      {"synth_type", "rcc"},       {"bet2voicealpha", "12"},     {"bet2voicebeta", "7"},
      {"bet2voiceorder", "2"},     {"bet2voicevsynthinit", "x"}, {"voicepitchavghz", "180"},
      {"bet2voiceframesize", "5"}, {"bet2voicevol", "100"},      {"rate", "100"},
      {"waitfactor", "2"}};
  for (const auto& [name, value] : published) EXPECT_EQ(params.TextOr(name), value);
  ByteSpan bytes;
  ASSERT_OK(params.ParamGet("bet3cepstralequalizer", bytes));
  // Little-endian words with 22 fraction bits: 0x400000 is 1 and 0xffc00000 is -1. The fourth
  // value, 5, is not passed on.
  EXPECT_THAT(bytes, ElementsAre(0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0xc0, 0xff));
  const auto mrcc = [&] {
    EXPECT_OK(params.ParamGet("mrcc_synthparam_ref_ptr", bytes));
    // The parameter holds the bytes of an address, not the settings themselves, so it must not be
    // used after the voice is unloaded.
    return reinterpret_cast<const MRCC_Param*>(ByteReader(bytes).U64());
  };
  const MRCC_Param* const loaded = mrcc();
  EXPECT_EQ((*loaded)[MrccKey::SAMPLE_RATE], 22000);
  // A key that the voice does not set reads as -1.
  EXPECT_EQ((*loaded)[MrccKey::FFTSZ], -1);
  ASSERT_OK(harness.stage().Call(&ComponentInterface::ObjReopen));
  // Reopening with unchanged parameters keeps the loaded voice, so an address taken before stays
  // good.
  EXPECT_EQ(mrcc(), loaded);
  ASSERT_OK(harness.AddStage(tts_kx_select_bet3_GetInterface));
  EXPECT_EQ(mrcc(), loaded) << "a second user shares the voice";
  ASSERT_OK(Open(WriteParametricVoice(voice)));

  Set({{"frequencyhz", "22050"}, {"bet3voiceoverride.BREAKER", ""}});
  // 22050 Hz asks for bet3f22, which is added just below. The second attempt then succeeds on the
  // same stage.
  EXPECT_EQ(harness.stage().Call(&ComponentInterface::ObjReopen), 0x84e02004);  // no such voice
  harness.AddData("select/Test/bet3f22", WriteParametricVoice(TestVoice()));
  ASSERT_OK(harness.stage().Call(&ComponentInterface::ObjReopen));
  // This voice has no equalizer. The parameter has to go, or the vocoder would apply that of the
  // voice before.
  EXPECT_FALSE(params.Has("bet3cepstralequalizer"));
  EXPECT_EQ(params.TextOr("synth_type"), "mlsa");
  // The fallback tells an empty parameter from a missing one: it must be there and hold nothing.
  EXPECT_EQ(params.TextOr("bet2voicevsynthinit", "unset"), "");

  ASSERT_OK(harness.Start({}));
  // The empty BREAKER override set above is in force, so nothing is cut.
  EXPECT_EQ(Say(Phrases()).chunk_frames.size(), 1);
  EXPECT_EQ(params.ParamSetStr("frequencyhz", "8000"), 0x84e02011);
  EXPECT_EQ(params.ParamSetStr("waitfactor", "-1"), 0x84e0200f);
}

TEST_F(SelectBet3Test, RefusesVoicesThatCannotSpeak) {
  const auto renamed = [](std::string_view from, std::string_view to) {
    Bytes file = WriteParametricVoice(TestVoice());
    // Overwrites the name where it stands. Both names must have the same length, so that sizes and
    // offsets in the file stay right.
    std::copy(to.begin(), to.end(), file.begin() + AsText(file).find(from));
    return file;
  };
  const auto changed = [](auto change) {
    ParametricVoice voice = TestVoice();
    change(voice);
    return WriteParametricVoice(voice);
  };
  EXPECT_EQ(Open({}), 0x84e02004);
  EXPECT_EQ(Open(renamed("PHM3", "PHM4")), 0x84e02004);
  EXPECT_TRUE(harness.log.HasLine("Unknown data: /FEEX/PHM4 for select/Test/bet3f16"));
  EXPECT_TRUE(harness.log.HasEvent(55006));
  EXPECT_EQ(Open(renamed("WIN3", "WIN4")), 0x84e02007);
  // The tree still has a leaf for the density that was taken away, so a search could lead nowhere.
  EXPECT_EQ(Open(changed([](auto& v) { v.spectrum[1].pdfs.pop_back(); })), 0x84e02004);
  EXPECT_EQ(Open(changed([](auto& v) { v.spectrum.pop_back(); })), 0x84e02007);
  EXPECT_EQ(Open(changed([](auto& v) { v.equalizer = {1}; })), 0x84e02004);
  EXPECT_TRUE(Open(changed([](auto& v) { v.structure_characters.assign(64, '-'); })).failed());
  EXPECT_EQ(harness.log.FindEvent(55003)->Value("chunk"), "/FEEX/VCAT/DIFF");
  // An unknown feature number costs a line in the log but not the voice.
  EXPECT_OK(Open(changed([](auto& v) { v.preselection_features = {44}; })));
  EXPECT_TRUE(harness.log.HasLine("Unknown preselection feature: 44 for select/Test/bet3f16"));

  // The absence of these two parts does not show at opening; the first sentence fails with the
  // code for a missing part.
  for (const Bytes& file : {renamed("MLPG2", "MLPG3"), renamed("VCFG", "VCFX")}) {
    ASSERT_OK(Open(file));
    ASSERT_OK(harness.Start({}));
    WriteSentence(harness.sentence(), Phrases());
    ProcessResult result;
    EXPECT_EQ(harness.Process(result), 0x84e02007);
  }
}

TEST_F(SelectBet3Test, ReportsWhatStopsIt) {
  const Bytes file = WriteParametricVoice(TestVoice());
  Set({{"waitfactor", "-1"}});
  // A bad parameter already stops the opening, and the event names it.
  EXPECT_EQ(Open(file), 0x84e0200f);
  ASSERT_TRUE(harness.log.HasEvent(55002));
  EXPECT_EQ(harness.log.FindEvent(55002)->Value("param"), "waitfactor");

  Set({{"waitfactor", "2"}});
  ASSERT_OK(Open(file));
  ASSERT_OK(harness.Start({}));
  ProcessResult result;
  // The same value from a marker arrives in mid-request, so it is Process that fails. The
  // parameter must keep its 2.
  WriteSentence(harness.sentence(), {.words = {Spoken("as")},
                                     .markers = {{.type = MARKER_SET_WAIT_FACTOR, .arg = -1}}});
  EXPECT_EQ(harness.Process(result), 0x84e0200f);
  ASSERT_TRUE(harness.log.HasEvent(55009));
  EXPECT_EQ(harness.log.FindEvent(55009)->Value("parameter"), "waitfactor");
  EXPECT_EQ(params.TextOr("waitfactor"), "2");

  // More phonemes than a sentence may have. The failure must end with that sentence: the next is
  // spoken without a new Start.
  const std::string too_long(40000, 'a');
  WriteSentence(harness.sentence(), {.words = {Spoken(too_long.c_str())}});
  EXPECT_TRUE(harness.Process(result).failed());
  EXPECT_TRUE(harness.log.HasEvent(55005));
  EXPECT_EQ(Say(Phrases()).chunk_frames.size(), 2) << "the next sentence is spoken";

  harness.CloseStages();
  // The stages are closed first, as they use the object that is now taken away. A new stage cannot
  // open without it.
  ASSERT_OK(harness.objects().UnregisterObject("SYNTHSTREAM"));
  EXPECT_TRUE(Open(file).failed());
  EXPECT_TRUE(harness.log.HasEvent(55001));
}

// Refusing the voice, failing to speak and speaking are all accepted here; what must not happen is
// a crash or a hang. The fixed seed makes a bad round repeatable.
TEST_F(SelectBet3Test, SurvivesDamagedVoices) {
  const Bytes good = WriteParametricVoice(TestVoice());
  std::mt19937 random(3);
  int spoken = 0;
  for (int round = 0; round < 400; ++round) {
    Bytes file = good;
    for (int n = 0; n < 3; ++n)
      file[random() % file.size()] = u8(random() % 2 ? random() : random() % 40);
    // Half of the new bytes are below 40 on purpose, since small numbers pass more easily as
    // counts and indices and get deeper into the code.
    if (Open(file).failed()) continue;
    ASSERT_OK(harness.Start({}));
    WriteSentence(harness.sentence(), {.words = {Spoken("as")}});
    Speech speech;
    spoken += Generate(speech).ok();
  }
  // Guards the test itself: if nearly every file were refused at opening, the synthesis would go
  // untried.
  EXPECT_GT(spoken, 50);
}

TEST_F(SelectBet3Test, SurvivesEveryRefusedAllocation) {
  const Bytes file = WriteParametricVoice(TestVoice());
  harness.AddData(kKey, file);
  const auto& table = TableOf<ComponentInterface>(tts_kx_select_bet3_GetInterface);
  SafeHandle class_handle;
  // The class is opened outside the lambda, so the refused allocations are those of opening an
  // object.
  ASSERT_OK(table.ClassOpen(harness.rsrc().handle(), &class_handle, nullptr));
  harness.heap.FailEachAllocation(
      [&] { return OwnedObject<ComponentInterface>().Open(&table, class_handle, harness.rsrc()); });

  // Refuses the nth allocation of a sentence, for n = 1, 2 and so on, until a run ends without
  // reaching it. The test for n == 1 gets the loop going, as nothing has failed yet.
  for (size_t n = 1; n == 1 || harness.heap.has_failed(); ++n) {
    // Switches the refusals off while voice and request are set up, so that they strike Process
    // alone.
    harness.heap.FailAllocation(0);
    ASSERT_OK(Open(file));
    ASSERT_OK(harness.Start({}));
    WriteSentence(harness.sentence(), Phrases());
    harness.heap.FailAllocation(n);
    ProcessResult result = RESULTS_PARTIAL;
    ErrorCode code;
    while (code.ok() && result != RESULTS_FULL) code = harness.Process(result);
    EXPECT_TRUE(code.ok() || code.Is(Reason::kOutOfMemory)) << code;
  }
  harness.heap.FailAllocation(0);
  // Some of the runs must have hit the output streams and not just the stage's own memory.
  ASSERT_TRUE(harness.log.HasEvent(55008)) << "a refused write";
  EXPECT_THAT(harness.log.FindEvent(55008)->Value("contentType"),
              testing::AnyOf(kSpeechFramesContentType, kMarkerContentType));
}

TEST_F(SelectBet3Test, ConsumesThePromptStreams) {
  const std::string text_type = "application/x-brevatone-cspp-sptchk;version=4.0";
  const std::string ids_type = "application/x-brevatone-cspp-sgt;version=4.0";
  ASSERT_OK(Open(WriteParametricVoice(TestVoice())));
  ASSERT_OK(harness.Start({text_type, ids_type}));
  // The text contains a zero byte, so its length cannot be found by looking for the end of a
  // string.
  ASSERT_OK(harness.Feed<char>({'a', '\0', 'b'}, text_type));
  ASSERT_OK(harness.Feed<u32>({1, 2}, ids_type));
  // Speaks more sentences than there are pieces of prompt data, and each still has its 195 frames.
  for (int n = 0; n < 3; ++n) EXPECT_EQ(Say(Phrases()).flags.size(), 195);
}

TEST_F(SelectBet3Test, TheVocoderSpeaksTheFramesAtTheirPitch) {
  ParametricVoice voice = TestVoice({{"ALPHA", "42"}});
  // A pitch of 160 Hz is a period of 100 samples at 16000 Hz, the number expected at the end.
  for (auto& state : voice.msd_streams[0].states) state.pdfs[1].value.means = {std::log(160), 0, 0};
  for (auto& state : voice.spectrum) {
    // 25 coefficients make the order of 24 that the vocoder is used with elsewhere; the added ones
    // are 0.
    for (SpectrumPdf& pdf : state.pdfs) pdf.resize(25, {{0, 0, 0}, {1, 1, 1}});
  }
  harness.AddData(ExcitationName(16000), WriteExcitation(DesignExcitation(16, 41)));
  ASSERT_OK(Open(WriteParametricVoice(voice)));
  ASSERT_OK(harness.AddStage(tts_kx_synth_bet3_GetInterface));
  ASSERT_OK(harness.Start({}));
  WriteSentence(harness.sentence(), {.words = {Spoken("aaaa")}});
  ASSERT_OK(harness.Run());

  const std::vector<i16> samples = harness.TakeSamples(16000);
  // Silence, four vowels and the final silence, with 80 samples to a frame: 11600, give or take
  // two frames.
  ASSERT_NEAR(samples.size(), (5 + 60 + 80) * 80, 160);
  // The vowels cover samples 400 to 5200. The window and its largest shift, up to sample 4179,
  // stay inside them.
  const auto correlation = [&](int lag) {
    return std::inner_product(&samples[1500], &samples[4000], &samples[1500 + lag], 0.0);
  };
  int period = 40;
  // Lags end below 180, so two periods, 200 samples, cannot win over one.
  for (int lag = 40; lag < 180; ++lag)
    period = correlation(lag) > correlation(period) ? lag : period;
  EXPECT_NEAR(period, 100, 1);
}

}  // namespace
}  // namespace kx::test
