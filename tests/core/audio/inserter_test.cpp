// The audio inserter, with the real fetch service behind it.
#include <set>

#include "common/dsp/volume.h"
#include "core/audio/inserter/audioinserter.h"
#include "core/audio/inserter/fetch_ahead.h"
#include "datakit/speech/voice_font_writer.h"
#include "datakit/speech/vssq5_encoder.h"
#include "tests/core/audio/audio_fixture.h"

namespace kx::test {
namespace {

using testing::ElementsAre;

const AudioContentType kAudio(8000);

Pcm Join(const std::vector<Pcm>& pieces) {
  Pcm all;
  for (const Pcm& piece : pieces) all.insert(all.end(), piece.begin(), piece.end());
  return all;
}

MarkerT At(u32 position, MarkerType type, MarkerArg arg = {}) {
  return {.type = type, .cur_pos = position, .arg = arg};
}
MarkerT Insert(u32 position, const char* uri = "a.wav") {
  return At(position, MARKER_INSERT_AUDIO, uri);
}

class Inserter : public AudioFixture {
 protected:
  Inserter() {
    harness.AddFile("a.wav", Wav(clip));
    AddObjects();
    EXPECT_OK(harness.AddStage(tts_kx_audioinserter_GetInterface));
  }

  ErrorCode Start() { return harness.Start({kAudio.CStr(), kMarkerContentType}); }

  ErrorCode Run(const Pcm& speech, const std::vector<MarkerT>& markers) {
    KX_TRY(Start());
    if (!speech.empty()) KX_TRY(harness.Feed(speech, kAudio));
    KX_TRY(harness.FeedMarkers(markers));
    harness.EndInput();
    return harness.Run();
  }

  Pcm Output(const Pcm& speech, const std::vector<MarkerT>& markers) {
    EXPECT_OK(Run(speech, markers));
    EXPECT_TRUE(harness.OutputEnded(kAudio));
    return harness.TakeSamples(8000);
  }

  std::vector<u32> Positions() {
    std::vector<u32> positions;
    for (const MarkerT& marker : harness.TakeMarkers()) positions.push_back(marker.cur_pos);
    return positions;
  }

  const Pcm clip = Voiced(2500, 8000, 125);
};

TEST_F(Inserter, PutsFilesIntoTheSpeechAndMovesLaterMarkers) {
  harness.AddFile("empty.wav", Wav({}));
  for (const u32 time_scaled : {1, 0}) {
    Set("audioinserterrateadjust", time_scaled);
    EXPECT_EQ(Output({1, 2, 3, 4, 5}, {At(0, MARKER_WORD), Insert(1, "empty.wav"), Insert(2),
                                       At(2, MARKER_WORD), Insert(3)}),
              Join({{1, 2}, clip, {3}, clip, {4, 5}}));
    EXPECT_THAT(Positions(), ElementsAre(0, 1, 2, 2502, 2503));
  }
}

constexpr u32 kSilence = '#';

// The pauses at one place share the silence up to the phoneme behind it by their milliseconds,
// and each clip goes behind the pauses before it; with no phoneme behind them, the silence lasts to
// the end of the speech. Speech that ends before a marker is made up with silence.
TEST_F(Inserter, PausesShareTheirSilenceAndMissingSpeechIsSilence) {
  const Pcm speech(40, 7);
  const auto pause = [](u32 ms) { return At(4, MARKER_INSERT_PAUSE, ms); };
  const MarkerT silence = At(4, MARKER_PHONEME, kSilence);
  struct Case {
    u32 first_ms, second_ms;
    u32 first_clip;  // the second goes in at 24, where the phoneme is
  };
  for (const Case& one : {Case{1, 3, 9}, {3, 1, 19}, {0, 5, 4}, {0, 0, 24}}) {
    SCOPED_TRACE(std::to_string(one.first_ms) + " and " + std::to_string(one.second_ms));
    const Pcm before(one.first_clip, 7), between(24 - one.first_clip, 7);
    EXPECT_EQ(Output(speech, {pause(one.first_ms), Insert(4), pause(one.second_ms), silence,
                              Insert(24), At(24, MARKER_PHONEME, 'a')}),
              Join({before, clip, between, clip, Pcm(16, 7)}));
    // The silence phoneme marks where the silence begins: before the first clip when that goes
    // into it, behind the clip when it comes first.
    const u32 silence_at = one.first_clip > 4 ? 4 : 2504;
    std::vector<u32> expected = {4, one.first_clip, 2500 + one.first_clip, 2524, 5024};
    expected.insert(std::upper_bound(expected.begin(), expected.end(), silence_at), silence_at);
    EXPECT_EQ(Positions(), expected);
  }
  EXPECT_EQ(Output(speech, {pause(1), Insert(4), pause(3), silence, Insert(4)}),
            Join({Pcm(13, 7), clip, Pcm(27, 7), clip}));
  EXPECT_THAT(Positions(), ElementsAre(4, 4, 13, 2513, 2540));
  EXPECT_EQ(Output(Pcm(20, 7), {Insert(30), At(30, MARKER_WORD)}),
            Join({Pcm(20, 7), Pcm(10), clip}));
  EXPECT_THAT(Positions(), ElementsAre(30, 2530));
}

// However long the back end made a pause, the audio and the word behind it go where the speech
// goes on: at the first phoneme after the silence that holds the pause.
TEST_F(Inserter, APauseLastsUpToThePhonemeBehindIt) {
  Set("audioinserterrateadjust", 0);
  const Pcm speech(40, 7);
  const Pcm spoken = Join({Pcm(24, 7), clip, Pcm(16, 7)});
  const MarkerT pause = At(4, MARKER_INSERT_PAUSE, 1), silence = At(4, MARKER_PHONEME, kSilence);
  EXPECT_EQ(
      Output(speech, {pause, silence, Insert(4), At(4, MARKER_WORD), At(24, MARKER_PHONEME, 'a')}),
      spoken);
  EXPECT_THAT(Positions(), ElementsAre(4, 4, 24, 2524, 2524));
  // A pause behind its silence is over where it stands.
  EXPECT_EQ(
      Output(speech, {At(24, MARKER_INSERT_PAUSE, 1), At(24, MARKER_PHONEME, 'a'), Insert(24)}),
      spoken);

  // Until the phoneme comes, only the speech before the pause passes.
  ASSERT_OK(Start());
  ASSERT_OK(harness.Feed(speech, kAudio));
  ASSERT_OK(harness.FeedMarkers({At(0, MARKER_WORD), pause, silence, Insert(4)}));
  EXPECT_EQ(harness.Step(), RESULTS_NONE_NEED_MORE_INPUT);
  EXPECT_EQ(harness.TakeSamples(8000), Pcm(4, 7));
  EXPECT_THAT(Positions(), ElementsAre(0));
  ASSERT_OK(harness.FeedMarkers({At(24, MARKER_PHONEME, 'a')}));
  harness.EndInput();
  ASSERT_OK(harness.Run());
  EXPECT_EQ(harness.TakeSamples(8000), Pcm(spoken.begin() + 4, spoken.end()));
  EXPECT_THAT(Positions(), ElementsAre(4, 4, 24, 2524));
}

TEST_F(Inserter, WaitsForTheSpeechAndThenGivesOneBlockACall) {
  Set("audioinserterrateadjust", 0);
  Set("audiooutputbufsamples", 2000);
  ASSERT_OK(Start());
  EXPECT_EQ(harness.Step(), RESULTS_NONE_NEED_MORE_INPUT);
  ASSERT_OK(harness.FeedMarkers({At(0, MARKER_WORD), Insert(2)}));
  ASSERT_OK(harness.Feed(Pcm{1, 2}, kAudio));
  EXPECT_EQ(harness.Step(), RESULTS_FULL);
  EXPECT_THAT(harness.TakeSamples(8000), ElementsAre(1, 2));
  EXPECT_THAT(Positions(), ElementsAre(0));
  ASSERT_OK(harness.Feed(Pcm{3}, kAudio));
  EXPECT_EQ(harness.Step(), RESULTS_PARTIAL);
  EXPECT_EQ(harness.TakeSamples(8000), Pcm(clip.begin(), clip.begin() + 2000));
  EXPECT_EQ(harness.params().ParamSetUInt("frequencyhz", 16000), 0x8b902011u);

  EXPECT_OK(harness.End());
  EXPECT_EQ(Output({1}, {Insert(0)}), Join({clip, {1}}));
}

TEST_F(Inserter, ScalesByTheVolumeOfParameterOrMarker) {
  const Pcm loud{-32768, -20000, -1, 1, 12345, 32767};
  harness.AddFile("a.wav", Wav(loud));
  const auto scaled = [&](u32 level) {
    Pcm pcm = loud;
    for (i16& sample : pcm) {
      sample = i16(std::clamp<i64>(i64{sample} * aVolPar2Amplif[level] >> 15, -32767, 32767));
    }
    return level == 80 ? loud : pcm;
  };
  for (u32 level = 0; level <= 100; ++level) {
    Set("audioinsertervolume", level);
    EXPECT_EQ(Output({}, {Insert(0)}), scaled(level)) << level;
  }
  Set("audioinsertervolume", 10);
  EXPECT_EQ(Output({}, {At(0, MARKER_SET_VOLUME_100, 5000), Insert(0)}), scaled(100));
  EXPECT_EQ(Output({}, {Insert(0)}), scaled(100));
  Set("audioinsertervolumeadjust", 0);
  EXPECT_EQ(Output({}, {Insert(0)}), loud);
  EXPECT_EQ(harness.params().ParamSetInt("audioinsertervolume", -1), 0x8b90200fu);
}

TEST_F(Inserter, ChangesTheDurationButNotThePitch) {
  Set("audioinserterrate", 50);
  Pcm pcm = Output({1}, {Insert(0), At(0, MARKER_WORD)});
  EXPECT_NEAR(pcm.size(), 5000, 250);
  EXPECT_EQ(PeriodOf(pcm, 40, 100), 64u);
  EXPECT_THAT(Positions(), ElementsAre(0, pcm.size() - 1));
  EXPECT_NEAR(Output({}, {At(0, MARKER_SET_RATE_100, 200), Insert(0)}).size(), 1250, 125);
  Set("audioinserterrateadjust", 0);
  EXPECT_EQ(Output({}, {Insert(0)}), clip);
  for (const u32 rate : {49, 401}) {
    EXPECT_EQ(harness.params().ParamSetUInt("audioinserterrate", rate), 0x8b90200fu);
  }
}

TEST_F(Inserter, AUnitThatOutlastsItsFontEndsWithIt) {
  harness.AddData("font", datakit::WriteVoiceFont({.sample_rate = 8000,
                                                   .units = {{0, 4000}},
                                                   .speech = datakit::EncodeVssq5(Pcm(640))}));
  EXPECT_EQ(Output({}, {Insert(0, "x-kalimorix-speechbase://font#0")}).size(), 640u);
}

// The events that the failed attempts of `attempt` logged, each refused another allocation.
std::set<u32> EventsOfRefusals(StageHarness& harness, const std::function<ErrorCode()>& attempt) {
  std::set<u32> events;
  harness.heap.FailEachAllocation([&] {
    harness.log.Clear();
    const ErrorCode result = attempt();
    if (result.failed()) {
      for (const LoggedEvent& event : harness.log.events) events.insert(event.id);
    }
    return result;
  });
  return events;
}

// Audio that cannot be had is skipped, and later markers keep their places; only refused memory
// fails the request, also while the audio is fetched.
TEST_F(Inserter, SkipsAudioThatCannotBeHadButFailsOnRefusedMemory) {
  harness.AddFile("text.wav", Bytes{'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o'});
  harness.AddFile("fast.wav", Wav(clip, {.rate = 16000}));
  for (const char* name : {"none.wav", "", "text.wav", "fast.wav"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Output({1, 2, 3}, {Insert(1, name), At(1, MARKER_WORD), Insert(2)}),
              Join({{1, 2}, clip, {3}}));
    EXPECT_THAT(Positions(), ElementsAre(1, 1, 2));
    EXPECT_EQ(TakeEvent(), 2561u);
  }
  EXPECT_THAT(EventsOfRefusals(harness, [&] { return Run(Pcm(3000, 1), {Insert(2)}); }),
              testing::IsSupersetOf({2561u, 2570u, 2578u}));

  harness.CloseStages();
  const auto open = [&] {
    // The stage sets what is not set yet.
    harness.params().ParamRemove("audiooutputbufsamples").Ignore();
    OwnedObject<ComponentInterface> stage;
    return stage.Open(&TableOf<ComponentInterface>(tts_kx_audioinserter_GetInterface), kNullHandle,
                      harness.rsrc());
  };
  EXPECT_THAT(EventsOfRefusals(harness, open), testing::IsSupersetOf({2577u, 2579u, 2580u}));
}

// The back end fetches the audio before it plans the speech around it: what cannot be had is left
// out with its event, and the inserter plays the rest without fetching it again.
TEST_F(Inserter, AudioFetchedAheadIsLeftOutOrPlayedWithoutAnotherFetch) {
  Vector<MarkerT> markers(harness.rsrc().heap);
  for (const MarkerT& marker : {Insert(1, "none.wav"), At(1, MARKER_WORD), Insert(2)}) {
    ASSERT_OK(markers.Add(marker));
  }
  ASSERT_OK(FetchInsertedAudio(harness.rsrc(), markers));
  EXPECT_TRUE(harness.log.HasEvent(2561));
  ASSERT_EQ(markers.size(), 2u);
  EXPECT_EQ(markers[0].type, MARKER_WORD);
  const char* key = markers[1].CStr();
  EXPECT_NE(std::string_view(key), "a.wav");
  harness.log.Clear();
  harness.log.SetLevel(kLogCalls);
  // A marker that names fetched audio, as a prompt's may, stays as it is.
  ASSERT_OK(FetchInsertedAudio(harness.rsrc(), markers));
  EXPECT_EQ(markers[1].CStr(), key);
  EXPECT_EQ(Output({1, 2, 3}, {markers.begin(), markers.end()}), Join({{1, 2}, clip, {3}}));
  EXPECT_THAT(Positions(), ElementsAre(1, 2));
  for (const LoggedEvent& trace : harness.log.traces) EXPECT_NE(trace.id, 311u);
}

TEST_F(Inserter, TracesEachInsertion) {
  harness.log.SetLevel(kLogCalls);
  ASSERT_OK(Run({1}, {{.type = MARKER_INSERT_AUDIO, .ref_pos = 7, .arg = "a.wav"}}));
  std::vector<std::string> traces;
  for (const LoggedEvent& trace : harness.log.traces) {
    std::string shown = std::to_string(trace.id);
    for (const auto& [key, value] : trace.pairs) shown += " " + key + "=" + value;
    traces.push_back(shown);
  }
  EXPECT_THAT(traces, ElementsAre("310 BEG= URI=a.wav", "311 BEG= URI=a.wav BASEURI=",
                                  "311 END= RETC=0", "310 POSREF=7 END= RETC=0"));
}

TEST(InserterAlone, NeedsTheStreamService) {
  TestInstall install;
  OwnedObject<ComponentInterface> stage;
  EXPECT_TRUE(stage
                  .Open(&TableOf<ComponentInterface>(tts_kx_audioinserter_GetInterface),
                        kNullHandle, install.rsrc())
                  .failed());
  EXPECT_TRUE(install.log.HasEvent(2574));
  EXPECT_TRUE(install.log.HasEvent(2580));
}

TEST_F(AudioFixture, WithoutAFetcherTheInserterIsPassive) {
  ASSERT_OK(harness.AddStage(tts_kx_audioinserter_GetInterface));
  EXPECT_EQ(TakeEvent(), 2560u);
  ASSERT_OK(harness.Start({kAudio.CStr(), kMarkerContentType}));
  ASSERT_OK(harness.Feed(Pcm{1, 2}, kAudio));
  ASSERT_OK(harness.FeedMarkers({Insert(1)}));
  EXPECT_EQ(harness.Step(), RESULTS_FULL);
  EXPECT_THAT(harness.TakeSamples(8000), ElementsAre(1, 2));
}

}  // namespace
}  // namespace kx::test
