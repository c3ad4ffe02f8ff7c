/*
 * Builds a tiny grammar, feeds words to the sentence parser and compares the printed tree. The
 * fixture loads symbols and grammar for each test; its helper then starts an analysis, inserts the
 * words as adjoining terminals, parses and prints the tree. The analysis state and text buffer
 * belong to the fixture, so a test can still look up terminals after the parse, until it finishes
 * the analysis.
 */
#include "fe/mosynt/parser/sentence_analysis.h"

#include <limits>

#include "datakit/mosynt/grammar_writer.h"
#include "tests/support/dictionary/test_dictionaries.h"
#include "tests/support/mosynt/test_analyser.h"

namespace kx::mosynt {
namespace {

using Lines = std::vector<std::string>;

struct SentenceAnalysis : testing::Test, test::TestAnalyser {
  SentenceAnalysis() {
    // The order fixes the indices used in the rules below: 0 is S, 1 is N, 2 is V and 3 the dummy.
    for (const char* name : {"S", "N", "V", "MOSYNTDUMMYCONSFEAT"})
      cons.push_back(symbols.Constituent(name));
    LoadSymbols();
    // The rules are S -> V dummy, N -> dummy at a cost of 1, and S -> N.
    Add(datakit::WriteSentenceGrammar(
        {.start = cons[0],
         .rules = {{.mother = cons[0], .first = cons[2], .second = cons[3]},
                   {.mother = cons[1], .first = cons[3], .cost = 1},
                   {.mother = cons[0], .first = cons[1]}}}));
    EXPECT_OK(sgram.ReadFromRiff(rsrc()));
  }

  std::string Parse(const std::vector<std::pair<const char*, u16>>& words,
                    const std::string& limit = "") {
    datakit::DictionaryWriter language;
    if (!limit.empty()) language.Setting("mosynt_maxvertexedges", limit);
    test::TestDictionaries dictionaries(install, language);
    EXPECT_OK(tts_kx_mosynt_StartSentenceAnalysis(env, dictionaries.view(), symtab, sgram, &state));
    i32 position = 0;
    for (const auto& [readings, id] : words) {
      // Each word takes two positions and starts where the one before it ended: 0 to 2, then 2 to
      // 4.
      EXPECT_OK(tts_kx_mosynt_InsertTerminals(
          env, state, {position, position + 2, readings, 0, id, "ab cd", "ab"}));
      position += 2;
    }
    EXPECT_OK(tts_kx_mosynt_ParseSentence(state));
    tts_kx_mosynt_SyntTreeToString(&state, text);
    return std::string(text.view());
  }

  std::vector<int> cons;
  KbSGram sgram;
  MosyntSentAnaState state;
  TextArray<20000> text;
};

TEST_F(SentenceAnalysis, ParsesTheReadingsOfEachWord) {
  // No rule puts an N before another constituent, so of the two readings of word 7 only V gives an
  // S from 0 to 4.
  EXPECT_EQ(Parse({{"N()\\V()", 7}, {"", 8}}), "S()[V()<0,2>,MOSYNTDUMMYCONSFEAT()<2,4>]");
  bool found = false;
  tts_kx_mosynt_GetTerminalInfoById(&state, 7, found, text);
  EXPECT_TRUE(found);
  EXPECT_EQ(text.view(), "V()");
  // No word has id 9; the lookup must also clear text, which still holds the "V()" of the lookup
  // before.
  tts_kx_mosynt_GetTerminalInfoById(&state, 9, found, text);
  EXPECT_FALSE(found);
  EXPECT_EQ(text.view(), "");
  const TermInfo& info = *state.tree[0].children[0].info;
  EXPECT_EQ(info.word.view(), "ab");
  // The terminal spans 0 to 2, but the last position of the span is left out of its source text.
  EXPECT_EQ(info.source.view(), "a");
  tts_kx_mosynt_FinishSentenceAnalysis(&state);
  tts_kx_mosynt_SyntTreeToString(&state, text);
  EXPECT_EQ(text.view(), "");
  tts_kx_mosynt_FinishSentenceAnalysis(nullptr);
  EXPECT_EQ(TakeLines(), Lines{});
}

// What was built before memory ran out can still be parsed, and is freed.
TEST_F(SentenceAnalysis, SurvivesRefusedMemory) {
  test::TestDictionaries dictionaries(install, {});
  install.heap.FailEachAllocation([&] {
    MosyntSentAnaState analysis;
    ErrorCode result =
        tts_kx_mosynt_StartSentenceAnalysis(env, dictionaries.view(), symtab, sgram, &analysis);
    for (i32 start = 0; start < 4 && result.ok(); start += 2) {
      result = tts_kx_mosynt_InsertTerminals(
          env, analysis, {start, start + 2, "N()\\V()", 0, u16(start), "ab cd", "ab"});
    }
    // A failed start may leave no parse to run. After a failed insertion the parse still runs, and
    // the insertion's error stays the result.
    if (analysis.parse) result.KeepFirstFailure(tts_kx_mosynt_ParseSentence(analysis));
    tts_kx_mosynt_FinishSentenceAnalysis(&analysis);
    return result;
  });
}

TEST_F(SentenceAnalysis, LeavesOutReadingsOfUnknownConstituents) {
  // The unknown X costs the word only that reading: N remains and S -> N covers it.
  EXPECT_EQ(Parse({{"X()\\N()", 7}}), "S()[N()<0,2>]");
  EXPECT_EQ(TakeLines(), (Lines{"*** error: unknown constituent symbol 'X'",
                                "[SANA] error converting cons/feat \"X()\\N()\""}));
}

// The parser reports a word whose end lies before its start; no sum on the way overflows.
TEST_F(SentenceAnalysis, LeavesOutWordsThatEndBeforeTheyStart) {
  test::TestDictionaries dictionaries(install, {});
  ASSERT_OK(tts_kx_mosynt_StartSentenceAnalysis(env, dictionaries.view(), symtab, sgram, &state));
  // The call still succeeds; the bad span shows up only as a message.
  EXPECT_OK(tts_kx_mosynt_InsertTerminals(
      env, state, {0, std::numeric_limits<i32>::min(), "N()", 0, 7, "ab cd", "ab"}));
  EXPECT_EQ(TakeLines(), Lines{"impossible to insert terminal sentence edge from position 0 to "
                               "position -2147483648"});
  tts_kx_mosynt_FinishSentenceAnalysis(&state);
}

TEST_F(SentenceAnalysis, TakesTheEdgeLimitFromTheSettings) {
  EXPECT_EQ(Parse({{"", 7}}), "S()[N()[MOSYNTDUMMYCONSFEAT()<0,2>]]");
  // With a limit of 0 the N over the dummy is not built, so the dummy hangs directly under S,
  // though no rule says S -> dummy.
  EXPECT_EQ(Parse({{"", 7}}, "0"), "S()[MOSYNTDUMMYCONSFEAT()<0,2>]");
}

}  // namespace
}  // namespace kx::mosynt
