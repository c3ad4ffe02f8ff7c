/*
 * Tests the editor that carries out marks such as {DEL}, {SEP1} or {RPC} found among the phonemes
 * of a word: it deletes, splits or joins words and then brings text, spans and markers into line.
 * Edit writes a sentence and runs the steps in their fixed order, from Start to
 * AdjustSentenceAndMarkers. The tests then compare the records, and in one case also the text and
 * the markers, with what should be left.
 */
#include "fe/prosody/common/word_editor.h"

#include <gmock/gmock.h>

#include "tests/support/sentence/test_sentence.h"
#include "tests/support/test_install.h"

namespace kx::prosody {
namespace {

using namespace test;
using testing::ElementsAre;
using Lines = std::vector<std::string>;

WordSpec Said(const char* text, const char* phonemes) { return {text, {{LD_W_PHON, phonemes}}}; }
WordSpec Prompt(const char* text) { return {WORD_USER_TN, text, {{LD_W_TNTAG, "prompt"}}}; }

struct WordEditorTest : testing::Test {
  // The steps use EXPECT_OK because the function returns a value, which the fatal assertions of
  // GoogleTest do not allow.
  Lines Edit(const SentenceSpec& spec, const std::vector<FieldId>& fields = {LD_W_PHON},
             PauseOfSplitWord pause = PauseOfSplitWord::kCopied) {
    EXPECT_OK(editor.Start(db.Write(spec)));
    EXPECT_OK(editor.DeleteWords());
    EXPECT_OK(editor.SplitWords(pause));
    EXPECT_OK(editor.JoinClitics());
    EXPECT_OK(editor.AdjustSentenceAndMarkers());
    return DescribeWords(db.sentence(), fields);
  }

  TestInstall install;
  TestLingdb db{install.rsrc()};
  WordEditor editor{install.heap};
};

TEST_F(WordEditorTest, SpansAndMarkersStayOnTheirWords) {
  const auto word_at = [](u32 position) {
    return MarkerT{.type = MARKER_WORD, .cur_pos = position};
  };
  // {SEP2} counts two letters and skips the hyphens, so the cut falls behind the second hyphen.
  // The text loses "uh " and " erm" and gains a space at the cut: 22 - 3 - 4 + 1 = 16 bytes.
  EXPECT_THAT(Edit({.words = {{WORD_PHRASE, 0, 22},
                              Said("uh", "{DEL}"),
                              Said("你-好-吗", "a.b{SEP2}c"),
                              {WORD_INT_TN, 15, 15},
                              Said("end", "e"),
                              Said("erm", "x{DEL}")},
                    .markers = {{.type = MARKER_SYNC, .cur_pos = 50, .cur_len = 22},
                                word_at(53),
                                word_at(61),
                                word_at(65),
                                word_at(69)}}),
              ElementsAre("PHRASE[你-好- 吗 end]", "DCT[你-好-] PHON=a.b", "DCT[吗] PHON=c",
                          "DCT[end] PHON=e"));
  EXPECT_EQ(db.sentence().Text(), "你-好- 吗 end");
  // The marker of "吗" moves from 61 to 59, by 3 bytes back and 1 forward. That of the deleted
  // "erm" is not dropped but comes to rest at the end of the text, 66.
  EXPECT_THAT(DescribeMarkers(db.sentence().Markers()),
              ElementsAre("SYNC@50+16", "WORD@50", "WORD@59", "WORD@63", "WORD@66"));
}

TEST_F(WordEditorTest, ASplitMarkThatCannotBeFollowedDisappears) {
  // A cut needs text and phonemes on both sides: 3 letters leave no text for a second word, 0 none
  // for the first, and in the third row the second word has no phonemes. An unfinished mark goes
  // too, and the word stays whole.
  for (const auto& [marked, left] : {std::pair{"a{SEP3}b", "ab"},
                                     {"a{SEP0}b", "ab"},
                                     {"a{SEP1}", "a"},
                                     {"a{SEP:}b", "ab"},
                                     {"a{SEP1", "a"},
                                     {"a{SEP", "a"}}) {
    EXPECT_EQ(Edit({.words = {Said("abc", marked)}}), Lines{std::string("DCT[abc] PHON=") + left});
  }
  // The second count starts at the first cut, so each 1 takes one more letter.
  EXPECT_THAT(Edit({.words = {Said("abc", "a{SEP1}b{SEP1}c")}}),
              ElementsAre("DCT[a] PHON=a", "DCT[b] PHON=b", "DCT[c] PHON=c"));
}

TEST_F(WordEditorTest, TheSecondPartOfASplitWordGetsAllItsFields) {
  // LD_W_SGT has a 0 in the middle, so a copy that stopped at a zero would show.
  const SentenceSpec spec{
      .words = {{"ab", {{LD_W_PHON, "a{SEP1}b"}, {LD_W_SILDUR, 90}, {LD_W_SGT, {256, 0, 7}}}}}};
  const std::vector<FieldId> fields{LD_W_SILDUR, LD_W_PRIORITY, LD_W_SGT};
  EXPECT_THAT(Edit(spec, fields),
              ElementsAre("DCT[a] SILDUR=90 SGT=256,0,7", "DCT[b] SILDUR=90 SGT=256,0,7"));
  // When the pause moves, it stays behind the whole word: the first part is left with 0 and gets
  // priority 3.
  EXPECT_THAT(
      Edit(spec, fields, PauseOfSplitWord::kMoves),
      ElementsAre("DCT[a] SILDUR=0 PRIORITY=3 SGT=256,0,7", "DCT[b] SILDUR=90 SGT=256,0,7"));
}

TEST_F(WordEditorTest, CliticsJoinTheirNeighbours) {
  // With P as the second letter of the mark the joined word has the part of speech of the right
  // word, N; with E that of the left word, D. The first letter tells whether the neighbour is to
  // the right or to the left.
  const Lines proclitic{"DCT[lami] PHON=lA POS=N"}, enclitic{"DCT[lami] PHON=lA POS=D"};
  const Lines apart{"DCT[l] PHON=l POS=D", "DCT[ami] PHON=A POS=N"};
  // Two kinds of marks have no effect but to disappear: a pair that contradicts itself, and a mark
  // that points beyond the first or last word.
  const std::tuple<const char*, const char*, const char*, Lines> cases[] = {
      {"l ami", "l{RPC}", "A", proclitic},    {"l ami", "l", "{LPC}A", proclitic},
      {"l ami", "l{REC}", "A", enclitic},     {"l ami", "l", "{LEC}A", enclitic},
      {"l_ami", "l{RPCC}", "A", proclitic},   {"l_ami", "l", "{LECC}A", enclitic},
      {"l ami", "l{RECC}", "{LPCC}A", apart}, {"l ami", "{LPC}l", "A{REC}", apart},
      {"lami", "l{REC}", "A", enclitic}};
  for (const auto& [text, left, right, expected] : cases) {
    EXPECT_EQ(Edit({.text = text,
                    .words = {{"l", {{LD_W_PHON, left}, {LD_W_POS, "D"}}},
                              {"ami", {{LD_W_PHON, right}, {LD_W_POS, "N"}}}}},
                   {LD_W_PHON, LD_W_POS}),
              expected)
        << left << " " << right;
  }
  // The word joined from "a" and "b" still obeys the mark of "b", so three words become one.
  EXPECT_THAT(
      Edit({.words = {Said("a", "1{RPC}"), Said("b", "2{REC}"), Said("c", "3"), Said("d", "4")}}),
      ElementsAre("DCT[abc] PHON=123", "DCT[d] PHON=4"));
}

TEST_F(WordEditorTest, WordsOfAPromptOnlyLoseTheirTags) {
  // The words outside carry marks that would pull them into the prompt; these are not followed
  // either, since a prompt's words must stay as they are.
  EXPECT_THAT(Edit({.words = {Said("x", "x{RPC}"), Prompt("ab cd"), Said("ab", "a{SEP1}b"),
                              Said("cd", "{DEL}c{DEL}"), Said("y", "{LEC}y")}}),
              ElementsAre("DCT[x] PHON=x", "USER_TN[ab cd]", "DCT[ab] PHON=ab", "DCT[cd] PHON=c",
                          "DCT[y] PHON=y"));
}

}  // namespace
}  // namespace kx::prosody
