// Building pipelines, changing them, and routing resources; and the rest of the engine's table.
#include "core/engine/ttseg.h"
#include "tests/core/engine/engine_fixture.h"

namespace kx::test {
namespace {

using ::testing::ElementsAre;
using Pipelines = EngineTest;

// Opens pipelines from headers in memory and checks through the recorded calls which stages are
// opened, reopened or closed. Most tests go from one pipeline to another and compare the calls,
// the parameters and the loaded resources before and after. A change either succeeds as a whole or
// leaves the old pipeline and its parameters in use, also when memory runs out. The last tests
// cover parameter defaults and ranges, and what the class offers without an instance.
constexpr ErrorCode kPlanned(0x80102123);

TEST_F(Pipelines, StagesAndObjectsThatRecurAreReopened) {
  AddHeader(
      Describe("A", {"a", "b", "a"}).Object("Y", "e").Object("X", "d").Parameter("mlset", "x"));
  AddHeader(Describe("B", {"a", "c", "a", "a"}).Object("X", "d"));
  ASSERT_OK(Open("A"));
  // Objects open before the stages, in an order other than that of the header, which names "e"
  // first.
  EXPECT_EQ(TakeCalls(), "d.open e.open a.open b.open a.open");
  ASSERT_OK(SetPipeline("A"));
  // To set the current pipeline again does nothing at all.
  EXPECT_EQ(TakeCalls(), "");
  ASSERT_OK(SetPipeline("B"));
  // B wants three of "a" and two are open, so both are reopened and a third is opened. "b" is
  // closed only after the new stages stand, and "e" stays open although B has no object that names
  // it.
  EXPECT_EQ(TakeCalls(), "d.reopen a.reopen c.open a.reopen a.open b.close");
  EXPECT_EQ(params().TextOr("pipeline"), PipelineOf("B"));
  // A parameter that came with the old header is emptied, not removed.
  EXPECT_EQ(params().TextOr("mlset", "unset"), "");

  ASSERT_OK(SetPipeline(""));
  // An empty name closes the stages but keeps the objects, which stay open until the instance
  // closes.
  EXPECT_EQ(TakeCalls(), "a.close a.close c.close a.close");
  EXPECT_EQ(Synthesize(), 0x81202011);
  EXPECT_TRUE(log.HasEvent(16043));
  failures["e.close"] = kPlanned;
  // A failing close does not stop the others, and its code comes back without the top bit:
  // 0x80102123 turns into 0x00102123.
  EXPECT_EQ(Close(), 0x00102123);
  EXPECT_EQ(TakeCalls(), "e.close d.close");
}

TEST_F(Pipelines, TheComparatorFollowsTheTranscoder) {
  AddHeader(Describe("A", {"xcoder", "a", "voice_switch"}));
  AddHeader(Describe("B", {"voice_switch", "xcoder", "b"}));
  ASSERT_OK(Open("A"));
  EXPECT_EQ(TakeCalls(), "xcoder.open a.open voice_switch.open");
  ASSERT_OK(SetPipeline("B"));
  // In A a comparator already stands behind the transcoder, if not next to it, so none is added.
  // In B it stands before the transcoder, which does not count, and a second one is opened right
  // behind "xcoder".
  EXPECT_EQ(TakeCalls(), "voice_switch.reopen xcoder.reopen voice_switch.open b.open a.close");
}

TEST_F(Pipelines, AFailedChangeKeepsThePipelineAndItsParameters) {
  const auto with_tag = [](const std::string& voice, std::string section, datakit::HeaderTag tag) {
    datakit::HeaderWriter header(PipelineOf(voice));
    // Gives the pipeline a usable stage, so that only the tag under test can be at fault. A test
    // of the COMPONENTS section must bring its own.
    if (section != "COMPONENTS") header.Component("b");
    return header.Tag({.name = section, .children = {tag}});
  };
  // Where the calls are empty, the header is refused before any stage is touched. For "I" the
  // third stage fails, so the new "b" is closed and "a", already reopened for the new pipeline, is
  // reopened for the old one. For "J" the stage has been opened by the time the resource is
  // refused, and is closed again.
  const struct {
    std::string voice;
    datakit::HeaderWriter header;
    u32 result, event;
    std::string calls;
  } cases[] = {
      {"B", Describe("B", {}), 0x81506014, 16072, ""},
      {"C", with_tag("C", "COMPONENTS", {"STAGE", "a"}), 0x81202004, 16091, ""},
      {"D", Describe("D", {"a", ""}), 0x81202004, 16092, ""},
      {"E", Describe("E", {"xcoder", "xcoder"}), 0x81202004, 0, ""},
      {"F", Describe("F", {"a", "unknown"}), 0x8150600d, 261, ""},
      {"G", Describe("G", {"a", "lingdb"}), 0x81506001, 0, ""},
      {"H", Describe("H", {"a"}).Object("X", ""), 0x81202004, 16099, ""},
      {"I", Describe("I", {"b", "a", "c"}), kPlanned.value(), 16001,
       "b.open a.reopen c.open b.close a.reopen"},
      {"J", with_tag("J", "RESOURCES", {"RESOURCE", "x"}), 0x81202004, 16095, "b.open b.close"},
      // Linear PCM at another rate than the stages' 8000 Hz would never be handed on.
      {"K", with_tag("K", "PARAMETERS", {"audiooutputmimetype", "audio/L16;rate=16000"}),
       0x81202004, 16105, ""},
      {"L", with_tag("L", "PARAMETERS", {"frequencyhz", "16000"}), 0x81202004, 16105, ""},
      {"M", with_tag("M", "PARAMETERS", {"audiooutputmimetype", "audio/L16;rate=8000;x=1"}),
       0x81202004, 16105, ""},
  };
  failures["c.open"] = kPlanned;
  Use({"a"});
  ASSERT_OK(SetPipeline("A"));
  for (const char* name : {"uselearlyemission", "pmksync"})
    ASSERT_OK(params().ParamSetStr(name, ""));
  const auto parameters = AllParameters();
  for (const auto& one : cases) {
    SCOPED_TRACE(one.voice);
    AddHeader(one.header);
    log.Clear();
    EXPECT_EQ(Call(&ITtsEg::PipelineSetEx, PipelineOf(one.voice), RequestKind::kAnalysis),
              one.result);
    EXPECT_TRUE(one.event == 0 || log.HasEvent(one.event));
    EXPECT_EQ(TakeCalls(), one.calls);
    EXPECT_EQ(AllParameters(), parameters);
    // The old pipeline must still be able to run, not just be named in the parameters.
    ASSERT_OK(Synthesize());
    EXPECT_EQ(TakeCalls(), "a.start a a.end");
  }
}

TEST_F(Pipelines, AnAudioOutputAtTheStagesRateOrOfAnotherKindOpens) {
  Use({"a"});
  // Type and rate are compared without regard to case, and the rule on the rate does not touch
  // types that are not linear PCM.
  const std::string types[] = {"audio/l16;rate=8000", "AUDIO/L16;RATE=8000",
                               "text/plain;charset=utf-8", "other", ""};
  for (size_t i = 0; i < std::size(types); ++i) {
    SCOPED_TRACE(types[i]);
    // Each type needs a voice of its own, because setting the current pipeline again would not
    // read a header.
    const std::string voice = "B" + std::to_string(i);
    AddHeader(datakit::HeaderWriter(PipelineOf(voice))
                  .Component("b")
                  .Parameter("audiooutputmimetype", types[i]));
    EXPECT_OK(SetPipeline(voice));
    EXPECT_EQ(params().TextOr("audiooutputmimetype"), types[i]);
  }
}

TEST_F(Pipelines, OpeningSurvivesEveryRefusedAllocation) {
  AddHeader(Describe("A", {"a", "b"}).Object("X", "d"));
  AddHeader(Describe("B", {"a", "c"}).Object("X", "d").Object("Y", "e"));
  const auto open_and_change = [&] {
    ErrorCode result = Open("A");
    if (result.ok()) {
      result = SetPipeline("B");
      // A failed change must leave voice A in full, never a mixture of the two.
      EXPECT_EQ(params().TextOr("voice"), result.ok() ? "B" : "A");
    }
    // Closing must succeed however far the opening came, also when it failed.
    EXPECT_OK(Close());
    return result;
  };
  ASSERT_OK(open_and_change());  // the broker remembers a component that it once failed to open
  heap.FailEachAllocation(open_and_change);
}

TEST_F(Pipelines, ResourcesGoToTheFirstStageThatListsTheirType) {
  scripts["a"].resource_type = "x/y";
  // "x/y" is a prefix of this type and its stage comes first, yet "a" gets nothing: the types must
  // be equal, apart from parameters such as ";q=1".
  scripts["b"].resource_type = "x/yz";
  scripts["c"].resource_type = "x/yz";
  AddHeader(Describe("A", {"a", "b", "c"}).Resource("own", "x/yz;q=1").Resource("lost", "x/"));
  SafeHandle resource;
  const ResourceRequest request{"x/yz", {}, AsBytes("data")};
  ASSERT_OK(Open());
  // Without a pipeline there is no stage that could take the resource.
  EXPECT_EQ(Call(&ITtsEg::ResourceLoad, request, resource), 0x81202011);
  ASSERT_OK(SetPipeline("A"));
  // The request names neither a URI nor data.
  EXPECT_EQ(Call(&ITtsEg::ResourceLoad, ResourceRequest{"x/yz"}, resource), 0x81202007);
  ASSERT_OK(Call(&ITtsEg::ResourceLoad, request, resource));
  EXPECT_EQ(TakeCalls(), "a.open b.open c.open b.load b.load");
  // "lost" finds no stage for its type, which does not keep the pipeline from opening.
  EXPECT_THAT(resources, ElementsAre("own", "data"));
  EXPECT_OK(Call(&ITtsEg::ResourceEnable, resource));
  EXPECT_EQ(Call(&ITtsEg::ResourceDisable, resource), 0x81202008);  // no stage can
  EXPECT_OK(Call(&ITtsEg::ResourceUnload, resource));
  // Unloading takes away only the resource of this handle, not the one that came with the header.
  EXPECT_THAT(resources, ElementsAre("own"));
  EXPECT_TRUE(Call(&ITtsEg::ResourceUnload, kNullHandle).Is(Reason::kBadHandle));
  failures["b.load"] = kPlanned;
  EXPECT_EQ(Call(&ITtsEg::ResourceLoad, request, resource), kPlanned);
  EXPECT_THAT(log.EventIds(), ElementsAre(16037, 16077, 16070, 16041, 16038));
}

TEST_F(Pipelines, TheAlternativeEscapeSequenceIsARuleOfTheCurrentPipeline) {
  constexpr char kName[] = "__OSTR_alternative_esc_seq__";
  // The text that the engine is expected to load: a rule that turns the pattern into "\x1b", the
  // escape character.
  const auto rule = [](const std::string& pattern) {
    return "[header]\nlanguage = *\n[data]\n/" + pattern + "/ --> \"\\x1b\" \n";
  };
  scripts["a"].resource_type = scripts["b"].resource_type = "application/x-kalimorix-rettt+text";
  AddHeader(Describe("B", {"b"}).Parameter(kName, "!!"));
  Use({"a"});
  ASSERT_OK(params().ParamSetStr(kName, "#"));
  ASSERT_OK(params().ParamSetStr(kName, "@@"));
  // Only the last value has a rule; the one for "#" is gone.
  EXPECT_THAT(resources, ElementsAre(rule("@@")));
  ASSERT_OK(SetPipeline("B"));
  // The rule for "@@" leaves with the old pipeline, and the one from B's header takes its place.
  EXPECT_THAT(resources, ElementsAre(rule("!!")));
  ASSERT_OK(params().ParamSetStr(kName, ""));
  EXPECT_THAT(resources, ElementsAre());
}

TEST_F(Pipelines, TheInstanceSetsDefaultsAndGuardsRanges) {
  ASSERT_OK(params().ParamSetUInt("waitfactor", 1));
  ASSERT_OK(Open());
  // A value that is set before the instance opens is not replaced by the default.
  EXPECT_EQ(params().TextOr("waitfactor"), "1");
  EXPECT_EQ(params().TextOr("volume"), "80");
  // "readmode" takes 1 to 4, and "waitfactor" at most 9.
  EXPECT_EQ(params().ParamSetUInt("readmode", 0), 0x8120200f);
  EXPECT_EQ(params().ParamSetUInt("readmode", 5), 0x8120200f);
  EXPECT_EQ(params().ParamSetUInt("waitfactor", 10), 0x8120200f);
  EXPECT_OK(params().ParamSetUInt("readmode", 4));
  EXPECT_OK(params().ParamSetUInt("waitfactor", 9));
}

TEST_F(Pipelines, TheClassAnswersListsAndCapabilities) {
  AddHeader(Describe("A", {"a"}));
  CompQueryProduct product;
  CompQueryVoice voice;
  u32 count = 0;
  ASSERT_OK(table.GetProductList(class_handle, {&product, 1}, &count));
  ASSERT_OK(table.GetVoiceList(class_handle, product, "Lang", {&voice, 1}, &count));
  EXPECT_STREQ(voice.voice, "A");
  EXPECT_EQ(table.GetProductList(kNullHandle, {}, &count), 0x81202008);

  std::array<u8, 9> value;
  value.fill(9);
  EXPECT_OK(table.QueryCapability("lightssml", value));
  // The answer fills 8 bytes. The ninth keeps its 9, which shows that nothing is written behind
  // them.
  EXPECT_THAT(value, ElementsAre(0, 0, 0, 0, 0, 0, 0, 0, 9));
  EXPECT_EQ(table.QueryCapability("ssml", value), 0x81202000);
  const ObjectInterface* other = nullptr;
  EXPECT_EQ(tts_kx_ttseg_GetInterface(1, other), 0x81202001);
}

TEST_F(Pipelines, AClassOnABareBundleBringsItsOwnParametersAndHasNoLists) {
  // Only a heap is given. The class adds its own parameter object to the bundle when it opens and
  // must take it out when it closes.
  ResourceBundle bare{.heap = heap};
  SafeHandle own;
  u32 count = 0;
  ASSERT_OK(table.ClassOpen(bare.handle(), &own, nullptr));
  EXPECT_NE(bare.paramc, nullptr);
  EXPECT_EQ(table.GetLanguageList(own, kEngineProduct, {}, &count), 0x81202001);
  ASSERT_OK(table.ClassClose(own));
  EXPECT_EQ(bare.paramc, nullptr);
}

}  // namespace
}  // namespace kx::test
