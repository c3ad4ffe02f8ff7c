/*
 * Tests the stage that classifies a sentence and puts markers for its class into the stream, along
 * with the functions that compute the text features for this. Open installs a small model and
 * starts the stage; Pass then feeds one sentence with its markers, runs the stage and returns the
 * markers that come out. The stage keeps state between sentences, since a class opened in the
 * input stays open until it is closed, so the order of the passes within a test matters.
 */
#include <gmock/gmock.h>

#include "datakit/classifiers/crf_writer.h"
#include "datakit/objects/block_stream.h"
#include "fe/prosody/document_class/fe_sprop.h"
#include "fe/prosody/document_class/text_features.h"
#include "tests/support/stage_harness.h"

namespace kx::prosody {
namespace {

using namespace test;
using testing::ElementsAre;

MarkerT WordAt(u32 position) {
  // The two positions differ on purpose: a marker placed by ref_pos would come out one too far to
  // the right.
  return {.type = MARKER_WORD, .ref_pos = position + 1, .cur_pos = position};
}
MarkerT Nlu(const char* annotation) { return {.type = MARKER_NLU, .arg = annotation}; }

TEST(TextFeaturesTest, WorkedExamples) {
  std::string many_words = "Ab";
  // Makes 601 words, far beyond the other rows, to show how the length feature sl behaves for a
  // long text: it gives 8.
  for (int i = 0; i < 600; ++i) many_words += " b";
  // A keyword counts as a whole word: "theory the " yields kwthe from its second word, and neither
  // "the" nor "he" is found inside "theory". In "?!" the colon behind pc is the character that
  // follows 9 in ASCII.
  const std::pair<std::string, const char*> cases[] = {
      {"Hello,  World!", "sl1 wl4 cc1 pc1 1whello lc! sc0"},
      {"theory the ", "sl1 wl4 cc0 pc0 1wtheory lce sc0 kwthe"},
      {"a b c d", "sl2 wl2 cc0 pc0 1wa lcd sc1"},
      {"a b cd e", "sl2 wl3 cc0 pc0 1wa lce sc0"},
      {"?!", "sl0 wl0 cc0 pc: 1w lc!"},
      {"a", "sl0 wl2 cc0 pc0 1wa"},
      {"É", "sl0 wl2 cc9 pc0 1wé lcÉ"},
      {many_words, "sl8 wl3 cc0 pc0 1wab lcb sc0"}};
  TestHeap heap;
  // Both strings serve all rows, so a call has to replace what the row before left in them.
  mrblstring normalized(heap), features(heap);
  for (const auto& [text, expected] : cases) {
    ASSERT_OK(NormalizeForFeatures(text, normalized));
    ASSERT_OK(tts_kx_sprop_get_features({text, normalized, "the he"}, features));
    EXPECT_EQ(features, expected);
  }
}

struct DocumentClassTest : testing::Test {
  void Open(const char* voice) {
    for (const auto& [name, value] :
         {std::pair{"langcode", "enu"}, {"voice", voice}, {"fecfg", "std"}}) {
      ASSERT_OK(harness.params().ParamSetStr(name, value));
    }
    // The names in the model are a "u" before a feature of the text: the keyword "world" gives
    // kwworld and speaks for news, "once" for tale. The parameter uni500 lists these keywords.
    datakit::Crf model{
        .labels = {"tale", "news"}, .parameters = {{"uni500", "once world"}}, .autouni = true};
    model.AddUnigram("ukwworld", "news", 1);
    model.AddUnigram("ukwonce", "tale", 1);
    const datakit::Bytes file = datakit::WriteCrf(model);
    harness.AddData("clc/enu/ann/std",
                    datakit::WriteArchive({{"crf/dcls/enu/ann/std/default", file}}));
    // The same model is stored for the voice "ann" and for the language. The second copy does not
    // serve every voice: "enuuni" gets a class, "Bob" below does not.
    harness.AddData("clc/enu/std", datakit::WriteArchive({{"crf/dcls/enu/std/default", file}}));
    ASSERT_OK(harness.AddStage(tts_kx_fe_sprop_GetInterface));
    ASSERT_OK(harness.Start());
  }

  // Kept apart from Pass because ASSERT_OK needs a function that returns nothing. A failure here
  // leaves Feed, not its caller.
  void Feed(const char* text, const std::vector<MarkerT>& markers) {
    if (*text != '\0') {
      ASSERT_OK(harness.FeedText(text));
    }
    ASSERT_OK(harness.FeedMarkers(markers));
  }
  std::vector<std::string> Pass(const char* text, const std::vector<MarkerT>& markers) {
    Feed(text, markers);
    EXPECT_EQ(harness.Step(), RESULTS_FULL);
    EXPECT_EQ(harness.TakeText(), text);
    return DescribeMarkers(harness.TakeMarkers());
  }

  StageHarness harness;
};

TEST_F(DocumentClassTest, ClassMarkersStandAtTheFirstAndLastWord) {
  Open("Ann");
  EXPECT_THAT(
      Pass("Hello big world.", {WordAt(0), WordAt(6), WordAt(10)}),
      ElementsAre("NLU(S_CLASS:news)@0", "WORD@0", "WORD@6", "NLU(E_CLASS:news)@10", "WORD@10"));
  // Positions run on through the stream: the first sentence is 16 bytes long, so this one begins
  // at 16. Its one word is both first and last and takes both markers.
  EXPECT_THAT(Pass("Once.", {WordAt(16)}),
              ElementsAre("NLU(S_CLASS:tale)@16", "NLU(E_CLASS:tale)@16", "WORD@16"));
  harness.EndInput();
  EXPECT_THAT(Pass("", {}), ElementsAre());
  EXPECT_TRUE(harness.OutputEnded());
}

TEST_F(DocumentClassTest, MarkupOfTheInputHoldsUntilItIsClosed) {
  Open("enuuni");
  // The class given in the input stays open beyond the sentence, so the next pass returns just its
  // word marker and the model adds nothing.
  EXPECT_EQ(Pass("world", {Nlu("S_CLASS:a"), WordAt(0)}).size(), 2u);
  EXPECT_EQ(Pass("world", {WordAt(0)}).size(), 1u);
  EXPECT_TRUE(harness.log.lines.empty());
  EXPECT_THAT(Pass("world", {Nlu("S_CLASS:b"), Nlu("POS:N;E_CLASS:c"), WordAt(0)}),
              ElementsAre("NLU(S_CLASS:b)@0", "NLU(POS:N;E_CLASS:c)@0", "WORD@0"));
  EXPECT_TRUE(harness.log.HasLine("S_CLASS:a implicitly closed by S_CLASS:b"));
  EXPECT_TRUE(harness.log.HasLine("S_CLASS:b closed by E_CLASS:c"));
  // The class is closed now, and the model adds its two markers again.
  EXPECT_EQ(Pass("world", {WordAt(0)}).size(), 3u);

  ProcessResult result;
  // No word marker is fed here, which leaves the stage no first word to mark, and it reports an
  // error.
  Feed("world", {Nlu("POS:N")});
  EXPECT_EQ(harness.Process(result), 0x8fa02007);
}

TEST_F(DocumentClassTest, WithoutAModelAllPassesUnchanged) {
  Open("Bob");
  EXPECT_THAT(Pass("world", {WordAt(0)}), ElementsAre("WORD@0"));
}

TEST_F(DocumentClassTest, NoMarkerIsLeftOutForLackOfMemory) {
  Open("Ann");
  harness.heap.FailEachAllocation(
      [&] { return harness.stage().Call(&ComponentInterface::ObjReopen); });
  for (size_t refused = 1;; ++refused) {
    harness.CloseStages();
    // A new stage for each round starts without the buffers that an earlier round has already
    // allocated.
    ASSERT_OK(harness.AddStage(tts_kx_fe_sprop_GetInterface));
    ASSERT_OK(harness.Start());
    Feed("world", {WordAt(0)});
    ProcessResult result;
    harness.heap.FailAllocation(refused);
    const ErrorCode code = harness.Process(result);
    const bool failed = harness.heap.has_failed();
    // Refusals end here, after the outcome has been noted, so that fetching the markers is not
    // disturbed.
    harness.heap.FailAllocation(0);
    // A refused allocation may still end in success, but then with the two class markers and the
    // word marker complete.
    EXPECT_TRUE(code.ok() ? harness.TakeMarkers().size() == 3 : code.Is(Reason::kOutOfMemory))
        << code;
    // The first round without a refusal has gone past the last allocation, so there is nothing
    // left to refuse.
    if (!failed) break;
  }
  EXPECT_TRUE(harness.log.HasEvent(39000));
}

}  // namespace
}  // namespace kx::prosody
