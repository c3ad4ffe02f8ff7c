/*
 * Checks words, tokens and markers of a sentence written into a test database. Missing or
 * misplaced data must read as empty without a log entry, while refused writes and required reads
 * return codes. Word lists must stay walkable while words are inserted or deleted, and positions
 * must follow each text edit. The fixture builds the database on the runtime's resources, so the
 * runtime is declared first.
 */
#include <gmock/gmock.h>

#include "common/sentence/text_edit.h"
#include "tests/support/sentence/test_sentence.h"
#include "tests/support/test_runtime.h"

namespace kx::test {
namespace {

using testing::ElementsAre;

struct SentenceView : testing::Test {
  TestRuntime runtime;
  TestLingdb db{runtime.rsrc};
};

TEST_F(SentenceView, ReadsWhatIsMissingAsEmptyAndInSilence) {
  // The first word spans 2 to 9 in a three-character text and is cut to "c"; the second ends
  // before it starts and reads as empty.
  const Sentence sentence =
      db.Write({.text = "abc", .words = {{WORD_DCT, 2, 9}, {WORD_DCT, 2, 1}}});
  const Word word = sentence.FirstWord();
  EXPECT_EQ(word.Orthography(), "c");
  EXPECT_EQ(word.Next().Orthography(), "");
  EXPECT_STREQ(word.CStr(LD_W_PHON), "");
  EXPECT_FALSE(word.Find(LD_W_SILDUR));
  EXPECT_FALSE(word.Prev().Prev().Is(WORD_ALPHA));
  EXPECT_EQ(Word().Next().Orthography(), "");
  EXPECT_EQ(sentence.Tokens().Count(), 0u);
  EXPECT_TRUE(runtime.log.events.empty());

  EXPECT_EQ(word.Require(LD_W_POS), 0x89203e0e);
  EXPECT_EQ(Word().Set(LD_W_POS, "N"), 0x89203e11);
  EXPECT_EQ(word.SetSpan(0, 65536), 0x89202009);
  EXPECT_EQ(word.Set(LD_W_POS, std::string(65535, 'x')), 0x89202009);
  EXPECT_OK(word.Set(LD_W_POS, std::string(65534, 'x')));
}

TEST_F(SentenceView, AListCanBeChangedDuringAWalk) {
  const Sentence sentence = db.Write({.words = {{WORD_PHRASE, "a b"},
                                                {"a", {{LD_W_POS, "DET"}, {LD_W_SGT, {7, 8}}}},
                                                {WORD_INT_TN, "b"},
                                                {"b"}}});
  // The inserted words must not be visited, or the walk would not end; the result shows one VAR
  // per spoken word.
  for (const Word word : sentence.SpokenWords()) {
    ASSERT_OK(word.Set(LD_W_POS, word.Text(LD_W_POS).substr(0, 1)));
    Word added;
    ASSERT_OK(word.InsertAfter(WORD_VAR, word.From(), word.To(), added));
  }
  for (Word word = sentence.FirstWord(); word;) {
    if (word.Is(WORD_PHRASE) || word.Is(WORD_INT_TN)) {
      // This call already moves word on, so Next belongs to the other branch only.
      ASSERT_OK(word.DeleteAndAdvance());
    } else {
      word = word.Next();
    }
  }
  EXPECT_THAT(DescribeWords(sentence, {LD_W_POS, LD_W_SGT}),
              ElementsAre("DCT[a] POS=D SGT=7,8", "VAR[a]", "DCT[b] POS=", "VAR[b]"));
  EXPECT_EQ(sentence.Words().Last().PrevSpoken().Orthography(), "b");
}

TEST_F(SentenceView, MarkersAndRecordsFollowATextEdit) {
  const Sentence sentence =
      db.Write({.tokens = {{"a"}, {TOKEN_USER_TN, "a12b"}, {TOKEN_DIGIT, "12"}, {"b"}},
                .markers = {{.type = MARKER_SYNC, .cur_pos = 100, .cur_len = 4},
                            {.type = MARKER_WORD, .cur_pos = 100},
                            {.type = MARKER_WORD, .cur_pos = 102},
                            {.type = MARKER_WORD, .cur_pos = 103}}});
  const auto edit = [&](TextEdit change, std::string_view text, AtInsertion rule) {
    ASSERT_OK(sentence.Set(LD_SE_TEXT, text));
    MoveMarkers(sentence.Markers(), change, rule);
    ASSERT_OK(MoveRecords(sentence.Tokens(), change));
  };
  // The word marker at 103 goes to 107, 108 and 109. The one at 102 lies inside the replaced "12"
  // and falls back to its start, 101, before the blank in front moves it to 102.
  edit({1, 2, 6}, "atwelveb", AtInsertion::kMoves);
  edit({0, 0, 1}, " atwelveb", AtInsertion::kStays);
  edit({8, 0, 1}, " atwelve b", AtInsertion::kMoves);
  EXPECT_THAT(DescribeMarkers(sentence.Markers()),
              ElementsAre("SYNC@100+10", "WORD@100", "WORD@102", "WORD@109"));
  EXPECT_THAT(DescribeTokens(sentence),
              ElementsAre("ALPHA[a]", "USER_TN[atwelve b]", "DIGIT[twelve]", "ALPHA[b]"));
}

}  // namespace
}  // namespace kx::test
