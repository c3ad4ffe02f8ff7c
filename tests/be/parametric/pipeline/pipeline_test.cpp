// Both parametric stages under the engine's own loop, from a voice file to the application's
// buffers. A script stands in for the front end: each piece of input is one word in phonetics.
#include "be/parametric/select/select_bet3.h"
#include "be/parametric/synth/synth_bet3.h"
#include "datakit/excitation/excitation_writer.h"
#include "tests/be/parametric/select/test_voice.h"
#include "tests/core/engine/engine_fixture.h"
#include "tests/support/signals.h"

namespace kx::test {
namespace {

// Lies inside the 90 to 180 Hz that PitchHz searches, and so does one and a half times this pitch,
// 157.5 Hz.
constexpr double kPitchHz = 105;

struct VoiceKind {
  const char* synth_type;
  int rate;
};

// GoogleTest finds this by its name and uses it to show the parameter in test listings and
// failures.
void PrintTo(const VoiceKind& kind, std::ostream* out) { *out << kind.synth_type; }

class ParametricPipelineTest : public EngineTest, public testing::WithParamInterface<VoiceKind> {
 protected:
  ParametricPipelineTest() {
    AddComponent("select/bet3", tts_kx_select_bet3_GetInterface);
    AddComponent("synth/bet3", tts_kx_synth_bet3_GetInterface);
    // The division drops the remainder, so 16000 gives bet3f16 and 22050 gives bet3f22.
    AddData("select/A/bet3f" + std::to_string(rate / 1000), WriteParametricVoice(Voice()));
    AddData(datakit::ExcitationName(rate), WriteExcitation(datakit::DesignExcitation(16, 41)));
    AddHeader(datakit::HeaderWriter(PipelineOf("A"))
                  .Component("a")
                  .Component("select/bet3")
                  .Component("synth/bet3")
                  .Parameter("voice", "A")
                  .Parameter("voicemodel", "bet3")
                  .Parameter("frequencyhz", std::to_string(rate))
                  .Parameter("audiooutputmimetype", AudioContentType(rate).CStr()));
    scripts["a"].start = [](StageTools& tools) { return tools.text_in.Open(tools.site); };
    scripts["a"].process = [this](StageTools& tools, ProcessResult& result) {
      return WriteNextSentence(tools, result);
    };
    next_buffer = [] { return BlockSizes{1024, 32}; };
    // Opening comes after the components, data and header are registered, because the engine looks
    // them up by name from here on.
    EXPECT_OK(Open("A"));
    EXPECT_OK(params().ParamSetUInt("markermode", kDeliverPhonemes | kDeliverBookmarks));
  }

  ParametricVoice Voice() const {
    ParametricVoice voice = TestVoice({{"BREAKER", "TIME"},
                                       {"BRK_LENGTH", "20"},
                                       {"BRK_TC", "10"},
                                       {"SAMPLE_RATE", std::to_string(rate)},
                                       {"AMPPAR_SIZE", "25"}});
    voice.synth_type = GetParam().synth_type;
    for (auto& state : voice.msd_streams[0].states) {
      // Pitch is modelled as a logarithm. The two zeros are the slope and the curvature, so the
      // pitch stays level.
      state.pdfs[1].value.means = {std::log(kPitchHz), 0, 0};
    }
    for (auto& state : voice.spectrum) {
      for (datakit::SpectrumPdf& pdf : state.pdfs) {
        // Fills up to the 25 coefficients that AMPPAR_SIZE announces. The added ones have mean 0
        // and leave the spectrum's shape alone.
        pdf.resize(25, {{0, 0, 0}, {1, 1, 1}});
        pdf[0].means[0] *= voice.synth_type == "rcc" ? 3 : 1.5;
      }
    }
    return voice;
  }

  // Runs whenever the scripted stage is called. A word becomes one sentence and RESULTS_PARTIAL;
  // the end of the input becomes a closing sentence without words, flagged LD_SE_EOS, and
  // RESULTS_FULL. With no text and more to come it returns early and leaves the result as it was.
  ErrorCode WriteNextSentence(StageTools& tools, ProcessResult& result) {
    const std::string word(tools.text_in.Peek());
    if (word.empty() && !tools.text_in.ended()) return kOk;
    const Sentence sentence(LingdbTable(), tools.lingdb);
    if (word.empty()) {
      // The exchange empties the markers as it hands them over, so they are spoken once and do not
      // leak into the next request.
      WriteSentence(sentence,
                    {.markers = std::exchange(last_markers, {}), .fields = {{LD_SE_EOS, 1}}});
    } else {
      WriteSentence(sentence,
                    {.words = {Spoken(word.c_str())}, .markers = std::exchange(first_markers, {})});
    }
    result = word.empty() ? RESULTS_FULL : RESULTS_PARTIAL;
    return tools.text_in.ConsumeAll();
  }

  Pcm Speak(std::deque<std::string> words) {
    input = std::move(words);
    // Without this AllSamples and the marker helpers would also see what an earlier call
    // delivered.
    deliveries.clear();
    EXPECT_OK(Synthesize());
    return AllSamples();
  }

  std::vector<MarkerT> MarkersOf(MarkerType type) const {
    std::vector<MarkerT> markers = AllMarkers();
    std::erase_if(markers, [&](const MarkerT& marker) { return marker.type != type; });
    return markers;
  }

  // From the start of the third phoneme, which is the second of the word.
  double PitchHz(const Pcm& pcm) const {
    // Takes 50 ms from that phoneme on and looks for the period among lags of 180 down to 90 Hz,
    // which at 16000 Hz are 88 to 177 samples. The range is less than two octaves wide, but the
    // text must have a vowel in that place, as aaaa does.
    const auto vowel = std::span(pcm).subspan(MarkersOf(MARKER_PHONEME).at(2).cur_pos, rate / 20);
    return double(rate) / PeriodOf(vowel, rate / 180, rate / 90);
  }

  const int rate = GetParam().rate;
  // A frame is 5 ms: 80 samples at 16000 Hz and 110 at 22050 Hz, where the quarter sample is
  // dropped.
  const size_t frame = rate / 200;
  std::vector<MarkerT> first_markers, last_markers;
};

INSTANTIATE_TEST_SUITE_P(, ParametricPipelineTest,
                         testing::Values(VoiceKind{"mlsa", 16000}, VoiceKind{"rcc", 22050}));

TEST_P(ParametricPipelineTest, SentencesAreSpokenAndTheirPhonemesTileTheSamples) {
  last_markers = {{.type = MARKER_INSERT_BOOKMARK, .arg = "end"}};
  const Pcm pcm = Speak({"aaaa", "sas"});
  EXPECT_NEAR(PitchHz(pcm), kPitchHz, 1);

  std::vector<size_t> frames;
  size_t position = 0;
  for (const MarkerT& phoneme : MarkersOf(MARKER_PHONEME)) {
    // Each phoneme has to start where the one before ended. Together with the check on the total
    // below, this leaves no gap, overlap or tail without a phoneme.
    EXPECT_EQ(phoneme.cur_pos, position);
    position += phoneme.cur_len;
    frames.push_back(phoneme.cur_len / frame);
  }
  EXPECT_EQ(position, pcm.size());
  ASSERT_GE(frames.size(), 11);
  // The closing sentence adds phonemes of its own behind the two words; they are not compared.
  frames.resize(11);
  EXPECT_THAT(frames, testing::ElementsAre(5, 15, 15, 15, 15, 80, 5, 10, 15, 10, 80));
  // The first word has 5 + 4 * 15 = 65 frames and then 80 of silence. Frames 20 to 50 therefore
  // lie in the vowels, and frames 90 to 120 in the pause.
  EXPECT_GT(Db(Rms(std::span(pcm).subspan(20 * frame, 30 * frame))), 35);
  EXPECT_LT(Db(Rms(std::span(pcm).subspan(90 * frame, 30 * frame))), 10);
  ASSERT_EQ(MarkersOf(MARKER_INSERT_BOOKMARK).size(), 1);
  // The two words fill 145 + 120 = 265 frames, and the bookmark belongs to the sentence behind
  // them.
  EXPECT_GE(MarkersOf(MARKER_INSERT_BOOKMARK)[0].cur_pos, 265 * frame);
}

TEST_P(ParametricPipelineTest, ThePcmIsTheSameForEveryBufferSizeAndRequest) {
  const Pcm first = Speak({"asa", "sa"});
  // 37 samples are less than one frame, so a frame has to be spread over several buffers.
  for (const u32 samples : {1024, 37, 100000}) {
    next_buffer = [=] { return BlockSizes{samples, 32}; };
    ASSERT_OK(params().ParamSetUInt("audiooutputbufsamples", samples));
    EXPECT_EQ(Speak({"asa", "sa"}), first) << samples;
  }
}

TEST_P(ParametricPipelineTest, RateAndPitchFollowParametersAndMarkers) {
  const size_t plain_length = Speak({"aaaa"}).size();
  first_markers = {{.type = MARKER_SET_PITCH_100, .arg = 150},
                   {.type = MARKER_SET_RATE_100, .arg = 200}};
  const Pcm by_marker = Speak({"aaaa"});
  EXPECT_NEAR(PitchHz(by_marker), 1.5 * kPitchHz, 2);
  // Twice the rate halves the length. The pauses and the rounding to whole frames keep the ratio
  // from being exact.
  EXPECT_NEAR(double(by_marker.size()) / plain_length, 0.5, 0.035);

  ASSERT_OK(params().ParamSetUInt("pitch", 150));
  ASSERT_OK(params().ParamSetUInt("rate", 200));
  // first_markers was emptied by the request before, so this one carries the parameters and no
  // markers.
  const Pcm by_parameter = Speak({"aaaa"});
  EXPECT_NEAR(PitchHz(by_parameter), 1.5 * kPitchHz, 2);
  EXPECT_NEAR(double(by_parameter.size()) / plain_length, 0.5, 0.015);
}

}  // namespace
}  // namespace kx::test
