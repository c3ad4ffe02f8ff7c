// Stream openers, in small stages run by the harness.
#include "core/streams/stream_opener.h"

#include <gmock/gmock.h>

#include "common/runtime/component.h"
#include "tests/support/stage_harness.h"

namespace kx::test {
namespace {

using ::testing::ElementsAre;

// Passes on one letter for each call, twice.
class Stutter : public Component {
 public:
  static constexpr ModuleInfo kModule{"STUTTER", "5.0", 1};
  static constexpr u32 kTag = 1;

  explicit Stutter(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}

  ErrorCode ObjOpen() {
    // No stage here writes this type; being optional, its absence must not stop ProcessStart.
    streams_.RegisterInStream(hints_, "test/hints", StreamNeed::kOptional);
    return streams_.ObjOpen(rsrc());
  }
  ErrorCode ProcessStart(SafeHandle streams) { return streams_.OpenStreams(streams); }
  ErrorCode ProcessEnd() { return streams_.CloseStreams(); }

  ErrorCode Process(SafeHandle, ProcessResult& result) {
    // A reader that was not opened counts as exhausted, not as waiting for data.
    EXPECT_TRUE(hints_.exhausted());
    if (streams_.text_in.empty()) return streams_.ProcessWithoutText(result);
    result = RESULTS_PARTIAL;
    // Peek leaves the letter unread and CopyFrom then passes it on and uses it up. In the other
    // order front() would be the next letter, or nothing at all after the last one.
    KX_TRY(streams_.text_out.WriteOne(streams_.text_in.Peek().front()));
    return streams_.text_out.CopyFrom(streams_.text_in, 1);
  }

  static ErrorCode GetInterface(u32 version, const ObjectInterface*& table) {
    // Static, because the caller keeps a pointer to the table after this returns.
    static constexpr ComponentInterface kTable = MakeStageInterface<Stutter>();
    return HandOutInterface<Stutter>(kTable, version, table);
  }

 private:
  TextStreams streams_{log()};
  StreamReader<u32> hints_;
};

TEST(StreamOpener, StagesInARowRewriteTheSameTypesRequestAfterRequest) {
  StageHarness harness;
  harness.log.SetLevel(kLogDump);
  ASSERT_OK(harness.AddStage(Stutter::GetInterface));
  ASSERT_OK(harness.AddStage(Stutter::GetInterface));
  const MarkerT bookmark{.type = MARKER_INSERT_BOOKMARK, .arg = "7"};
  // Each stage doubles, so "ab" becomes "aabb" and then "aaaabbbb". The second round shows that
  // closing and starting again leaves nothing over from the first.
  for (int request = 0; request < 2; ++request) {
    ASSERT_OK(harness.RunText("ab", {bookmark}));
    EXPECT_EQ(harness.TakeText(), "aaaabbbb");
    // The marker passes both stages once, although the letters are doubled.
    EXPECT_THAT(harness.TakeMarkers(), ElementsAre(bookmark));
    EXPECT_TRUE(harness.OutputEnded());
  }
  EXPECT_TRUE(harness.log.HasLine("Cannot open input stream of type test/hints"));
  EXPECT_TRUE(harness.log.HasLine("writePos=2, bufPos=0, eos=0, writing 2 bytes [ab]"));
  // The missing optional stream gives a log line but no event.
  EXPECT_THAT(harness.log.EventIds(), ElementsAre());

  // No text and no end of input yet: the stage must wait, not end its output.
  ASSERT_OK(harness.Start());
  EXPECT_EQ(harness.Step(), RESULTS_NONE_NEED_MORE_INPUT);
  EXPECT_FALSE(harness.OutputEnded());
}

TEST(StreamOpener, AMissingRequiredInputIsReportedAndLeavesNothingOpen) {
  StageHarness harness;
  ASSERT_OK(harness.AddStage(Stutter::GetInterface));
  // Only text is offered, so the markers that TextStreams requires are missing; the event names
  // that type.
  EXPECT_EQ(harness.Start({kUtf8TextContentType}), 0x88f02014);
  harness.CloseStages();
  ASSERT_THAT(harness.log.EventIds(), ElementsAre(65000));
  EXPECT_EQ(harness.log.events[0].Value("contentType"), kMarkerContentType);
}

TEST(StreamOpener, RegistrationsBeyondTheTenthAreOnlyCounted) {
  StreamOpener opener(Log(nullptr, Stutter::kModule));
  std::array<TextWriter, 11> writers;
  size_t count = 0;
  // The eleventh writer still raises the returned count.
  for (TextWriter& writer : writers) count = opener.RegisterOutStream(writer);
  EXPECT_EQ(count, 11u);
  EXPECT_OK(opener.CloseStreams());
}

TEST(StreamOpener, TheAudioContentTypeIsCutToItsBuffer) {
  EXPECT_STREQ(AudioContentType(22050).CStr(), "audio/L16;rate=22050");
  char small[10];
  // The result is the full length, 15 + 5 = 20, whatever fits. The buffer of 10 takes nine
  // characters and the closing NUL.
  EXPECT_EQ(tts_kx_synstrmaux_BuildAudioContentType("audio/L16;rate=", 16000, small), 20u);
  EXPECT_STREQ(small, "audio/L16");
}

}  // namespace
}  // namespace kx::test
