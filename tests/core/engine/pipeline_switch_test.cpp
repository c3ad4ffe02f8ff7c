// Switching voices in mid-text. In these tests a capital letter asks for the voice of that name and
// "^" for the first voice; any other character is spoken as 20 samples that hold the voice's name.
#include "tests/core/engine/engine_fixture.h"

namespace kx::test {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;

// Drives voice switches from the text itself. The scripted "voice_switch" reads one character at a
// time: it passes a lower-case letter on to the back end, and for any other it names a voice in
// "pipelineswitchvoice" and returns RESULTS_PIPELINE_RESET, on which the engine changes the
// pipeline and goes on with the text that is left. The back ends fill their audio with the first
// letter of the current "voice", so the samples tell who spoke what. The tests compare this with
// the recorded calls, the events and the parameters, for switches that succeed, change nothing or
// fail.
constexpr size_t kSamplesPerLetter = 20;

class Switching : public EngineTest {
 protected:
  Switching() {
    scripts["voice_switch"].start = [](StageTools& tools) {
      KX_TRY(tools.text_in.Open(tools.site));
      const ErrorCode result = tools.text_out.Open(tools.site);
      // A stage whose start fails gets no end call, so the start itself must close what it has
      // opened.
      if (result.failed()) {
        EXPECT_OK(tools.text_in.Close());
      }
      return result;
    };
    scripts["voice_switch"].process = [this](StageTools& tools, ProcessResult& result) {
      return Compare(tools, result);
    };
    for (const char* back_end : {"a", "b", "c"}) {
      MakeBackEnd(back_end, [this](StageTools& tools, std::string_view) {
        // The letter comes from the parameter and not from the stage's name, so it shows whether
        // the voice's parameters changed together with its stages.
        KX_TRY(tools.audio_out.Write(
            std::vector<i16>(kSamplesPerLetter, params().TextOr("voice")[0])));
        // Behind the audio, so that the last one comes out only when the stream ends.
        return tools.markers_out.WriteOne(
            {.type = MARKER_WORD, .cur_pos = tools.audio_out.position()});
      });
    }
    // A value that differs from voice A's, so that a parameter left behind by B shows when all of
    // them are compared.
    AddHeader(Describe("B", {"xcoder", "d", "b"}).Parameter("audiooutputmimetype", "other"));
    AddHeader(Describe("C", {"xcoder", "c"}));
    AddHeader(Describe("D", {"e", "xcoder", "a"}));
    Use({"xcoder", "a"});
    EXPECT_OK(params().ParamSetUInt("markermode", kDeliverWords));
  }

  ErrorCode Compare(StageTools& tools, ProcessResult& result) {
    if (tools.text_in.exhausted()) {
      result = RESULTS_FULL;
      return tools.text_out.Close();
    }
    if (tools.text_in.empty()) return kOk;
    const char next = tools.text_in.Peek().front();
    // Capitals, "^" and "*" are not lower-case and so ask for a switch.
    result = std::islower(next) ? RESULTS_PARTIAL : RESULTS_PIPELINE_RESET;
    // One character for each call lets the back end speak it before the next one can ask for
    // another voice.
    if (result == RESULTS_PARTIAL) return tools.text_out.CopyFrom(tools.text_in, 1);
    // Taken before the switch, or else the comparator would find the same character again when it
    // goes on, and ask without end.
    KX_TRY(tools.text_in.Consume(1));
    const std::string voice =
        next == '^' ? "__OSTR_Normal" : std::string(next == '*' ? 31 : 1, next);
    return params().ParamSetStr("pipelineswitchvoice", voice);
  }

  ErrorCode Speak(const std::string& text, bool in_slices = false) {
    input = {text};
    deliveries.clear();
    calls.clear();
    return in_slices ? SynthesizeInSlices() : Synthesize();
  }

  // The voice of each letter that was heard.
  std::string Voices() const {
    const std::vector<i16> samples = AllSamples();
    // A voice that was cut off in the middle of a letter would leave a remainder here.
    EXPECT_EQ(samples.size() % kSamplesPerLetter, 0u);
    std::string voices;
    for (size_t i = 0; i < samples.size(); i += kSamplesPerLetter) voices += char(samples[i]);
    return voices;
  }

  std::string LifeCycleCalls() {
    // Calls of Process, input and output have no dot in their names, so only open, reopen, close,
    // start and end stay.
    std::erase_if(calls, [](const std::string& call) { return !Contains(call, '.'); });
    return TakeCalls();
  }
};

TEST_F(Switching, EachVoiceSpeaksItsPartAndMarkerPositionsContinue) {
  for (const bool in_slices : {false, true}) {
    ASSERT_OK(Speak("xBxxCx^xCx", in_slices));
    EXPECT_EQ(Voices(), "ABBCAC");
    std::vector<u32> positions;
    for (const MarkerT& marker : AllMarkers()) positions.push_back(marker.cur_pos);
    // Six letters of 20 samples, each marked at its end. The positions count on over the switches
    // although each pipeline writes its own audio.
    EXPECT_THAT(positions, ElementsAre(20, 40, 60, 80, 100, 120));
    // C spoke last, but the end of the request brings back the first pipeline and its parameters.
    EXPECT_EQ(params().TextOr("voice"), "A");
    EXPECT_EQ(params().TextOr("pipeline"), PipelineOf("A"));
    EXPECT_FALSE(params().Has("pipelineswitchexecuting"));
  }
  EXPECT_EQ(log.FindEvent(16)->Value("VOIC"), "B");
  // 6 * 20 = 120 samples at 8000 Hz last 15 ms.
  EXPECT_EQ(log.FindEvent(4)->Value("DURS"), "15");
}

TEST_F(Switching, TheFirstPipelineStaysOpenAndTheOthersComeAndGo) {
  ASSERT_OK(Speak("BC"));
  // "xcoder" stands before the stage that asks, so it is not ended at a switch but only with the
  // request. The stages of A that are not in use are kept and reopened later, while those of B and
  // C are closed once they are replaced.
  EXPECT_EQ(LifeCycleCalls(),
            "xcoder.start voice_switch.start a.start "
            "voice_switch.end a.end xcoder.reopen voice_switch.reopen d.open b.open "
            "voice_switch.start d.start b.start "
            "voice_switch.end d.end b.end xcoder.reopen voice_switch.reopen c.open b.close d.close "
            "voice_switch.start c.start "
            "xcoder.end voice_switch.end c.end c.close xcoder.reopen voice_switch.reopen a.reopen");
  // A capital "A" leads back to the first pipeline just as "^" does, so nothing is left to reopen
  // when the request ends.
  ASSERT_OK(Speak("CA"));
  EXPECT_THAT(LifeCycleCalls(), EndsWith("a.reopen c.close voice_switch.start a.start "
                                         "xcoder.end voice_switch.end a.end"));
}

TEST_F(Switching, AVoiceThatIsCurrentOrUnknownChangesNothing) {
  for (const auto& [text, event] :
       {std::pair{"xAx", 0}, {"x^x", 0}, {"xZx", 16123}, {"x*x", 16121}}) {
    log.Clear();
    ASSERT_OK(Speak(text));
    EXPECT_EQ(Voices(), "AA");
    EXPECT_TRUE(event == 0 || log.HasEvent(event));
    // Event 16 reports a switch that took place.
    EXPECT_FALSE(log.HasEvent(16));
  }
}

TEST_F(Switching, AFailedSwitchEndsTheRequestOnTheFirstPipeline) {
  EXPECT_EQ(Speak("xDx"), 0x81202004);  // other stages stand before the requester
  EXPECT_THAT(LifeCycleCalls(),
              EndsWith("e.close xcoder.end xcoder.reopen voice_switch.reopen a.reopen"));
  // These fail at different points: while the new stages open or start, and while the old ones
  // end. Each time the planned code comes out, and the next request speaks with voice A again.
  for (const char* call : {"b.open", "b.start", "a.end", "voice_switch.end"}) {
    failures = {{call, ErrorCode(0x80102123)}};
    EXPECT_EQ(Speak("xBx"), 0x80102123) << call;
    failures.clear();
    ASSERT_OK(Speak("x"));
    EXPECT_EQ(Voices(), "A");
  }
}

// What the stages see while they end after a switch that failed before the new pipeline was built.
TEST_F(Switching, AFailedSwitchStillClearsItsFlags) {
  ASSERT_OK(params().ParamSetStr("fedatapackaging", "packed"));
  std::vector<std::string> seen;
  on_call = [&](const std::string& call) {
    // A switch does not end "xcoder", so this call comes after the failure, when the request
    // itself ends.
    if (call != "xcoder.end") return;
    seen.push_back(std::string(params().TextOr("fedatapackaging", "none")) + " " +
                   std::to_string(params().UIntOr("pipelineswitchexecuting", 9)));
  };
  failures = {{"a.end", ErrorCode(0x80102123)}};
  EXPECT_EQ(Speak("xBx"), 0x80102123);
  // The text is there but empty, as "none" would mean that it is absent, and the flag is 0, where
  // 9 would mean the same.
  EXPECT_THAT(seen, ElementsAre(" 0"));
}

TEST_F(Switching, ARefusedAllocationNeverLeavesAnotherVoice) {
  ASSERT_OK(Speak("BC"));
  const auto parameters = AllParameters();
  heap.FailEachAllocation([&] {
    const ErrorCode result = Speak("xBxCx");
    // The engine may get over a refused allocation, but then the whole text must be heard in the
    // right voices.
    EXPECT_TRUE(result.failed() || Voices() == "ABC");
    EXPECT_EQ(AllParameters(), parameters);
    return result;
  });
}

TEST_F(Switching, ASwitchAskedForBehindARunningBackEndWaitsUntilThatReturns) {
  AddHeader(Describe("E", {"e", "d", "a"}));
  AddHeader(Describe("F", {"e", "d", "b"}));
  ASSERT_OK(SetPipeline("E"));
  scripts["e"].process = [&](StageTools& tools, ProcessResult& result) {
    result = RESULTS_FULL;
    BlockSizes sizes;
    KX_TRY(params().ParamSetStr("pipelineswitchvoice", "F"));
    // Runs "d" while "e" is still inside its Process. The reset that "d" returns ends "d" at once,
    // but "e" must not be reopened before it has returned.
    KX_TRY(tools.CallSink(SinkMode::kBlockWritten, sizes));
    return Called("returned");
  };
  scripts["d"].results = {RESULTS_PIPELINE_RESET};
  ASSERT_OK(Speak("x"));
  EXPECT_THAT(
      TakeCalls(),
      HasSubstr("e d d.end a output output returned a a.end output e.reopen d.reopen b.open"));
}

}  // namespace
}  // namespace kx::test
