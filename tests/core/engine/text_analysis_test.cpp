// Analysis requests: "b" stands for the word parser, and writes one batch of markers for each call.
#include "tests/core/engine/engine_fixture.h"

namespace kx::test {
namespace {

using ::testing::ElementsAre;

// Feeds analysis requests with scripted markers and checks what arrives at the engine's output.
// Analyse picks a pipeline, queues the batches and synthesizes; stage "b" takes one batch off the
// queue per call and writes it as markers. The results come back through sink.PutAnalysis into
// Receive, which is called first with the sizes and then with the data, and notes both in received
// and records. The queue must be filled before Synthesize, since "b" reads its front without a
// test.
class Analysis : public EngineTest {
 protected:
  using Batches = std::deque<std::vector<MarkerT>>;

  Analysis() {
    // The user pointer goes back to EngineTest* before the cast down to Analysis*; a direct cast
    // from void* would skip any adjustment between base and derived.
    sink.PutAnalysis = [](void* user, AnalysisMessage message, const AnalysisBatch& batch) {
      return static_cast<Analysis*>(static_cast<EngineTest*>(user))->Receive(message, batch);
    };
    scripts["b"].start = [](StageTools& tools) { return tools.markers_out.Open(tools.site); };
    scripts["b"].process = [this](StageTools& tools, ProcessResult& result) {
      // Chosen before the pop, so the batch at hand still counts: with two queued the first call
      // gives PARTIAL and the second FULL.
      result = batches_.size() > 1 ? RESULTS_PARTIAL : RESULTS_FULL;
      const std::vector<MarkerT> batch = std::move(batches_.front());
      batches_.pop_front();
      return tools.markers_out.Write(batch);
    };
    scripts["c"].start = scripts["b"].start;  // its own markers must not be taken for its input
    scripts["d"].process = [](StageTools&, ProcessResult&) { return kOk; };
    AddHeader(Describe("A", {"pp/text_parser", "a", "b", "c", "d", "e"}));
    AddHeader(Describe("Lid", {"pp/text_parser", "a", "b", "fe/fe_lid", "c"}));
    AddHeader(Describe("Short", {"pp/text_parser", "a", "b"}));
    EXPECT_OK(Open());
  }

  // Both input and captures are renewed for each request, so a test can call this repeatedly. If
  // the pipeline is refused, the function returns early and the captures keep their former
  // contents.
  ErrorCode Analyse(const Batches& batches, const std::string& voice = "A") {
    KX_TRY(Call(&ITtsEg::PipelineSetEx, PipelineOf(voice), RequestKind::kAnalysis));
    batches_ = batches;
    input = {"One. Two."};
    received.clear();
    records.clear();
    calls.clear();
    return Synthesize();
  }

  Strings received;  // the text, then kind@position:language of each record
  std::vector<KX_TAINFO> records;

 private:
  ErrorCode Receive(AnalysisMessage message, const AnalysisBatch& batch) {
    if (message == AnalysisMessage::kBufferRequest) {
      announced_ = {batch.text_length, batch.record_count};
      // An error put under "announce" refuses the batch at this first call, before its data are
      // delivered.
      return failures["announce"];
    }
    EXPECT_EQ(announced_, std::pair(batch.text_length, batch.record_count));
    // Built from pointer and length, so NUL bytes in the text are kept; the test for lost text
    // counts on them.
    received.push_back((batch.first ? "first " : "") + std::string(batch.text, batch.text_length));
    for (const KX_TAINFO& record : std::span(batch.records, batch.record_count)) {
      records.push_back(record);
      received.back() += "|" + std::to_string(record.kind) + "@" + std::to_string(record.position) +
                         ":" + record.language;
    }
    return kOk;
  }

  Batches batches_;
  std::pair<u32, u32> announced_;
};

MarkerT Unit(u32 position, u32 length) { return {MARKER_SYNC, position, length}; }
MarkerT Set(MarkerType type, MarkerArg arg) { return {.type = type, .arg = arg}; }

TEST_F(Analysis, EverySentenceComesWithItsTextLanguageAndSettings) {
  ASSERT_OK(params().ParamSetStr("hasuserunknowninserted", "yes"));
  const MarkerT bookmark{MARKER_INSERT_BOOKMARK, 7};
  ASSERT_OK(Analyse({{Unit(0, 5), Set(MARKER_SET_LANG, "enu"), Set(MARKER_SET_LANG, "ins_unknown"),
                      Set(MARKER_SET_RATE_100, 150)},
                     {Unit(5, 4), Set(MARKER_SET_LANG, "frf"), Set(MARKER_SET_LANG, "ged"),
                      Set(MARKER_SET_LANG_BIAS, "30,frf"), bookmark}}));
  EXPECT_THAT(received, ElementsAre("first One. |1@0:unknown", "Two.|1@5:frf|2@7:ged"));
  EXPECT_THAT(TakeCalls(), testing::HasSubstr("input pp/text_parser a b d b pp/text_parser.end"));
  EXPECT_THAT(AllSamples(), ElementsAre());

  // Settings follow the order of the markers. The rate of 150 stands behind the first unit, so
  // that record still has 9999 and the later two have 150. The bias "30,frf" stands behind the
  // second unit but before the bookmark, so only the third record has weight 30.
  const KX_TASETTINGS &first = *records[0].settings, &second = *records[1].settings,
                      &third = *records[2].settings;
  EXPECT_EQ(first.rate, 9999u);
  EXPECT_EQ(first.next, &second);
  EXPECT_EQ(second.rate, 150u);
  EXPECT_STREQ(second.inserted_language, "ins_unknown");
  EXPECT_EQ(second.language_bias_weight, 0u);
  EXPECT_EQ(third.rate, 150u);
  EXPECT_EQ(third.language_bias_weight, 30u);
  EXPECT_STREQ(third.language_bias_name, "frf");
  const KX_TASETTINGS copy = third;
  // The copy has the same field values, so the different answer cannot come from the values alone.
  EXPECT_TRUE(Call(&ITtsEg::validateTaInfo, &third));
  EXPECT_FALSE(Call(&ITtsEg::validateTaInfo, &copy));
}

TEST_F(Analysis, BatchesWithoutATextUnit) {
  // A unit of length 0 at 4 still brings the four bytes before it, "One.", with a record at 0. The
  // second, at 6, brings an empty text and a record at 6.
  ASSERT_OK(Analyse({{Unit(4, 0)}, {Unit(6, 0)}}, "Lid"));
  EXPECT_THAT(received, ElementsAre("first One.|1@0:unknown", "|1@6:unknown"));
  EXPECT_THAT(TakeCalls(), testing::HasSubstr("a b fe/fe_lid b fe/fe_lid pp/text_parser.end"));

  // Without a SYNC marker the request succeeds but delivers nothing.
  ASSERT_OK(Analyse({{Set(MARKER_WORD, 0)}}));
  EXPECT_THAT(received, ElementsAre());
  EXPECT_TRUE(log.HasLine("No SYNC marker found"));
}

TEST_F(Analysis, Failures) {
  EXPECT_EQ(Analyse({}, "Short"), 0x81202004);
  failures["announce"] = ErrorCode(0x80002006);
  // A refused announcement costs the batch, not the request.
  EXPECT_OK(Analyse({{Unit(0, 5)}}));
  EXPECT_THAT(received, ElementsAre());
  failures.clear();
  heap.FailEachAllocation([&] { return Analyse({{Unit(0, 5), Set(MARKER_SET_RATE_100, 1)}}); });
}

// Each allocation is refused in turn: a run that loses the translated text must still deliver
// both units, with event 16000, where before the whole request ended.
TEST_F(Analysis, TextThatFindsNoMemoryIsSkipped) {
  ASSERT_OK(Analyse({{Unit(0, 5)}}));  // so that each run asks for the same memory
  bool skipped = false;
  for (size_t n = 1; !skipped; ++n) {
    log.Clear();
    heap.FailAllocation(n);
    const ErrorCode result = Analyse({{Unit(0, 5)}, {Unit(5, 4)}});
    // If n has passed the last allocation, nothing fails any more; this ends the loop instead of
    // letting it run forever.
    ASSERT_TRUE(heap.has_failed()) << "no run lost the text";
    ASSERT_TRUE(result.ok() || result.Is(Reason::kOutOfMemory)) << result;
    // A lost text keeps its length: the four bytes of the second unit arrive as four NULs.
    skipped =
        result.ok() && received.size() == 2 && received[1] == std::string(4, '\0') + "|1@5:unknown";
  }
  heap.FailAllocation(0);
  EXPECT_THAT(log.EventIds(), testing::Contains(16000));
  EXPECT_EQ(received[0], "first " + std::string(5, '\0') + "|1@0:unknown");
}

}  // namespace
}  // namespace kx::test
