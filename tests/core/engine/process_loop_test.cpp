// The order in which stages are called, and how a request ends.
#include "common/inet/inet.h"
#include "tests/core/engine/engine_fixture.h"

namespace kx::test {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ProcessLoop = EngineTest;

// Runs requests on stages that return planned results and compares the recorded calls with the
// expected order. The first tests cover the main loop, in which a stage's result decides whether
// it, an earlier or a later stage runs next, and the sink through which a back end runs the later
// stages from within its own call. The others cover the ways in which a request ends: by a limit,
// a failure, a refused allocation, a break, or the end of its input. Many run both as one call and
// in slices, which must not differ.
constexpr ProcessResult kInput = RESULTS_NONE_NEED_MORE_INPUT;
constexpr ProcessResult kTime = RESULTS_NONE_NEED_MORE_TIME;
constexpr ErrorCode kPlanned(0x80102123);

ErrorCode RenderBytes(StageTools& tools, std::string_view text) {
  // The bookmark goes before the audio of its piece and so points at the first sample of it. The
  // samples are the bytes of the text, which lets a test read back what was spoken.
  KX_TRY(tools.markers_out.WriteOne(
      {.type = MARKER_INSERT_BOOKMARK, .cur_pos = tools.audio_out.position(), .arg = "1"}));
  return tools.audio_out.Write(std::vector<i16>(text.begin(), text.end()));
}

TEST_F(ProcessLoop, ResultsDecideWhichStageRunsNext) {
  // A stage that still has output (PARTIAL) runs again once the later stages have taken it, and
  // new input is fetched only when no stage has work left: in the second case "b" and "c" take
  // turns three times before the second input. A need for more input leads back to the earlier
  // stages, or to the application for the first one, and a need for more time calls the same stage
  // at once.
  const struct {
    std::deque<std::string> input;
    std::deque<ProcessResult> a, b, c;
    std::string order;
  } cases[] = {
      {{}, {}, {}, {}, "a b c"},
      {{"1", "2"}, {}, {RESULTS_PARTIAL, RESULTS_PARTIAL}, {}, "input a b c b c b c input a b c"},
      {{"1", "2"}, {kInput}, {}, {}, "input a input a b c"},
      {{}, {RESULTS_PARTIAL}, {kInput}, {}, "a b a b c"},
      {{}, {}, {kTime, kTime}, {RESULTS_PARTIAL}, "a b b b c c"},
      {{}, {}, {}, {kInput}, "a b c a b c"},
      {{}, {}, {RESULTS_PIPELINE_RESET}, {}, "a b c"},  // no voice is named
  };
  Use({"a", "b", "c"});
  for (const bool in_slices : {false, true}) {
    for (const auto& one : cases) {
      input = one.input;
      // Replaces all scripts, so that no planned result of one case is left for the next.
      scripts = {{"a", {.results = one.a}}, {"b", {.results = one.b}}, {"c", {.results = one.c}}};
      ASSERT_OK(in_slices ? SynthesizeInSlices() : Synthesize());
      EXPECT_EQ(TakeCalls(), "a.start b.start c.start " + one.order + " a.end b.end c.end");
    }
  }
}

TEST_F(ProcessLoop, TheSinkRunsTheLaterStagesAndReturnsToItsCaller) {
  MakeBackEnd("b", [&](StageTools& tools, std::string_view text) {
    for (const char ch : text) {
      KX_TRY(tools.audio_out.WriteOne(ch));
      BlockSizes sizes;
      KX_TRY(tools.CallSink(SinkMode::kBlockWritten, sizes));
      // The sink has filled in the sizes of the application's next buffer, 16 samples and 8
      // markers by default.
      calls.push_back("back" + std::to_string(sizes.samples) + "/" + std::to_string(sizes.markers));
    }
    return kOk;
  });
  scripts["c"].results = {RESULTS_PARTIAL};
  Use({"a", "b", "c"});
  input = {"xy"};
  ASSERT_OK(Synthesize());
  // "c" and the output run inside each sink call, before "back" is noted. In the first call "c"
  // has more to give and so runs twice. After "b" has returned, the loop calls "c" once more.
  EXPECT_EQ(TakeCalls(),
            "a.start b.start c.start input a b c output c back16/8 c output back16/8 c "
            "a.end b.end c.end");
  EXPECT_THAT(AllSamples(), ElementsAre('x', 'y'));
}

TEST_F(ProcessLoop, WithoutAnOutputCallbackTheBackEndsGetDefaultSizes) {
  sink.PutOutput = nullptr;
  BlockSizes sizes;
  scripts["a"].start = [&](StageTools& tools) {
    // The sizes live outside the stage, so that the test can read them after the request.
    return tools.CallSink(SinkMode::kBlockWritten, sizes);
  };
  Use({"a"});
  ASSERT_OK(Synthesize());
  EXPECT_EQ(sizes.samples, 4096u);
}

TEST_F(ProcessLoop, TheLimitBoundsTheCallsBetweenTwoPiecesOfInputOrOutput) {
  Use({"a"});
  ASSERT_OK(params().ParamSetUInt("infiniteloopdetectlimit", 3));
  scripts["a"].results = {kTime, kTime, kTime, kTime};
  EXPECT_EQ(Synthesize(), 0x8120280d);
  // Three calls without input or output reach the limit. The fourth planned result is not used,
  // and the stage is still ended.
  EXPECT_EQ(TakeCalls(), "a.start a a a a.end");
  EXPECT_EQ(log.FindEvent(16103)->Value("loops"), "3");

  // Ten pieces need more calls than the limit allows, but each piece starts the count again.
  input.assign(10, "x");
  EXPECT_OK(Synthesize());
  MakeBackEnd("a", nullptr);
  scripts["a"].process = [](StageTools& tools, ProcessResult& result) {
    // The position is read before the write, so calls at 0 to 9 ask to go on and the eleventh
    // ends. Each sample that is put out also restarts the count.
    result = tools.audio_out.position() < 10 ? RESULTS_PARTIAL : RESULTS_FULL;
    return tools.audio_out.WriteOne(1);
  };
  EXPECT_OK(Synthesize());

  ASSERT_OK(params().ParamSetUInt("infiniteloopdetectlimit", 0));
  // A limit of 0 turns the check off, so even 20000 calls in a row are accepted.
  scripts["a"] = {.results = std::deque(20000, kTime)};
  EXPECT_OK(Synthesize());
}

TEST_F(ProcessLoop, AFailingStageEndsTheRequestAndLeavesNothingBehind) {
  // A stage whose start failed is not ended, but those started before it are. After a failure in
  // Process or in an end call, all three stages are ended.
  const struct {
    std::string call, order;
    u32 event;
  } cases[] = {{"b.start", "a.start b.start a.end", 16017},
               {"b", "a.start b.start c.start a b a.end b.end c.end", 16018},
               {"b.end", "a.start b.start c.start a b c a.end b.end c.end", 16019}};
  scripts["a"].start = [&](StageTools&) {
    // One parameter that did not exist and one that may have been set before: after the request
    // the first must be gone and the second have its old value.
    KX_TRY(params().ParamSetStr("new", "1"));
    return params().ParamSetStr("rate", "50");
  };
  Use({"a", "b", "c"});
  const auto parameters = AllParameters();
  for (const bool in_slices : {false, true}) {
    for (const auto& one : cases) {
      failures = {{one.call, kPlanned}};
      log.Clear();
      EXPECT_EQ(in_slices ? SynthesizeInSlices() : Synthesize(), kPlanned);
      EXPECT_EQ(TakeCalls(), one.order);
      ASSERT_TRUE(log.HasEvent(one.event));
      EXPECT_EQ(log.FindEvent(one.event)->Value("component"), "b");
      EXPECT_EQ(AllParameters(), parameters);
    }
  }
  failures.clear();
  EXPECT_OK(Synthesize());
}

TEST_F(ProcessLoop, ARefusedAllocationLeavesTheInstanceIdleAndItsParametersRestored) {
  MakeBackEnd("b", RenderBytes);
  Use({"a", "b"});
  // Without this mode the bookmarks are dropped, and the delivery of markers would not be tried
  // with refused allocations.
  ASSERT_OK(params().ParamSetUInt("markermode", kDeliverBookmarks));
  const auto parameters = AllParameters();
  heap.FailEachAllocation([&] {
    input = {"ab", "c"};
    deliveries.clear();
    const ErrorCode result = Synthesize();
    EXPECT_EQ(AllParameters(), parameters);
    // A request may get over a refused allocation, but only with its audio complete.
    if (result.ok()) {
      EXPECT_THAT(AllSamples(), ElementsAre('a', 'b', 'c'));
    }
    return result;
  });
}

TEST_F(ProcessLoop, ABusyInstanceAllowsOnlyBreakAndLoading) {
  MakeBackEnd("a", RenderBytes);
  scripts["a"].resource_type = "x/y";
  Use({"a"});
  // The calls below come from inside the output callback, while Synthesize is still running.
  on_output = [&](OutputMessage message) {
    // The closing message must pass without another round of calls.
    if (message != OutputMessage::kFilled) return kOk;
    SafeHandle resource;
    CooperativeStatus status;
    EXPECT_OK(Call(&ITtsEg::ResourceLoad, ResourceRequest{"x/y", "uri"}, resource));
    EXPECT_EQ(Call(&ITtsEg::ResourceEnable, resource), 0x81202011);
    EXPECT_EQ(Call(&ITtsEg::PipelineSetEx, "", RequestKind::kAnalysis), 0x81202011);
    // The refused call asked for an analysis, but must not leave a trace of that in the
    // parameters.
    EXPECT_EQ(params().TextOr("textanalysison"), "");
    EXPECT_EQ(Synthesize(), 0x81202011);
    EXPECT_EQ(table.ObjClose(engine), 0x81202011);
    EXPECT_OK(Call(&ITtsEg::Break));
    EXPECT_EQ(Call(&ITtsEg::SynthesizeCooperatively, kNullHandle, kNullHandle, status), 0x81202011);
    return kOk;
  };
  input = {"12345678", "never"};
  EXPECT_EQ(Synthesize(), 0x81202807);
  EXPECT_EQ(deliveries.back().message, OutputMessage::kEndOfOutput);
  // INPT is the length of both pieces, 8 + 5 characters. At 8 samples per millisecond DURS is 1,
  // rounded down.
  EXPECT_THAT(log.FindEvent(4)->pairs, ElementsAre(std::pair("INPT", "13"), std::pair("DURS", "1"),
                                                   std::pair("RSTT", "stop")));
  // An idle instance has nothing to break.
  EXPECT_EQ(Call(&ITtsEg::Break), 0x81202011);
}

TEST_F(ProcessLoop, ACooperativeRequestDeliversWhatItHasAfterBreak) {
  MakeBackEnd("a", RenderBytes);
  Use({"a"});
  on_output = [&](OutputMessage message) {
    // A delivery is stored before this runs, so a size of 1 means the first buffer, and Break is
    // called only once.
    return message == OutputMessage::kFilled && deliveries.size() == 1 ? Call(&ITtsEg::Break) : kOk;
  };
  input = {std::string(40, 'x'), "never"};
  ASSERT_OK(SynthesizeInSlices());
  // The 40 samples need three buffers of 16. The break comes with the first, yet the other two
  // still follow and the request succeeds, while "never" is not spoken.
  EXPECT_EQ(AllSamples(), std::vector<i16>(40, 'x'));
}

TEST_F(ProcessLoop, InputComesFromTheCallersStreamsWhenTheyHoldIt) {
  MakeBackEnd("a", RenderBytes);
  Use({"a"});
  // The request and its report of the duration must also work without this parameter.
  ASSERT_OK(params().ParamRemove("frequencyhz"));
  SharedObject<ISynthStream> service;
  OwnedObject<ISynthStream> streams;
  ASSERT_OK(service.Open(rsrc(), kSynthStreamObjectName));
  ASSERT_OK(streams.Open(service.table(), kNullHandle, rsrc()));
  TextWriter writer;
  ASSERT_OK(writer.Open({service.table(), streams.handle()}, kUtf8TextContentType,
                        SynthStreamOpenMode::kWriteKeepAll));
  ASSERT_OK(writer.Write("own"));
  // Closed before the request, so that the stage finds the whole text and its end.
  ASSERT_OK(writer.Close());
  input = {"unused"};
  ASSERT_OK(Call(&ITtsEg::Synthesize, streams.handle(), kNullHandle));
  EXPECT_THAT(AllSamples(), ElementsAre('o', 'w', 'n'));
  // Three samples at 8000 Hz are less than 1 ms.
  EXPECT_EQ(log.FindEvent(4)->Value("DURS"), "0");
}

TEST_F(ProcessLoop, TheCallbacksOfTheSinkSeeEveryStageAndFailingInputEndsTheRequest) {
  // After the call for each stage comes one without a name, which is why null must be handled
  // here.
  sink.SetUpStreams = [](void* user, const char* name, SafeHandle) {
    return static_cast<EngineTest*>(user)->Called(std::string("setup:") + (name ? name : ""));
  };
  sink.ObserveProcess = [](void* user, const char* name, SafeHandle, ProcessResult&) {
    static_cast<EngineTest*>(user)->calls.push_back(std::string("saw:") + name);
  };
  sink.GetInput = [](void* user, std::span<u8>, u32& count) {
    // No bytes and no error mean that the input has ended.
    count = 0;
    return static_cast<EngineTest*>(user)->Called("input");
  };
  log.SetLevel(kLogCalls);
  Use({"a"});
  ASSERT_OK(Synthesize());
  EXPECT_EQ(TakeCalls(), "a.start setup:a setup: input a saw:a a.end");
  EXPECT_TRUE(log.HasEvent(16010));
  EXPECT_TRUE(log.HasLine("Compstats Pipeline Open Report"));
  EXPECT_TRUE(log.HasLine("Compstats Synthesis Report"));
  EXPECT_TRUE(log.HasLine("Parameter change: component_stop=yes"));

  failures["input"] = kPlanned;
  log.Clear();
  EXPECT_EQ(Synthesize(), kPlanned);
  // The input fails before "a" has run, but "a" was started and so is ended.
  EXPECT_THAT(TakeCalls(), EndsWith("input a.end"));
  EXPECT_THAT(log.EventIds(), ElementsAre(3, 16011, 4));
  EXPECT_EQ(log.FindEvent(4)->Value("RSTT"), "error");
}

TEST_F(ProcessLoop, SpeakFetchesItsDocument) {
  Use({"a"});
  // There is no INET object yet that could fetch the document.
  EXPECT_EQ(Call(&ITtsEg::Speak, "doc.txt", "", kNullHandle), 0x81202001);
  ASSERT_OK(Close());

  OwnedObject<IInetspi> inet;
  ObjectRegistration registration;
  AddComponent("inetspi", tts_kx_inetspi_GetInterface);
  ASSERT_OK(broker().OpenComponent("inetspi", rsrc(), inet));
  ASSERT_OK(registration.Open(rsrc(), "INET", {1, inet.table(), inet.handle()}));
  AddFile("doc.txt", "hi");
  MakeBackEnd("a", [&](StageTools& tools, std::string_view text) {
    SharedObject<IInetspi> properties;
    InetProperty base;
    EXPECT_OK(properties.Open(rsrc(), "INETPROPERTIES"));
    EXPECT_OK(properties.Call(&IInetspi::MapGetProperty, kInetUrlBase, base));
    // While the document is spoken, the stages can look up its address as the base for others.
    EXPECT_EQ(base.text, "doc.txt");
    return RenderBytes(tools, text);
  });
  ASSERT_OK(Open("A"));
  EXPECT_OK(Call(&ITtsEg::Speak, "doc.txt", kUtf8TextContentType, kNullHandle));
  EXPECT_THAT(AllSamples(), ElementsAre('h', 'i'));
  // The properties exist only during the request.
  EXPECT_TRUE(SharedObject<IInetspi>().Open(rsrc(), "INETPROPERTIES").failed());
  EXPECT_TRUE(Call(&ITtsEg::Speak, "missing.txt", "", kNullHandle).failed());
  EXPECT_TRUE(log.HasEvent(16045));
  EXPECT_TRUE(Call(&ITtsEg::Speak, "doc.txt", kMarkerContentType, kNullHandle).failed());
  // The inet objects above are destroyed at the end of this body, before the fixture, so the
  // instance must be closed first.
  ASSERT_OK(Close());
}

}  // namespace
}  // namespace kx::test
