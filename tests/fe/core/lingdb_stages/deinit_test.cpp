/*
 * Steps the stage that turns the words of a sentence into a phoneme string and moves the markers
 * from text positions to positions in that string. The fixture writes a sentence to the database,
 * steps the stage once and reads what arrives on the output streams. Separate tests cover the text
 * stream with its byte counts, and sentences without text up to the closing of the streams.
 */
#include <gmock/gmock.h>

#include "fe/core/lingdb_stages/lingdb_stages.h"
#include "tests/support/rules/test_rules.h"
#include "tests/support/stage_harness.h"

namespace kx::test {
namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

WordSpec Says(std::string text, std::string phonemes, WordType type = WORD_DCT) {
  return {type, text, {{LD_W_PHON, phonemes}}};
}
MarkerT Pause(u32 position, u32 length) {
  return {.type = MARKER_INSERT_PAUSE, .cur_pos = position, .arg = length};
}
MarkerT WordAt(u32 position) { return {.type = MARKER_WORD, .cur_pos = position}; }

struct DeinitLingdb : testing::Test {
  // The body runs before the members are destroyed, so the stages close while the rules and
  // dictionaries still exist.
  ~DeinitLingdb() override { harness.CloseStages(); }

  // Left to the tests, so that parameters and byte counts can be set before the stage opens.
  void Open() {
    ASSERT_OK(harness.AddStage(tts_kx_fe_deinitlingdb_GetInterface));
    ASSERT_OK(harness.Start({}));
  }
  std::string Phonemes(const SentenceSpec& spec) {
    WriteSentence(harness.sentence(), spec);
    EXPECT_EQ(harness.Step(), RESULTS_FULL);
    return harness.TakeText(kPhonemeContentType);
  }

  StageHarness harness;
  TestDictionaries dictionaries{harness, {}};
  TestRules rules{harness};
};

// In the first case aa ends at 2 and bb starts at 3. In #a1%#[200]b1# the same places are 3 and
// 10, so WordAt(2) moves to 3 and WordAt(3) to 10, and SYNC spans the 13 characters. In the second
// case the pause of 9 before bb keeps its marker but stays out of the string, while those at 4 and
// 5 add up to [50] at the end.
TEST_F(DeinitLingdb, PhonemeStringsAndMarkerPositions) {
  const WordSpec a = Says("aa", "a1");
  const WordSpec b = Says("bb", "b1");
  const WordSpec a_with_pause{"aa", {{LD_W_PHON, "a1"}, {LD_W_SILDUR, 200}}};
  const struct {
    SentenceSpec sentence;
    std::string phonemes;
    Lines markers;
  } cases[] = {
      {{.words = {a_with_pause, b}, .markers = {WordAt(0), WordAt(2), Pause(3, 200), WordAt(3)}},
       "#a1%#[200]b1#",
       {"SYNC@0+13", "WORD@0", "WORD@3", "INSERT_PAUSE(200)@3", "WORD@10"}},
      {{.words = {a, b}, .markers = {Pause(3, 9), WordAt(3), Pause(4, 20), Pause(5, 30)}},
       "#a1-*b1#[50]",
       {"SYNC@0+12", "INSERT_PAUSE(9)@5", "WORD@5", "INSERT_PAUSE(20)@8", "INSERT_PAUSE(30)@8"}},
      {{.words = {a, b},
        .markers = {{.type = MARKER_SYNC, .cur_pos = 40, .cur_len = 5},
                    Pause(40, 300),
                    WordAt(43)}},
       "#[300]a1-*b1#",
       {"SYNC@40+13", "INSERT_PAUSE(300)@40", "WORD@50"}},
      {{.text = "text"}, "##", {"SYNC@0+2"}},
      {{.words = {{WORD_PHRASE, "aa"}, a_with_pause, {"."}}, .markers = {Pause(3, 70)}},
       "#a1#[70]",
       {"SYNC@0+8", "INSERT_PAUSE(70)@3"}},
      {{.words = {Says("x", "*ab*cd-*e")}}, "#*ab-cd-*e#", {"SYNC@0+11"}},
      {{.words = {{"x", {{LD_W_PHON, "a-b"}, {LD_W_PRM, "1"}}}}}, "#'a-b#", {"SYNC@0+6"}},
      {{.words = {Says("p", "p", WORD_BEG_PROMPT), Says("q", "q", WORD_PROMPT),
                  Says("r", "r", WORD_PROMPT), Says("s", "s", WORD_BEG_REC_PROMPT),
                  Says("t", "t", WORD_REC_PROMPT)},
        .markers = {WordAt(6)}},
       "#\x10\x12p-*q-*r\x12\x10-*\x10\x13s-*t\x13\x10#",
       {"SYNC@0+23", "WORD@16"}},
  };
  Open();
  for (const auto& c : cases) {
    // The stream closes a sentence with a zero byte that the SYNC length does not count.
    EXPECT_EQ(Phonemes(c.sentence), c.phonemes + '\0');
    EXPECT_EQ(DescribeMarkers(harness.TakeMarkers()), c.markers) << c.phonemes;
  }
}

TEST_F(DeinitLingdb, PassesTheTextOnAndCarriesItsGrowthOver) {
  ASSERT_OK(harness.params().ParamSetUInt("usewordorthography", 1));
  ASSERT_OK(rules.view().SetInsertedBytes(InsertedBytes::kFinished, 100));
  ASSERT_OK(rules.view().SetInsertedBytes(InsertedBytes::kRunning, 10));
  Open();
  EXPECT_EQ(Phonemes({.words = {Says("a long word", "ab*cd")}}), "#ab*cd#\0"s);
  EXPECT_EQ(harness.TakeText(kDepesTextContentType), "a long word\0"s);
  u32 count = 0;
  ASSERT_OK(rules.view().GetInsertedBytes(InsertedBytes::kFinished, count));
  // The running count joins the finished one, together with the change in length: 7 characters of
  // phonemes for 11 of text, so 100 + 10 - 4 = 106.
  EXPECT_EQ(count, 100u + 10 + 7 - 11);
  ASSERT_OK(rules.view().GetInsertedBytes(InsertedBytes::kRunning, count));
  EXPECT_EQ(count, 0u);
  EXPECT_OK(harness.sentence().Reset()) << "the database was not cleared";
}

TEST_F(DeinitLingdb, WithoutTextOnlyPausesAreSpokenAndTheEndClosesTheStreams) {
  Open();
  EXPECT_EQ(Phonemes({.markers = {Pause(0, 5)}}), "");
  EXPECT_EQ(harness.TakeText(kDepesTextContentType), "##\0"s);
  EXPECT_TRUE(harness.TakeMarkers().empty());

  // The order matters: only the last case has no phonemes and sets LD_SE_EOS, so the stream is
  // still open at the top of each pass. Pauses at the first marker's position go between the #
  // signs, 1 and 2 adding up to 3; the pause at 5, behind the marker at 4, follows them.
  const std::pair<std::vector<MarkerT>, std::string> cases[] = {
      {{WordAt(4), Pause(5, 500)}, "##[500]\0"s},
      {{Pause(4, 1), Pause(4, 2)}, "#[3]#\0"s},
      {{WordAt(4)}, ""}};
  const Sentence sentence = harness.sentence();
  for (const auto& [markers, phonemes] : cases) {
    EXPECT_FALSE(harness.OutputEnded(kPhonemeContentType));
    // Works without a Clear here because the previous step has emptied the database.
    ASSERT_OK(sentence.Reset());
    ASSERT_OK(sentence.SetArray(LD_SE_MARKERS, markers));
    ASSERT_OK(sentence.Set(LD_SE_EOS, phonemes.empty()));
    harness.Step();
    EXPECT_EQ(harness.TakeText(kPhonemeContentType), phonemes);
    EXPECT_EQ(harness.TakeText(kDepesTextContentType), "##\0"s);
    EXPECT_EQ(harness.TakeMarkers(), markers);
  }
  EXPECT_TRUE(harness.OutputEnded(kPhonemeContentType));
  EXPECT_EQ(harness.Step(), RESULTS_FULL);
}

}  // namespace
}  // namespace kx::test
