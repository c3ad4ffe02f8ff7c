#include <gmock/gmock.h>

#include "tests/fe/mosynt/accent/accent_fixture.h"

namespace kx::mosynt {
namespace {

struct PatternPhrasing : testing::Test, AccentFixture {
  PatternPhrasing() { Symbols("S(*,V(1))"); }

  // Nouns and verbs can be accented; S has the one pattern.
  void Symbols(const std::string& pattern) {
    symbols = {};
    for (char letter = 'a'; letter <= 'z'; ++letter) symbols.Phone({letter});
    for (const char* name : {"S", "NP", "DET", "N", "V"}) symbols.Constituent(name);
    symbols.AddProperty("N", "MAXACC", 1);
    symbols.AddProperty("V", "MAXACC", 1);
    symbols.AddProperty("S", "ACCPAT", pattern);
    LoadSymbols();
  }
};

constexpr const char* kTree = "S()[NP()[DET()<0,1>,N()<1,2>],V()<2,3>]";

// The pattern of S keeps the verb's accent and weakens the noun's; the article cannot be
// accented. The boundaries before the noun (index 4) and the verb (index 3) melt away, the first
// since the article has no accent, the second since the phrase has room for two accents.
TEST_F(PatternPhrasing, PhrasesAHandWorkedSentence) {
  const Result expected{{0, 2, 1}, {0, -1, -1, 0}, {"T", "", "", ""}};
  EXPECT_EQ(Phrase({{"ta"}, {"kat"}, {"sat", '.'}}, kTree), expected);

  Result question = expected;
  question.types[0] = "Y";
  EXPECT_EQ(Phrase({{"ta"}, {"kat"}, {"sat", '?'}}, kTree), question);
  EXPECT_EQ(TakeLines(), std::vector<std::string>{});
}

// The article's only child is its leaf, which has no children, so that a wildcard without elements
// matches it; the pattern then weakens the noun as the first one does.
TEST_F(PatternPhrasing, AWildcardWithoutElementsMatchesALeaf) {
  Symbols("S(NP(DET(%),*),V(1))");
  EXPECT_EQ(Phrase({{"ta"}, {"kat"}, {"sat", '.'}}, kTree),
            (Result{{0, 2, 1}, {0, -1, -1, 0}, {"T", "", "", ""}}));
}

// A question word makes a wh-question; an alternative-question word later in the sentence makes
// an alternative question and a boundary of its own.
TEST_F(PatternPhrasing, TellsQuestionsApart) {
  const std::vector<Word> words{{"ta"}, {"kat"}, {"sat", '?'}};
  symbols.AddProperty("DET", "QUESTTYPE", 2);
  LoadSymbols();
  EXPECT_EQ(Phrase(words, kTree), (Result{{0, 2, 1}, {0, -1, -1, 0}, {"W", "", "", ""}}));
  Symbols("S(*,V(1))");
  symbols.AddProperty("V", "QUESTTYPE", 3);
  LoadSymbols();
  EXPECT_EQ(Phrase(words, kTree), (Result{{0, 1, 1}, {0, -1, 2, 0}, {"AI", "", "AF", ""}}));
}

// Words of five syllables leave room for fewer accents, so that the boundary before the verb stays
// unless the phrasing parameter is larger. The verb is then the nucleus of a phrase of its own.
TEST_F(PatternPhrasing, MeltsBoundariesByThePhrasingParameter) {
  const std::vector<Word> words{{"ta"}, {"ka.ta.ka.ta.ka"}, {"sa.ta.sa.ta.sa", '.'}};
  const Result kept{{0, 1, 1}, {0, -1, 2, 0}, {"P", "", "T", ""}};
  const Result melted{{0, 2, 1}, {0, -1, -1, 0}, {"T", "", "", ""}};
  EXPECT_EQ(Phrase(words, kTree), kept);
  language.Setting("mosynt_phrpar", "3");
  EXPECT_EQ(Phrase(words, kTree), melted);
}

TEST_F(PatternPhrasing, TracesItsSteps) {
  trace_level = kTraceSteps;
  Phrase({{"ta"}, {"kat"}, {"sat", '.'}}, kTree);
  const std::vector<std::string> lines = TakeLines();
  const auto marked = std::ranges::find(lines, "[ACPH] === node marked");
  ASSERT_NE(marked, lines.end());
  EXPECT_EQ(marked[-1], "[ACPH] trying to match [1]  / 1 ");
  for (const char* line :
       {"[ACPH] initial phrasing:  #{0} <0,1> [100] ta #{4} <1,2> [2] kat #{3} <2,3> [1] sat "
        "#{0} <3,3>",
        "[ACPH] after rhythmic melting, index 3 #{0} <0,1> [100] ta $ <1,2> [2] kat $ <2,3> [1] "
        "sat #{0} <3,3>"}) {
    EXPECT_NE(std::ranges::find(lines, line), lines.end()) << line;
  }
}

// NP is followed by a verb, so its pattern matches only when the property says to match it alone.
TEST_F(PatternPhrasing, MatchesANodeWithoutItsSiblingsOnlyWhenTold) {
  symbols.AddProperty("NP", "ACCPAT", "NP(N(1),*)");
  trace_level = kTraceResults;
  for (const auto& [alone, levels] :
       {std::pair(false, "( ( [1]ka  )( [1]ka  ) )"), {true, "( ( [1]ka  )( [2]ka  ) )"}}) {
    if (alone) symbols.AddProperty("%", "USECORRACCENTUATION", 1);
    LoadSymbols();
    Phrase({{"ka"}, {"ka"}, {"sa", '.'}}, "S()[NP()[N()<0,1>,N()<1,2>],V()<2,3>]");
    const std::vector<std::string> lines = TakeLines();
    const std::string line = std::string("[ACPH] after accentuation of NP ") + levels;
    EXPECT_NE(std::ranges::find(lines, line), lines.end()) << alone;
  }
}

TEST_F(PatternPhrasing, AccentsTheOnlyWordOfASentence) {
  EXPECT_EQ(Phrase({{"ta", '?'}}, "DET()<0,1>"), (Result{{1}, {0, 0}, {"Y", ""}}));
  EXPECT_EQ(last_prominence, 2);
  EXPECT_EQ(Phrase({{"kat"}}, "N()<0,1>"), (Result{{1}, {0, 2}, {"T", ""}}));
}

// Stars before an element that never matches try every way of sharing the words out among them:
// more than such data may cost, which refuses it.
TEST_F(PatternPhrasing, APatternThatTriesTooManyWaysIsRefused) {
  Symbols("S(*,*,*,*,*,*,*,*,DET(1))");
  const auto sentence = LongSentence(30);
  MosyntAccPhrState state;
  test::TestDictionaries dictionaries(install, language);
  ASSERT_OK(tts_kx_mosynt_StartAccentPhrasing(env, dictionaries.view(), symtab, nullptr, &state));
  for (i32 w = 0; w < 30; ++w)
    ASSERT_OK(tts_kx_mosynt_InsertAccPhrTermWord(env, state, w, w + 1, u16(w), "ka"));
  EXPECT_EQ(tts_kx_mosynt_DoAccentPhrasing(env, state, sentence.second), ErrorCode(0x8d602000));
  tts_kx_mosynt_FinishAccentPhrasing(&state);
  EXPECT_THAT(TakeLines(), testing::Contains("*** too many ways of matching an accent pattern"));

  // Three stars share the words out in few enough ways.
  Symbols("S(*,*,*,DET(1))");
  EXPECT_EQ(Phrase(sentence.first, sentence.second).accents.size(), 30u);
}

TEST_F(PatternPhrasing, TwoHundredWordsFinishAtOnce) {
  const auto sentence = LongSentence(200);
  Result result;
  EXPECT_LT(Time([&] { result = Phrase(sentence.first, sentence.second); }), 1000);
  EXPECT_EQ(result.accents.size(), 200u);
  EXPECT_EQ(result.accents.back(), 1);
}

}  // namespace
}  // namespace kx::mosynt
