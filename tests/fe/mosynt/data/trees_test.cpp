/*
 * Checks syntax trees on their way from text to tree and back, their copying, tracing and
 * conversion to word data, the two spellings of constituents, and the unification of features. The
 * fixture loads its symbols once and keeps one tree and one text buffer, which the helpers fill
 * and the tests go on to use. Random cases come from a generator with a fixed seed, and
 * unification is compared with a plain substitution that serves as the model.
 */
#include <random>

#include "fe/mosynt/data/constituents.h"
#include "fe/mosynt/data/sent_term_data.h"
#include "fe/mosynt/data/syntax_tree.h"
#include "fe/mosynt/data/unification.h"
#include "tests/support/mosynt/test_analyser.h"

namespace kx::mosynt {
namespace {

using Lines = std::vector<std::string>;

struct Trees : testing::Test, test::TestAnalyser {
  Trees() {
    for (const char* name : {"S", "V", "N:SG:", "N:SG:NOM:"}) symbols.Constituent(name);
    LoadSymbols();
  }

  // The parsed tree stays in the member, where later steps of a test edit, copy or convert it.
  std::string Reread(std::string_view text) {
    EXPECT_OK(tts_kx_mosynt_StringToSyntTree(env, symtab, text, tree));
    tts_kx_mosynt_SyntTreeToString(symtab, tree.span(), out);
    return std::string(out.view());
  }

  // Only terminals carry a span in the text. Each takes two positions from where the last one
  // ended, so from 3 the leaves are <3,5>, <5,7> and so on, and position finally holds the end of
  // the whole tree.
  std::string RandomTree(int depth, int& position) {
    std::string text = std::array{"S()", "N(SG,?49)", "V(NOM)"}[random() % 3];
    if (depth == 0 || random() % 4 == 0) {
      text += "<" + std::to_string(position) + ",";
      return text + std::to_string(position += 2) + ">";
    }
    text += "[" + RandomTree(depth - 1, position);
    while (random() % 2) text += "," + RandomTree(depth - 1, position);
    return text + "]";
  }

  // Two atoms and three variables.
  FeatList RandomFeatures(size_t count) {
    FeatList feats;
    while (feats.size() < count) feats.Add(Feature(int(random() % 5) - 2));
    return feats;
  }

  std::mt19937 random{3};
  SyntTree tree{env.heap()};
  TextArray<20000> out;
};

TEST_F(Trees, ComeBackFromTheirText) {
  for (int round = 0; round < 100; ++round) {
    int end = 3;
    const std::string text = RandomTree(4, end);
    ASSERT_EQ(Reread(text), text);
    // The root has no span of its own in the text unless it is a terminal, so the reader must
    // derive it from the leaves.
    ASSERT_EQ(std::pair(tree[0].start, tree[0].end), std::pair(3, end));
  }
  EXPECT_EQ(TakeLines(), Lines{});
}

TEST_F(Trees, ReportFaultsInTheirText) {
  // Reading goes on after most faults: a bad feature becomes ?0, an unknown constituent gets an
  // empty name, and a tenth feature is dropped. Variable 49 is accepted in the random trees, 50 is
  // not. The reported position 13 is the index of the X behind the closed tree.
  const std::array<const char*, 3> cases[] = {
      {" n ( sg , ?3 ) <0,1>", "N(SG,?3)<0,1>", ""},
      {"", "", ""},
      {"N(?50)<0,1>", "N(?0)<0,1>", "*** error: illegal variable number '50'"},
      {"N(PL)<0,1>", "N(?0)<0,1>", "*** error: unknown feature value 'PL'"},
      {"X<0,1>", "()<0,1>", "*** error: unknown constituent symbol 'X'"},
      {"N(?1,?2,?3,?4,?5,?6,?7,?8,?9,SG)<0,1>", "N(?1,?2,?3,?4,?5,?6,?7,?8,?9)<0,1>",
       "*** error: too many features in 'N(?1,?2,?3,?4,?5,?6,?7,?8,?9,SG)<0,1>'"},
      {"S()[N()<0,3>]X", "S()[N()<0,3>]",
       "### syntax tree not fully parsed; last position is 13: S()[N()<0,3>]X"}};
  for (const auto& [text, expected, message] : cases) {
    EXPECT_EQ(Reread(text), expected);
    EXPECT_EQ(TakeLines(), *message != '\0' ? Lines{message} : Lines{});
  }
  std::string deep;
  // Nesting this deep must end in an error code; recursion without a bound could use up the stack.
  for (int i = 0; i < 10000; ++i) deep += "S[";
  EXPECT_TRUE(tts_kx_mosynt_StringToSyntTree(env, symtab, deep, tree).failed());
}

TEST_F(Trees, CopyAndTraceTheirTerminals) {
  Reread("S()[N(SG)<0,1>]");
  Owned<TermInfo>& info = tree[0].children[0].info;
  ASSERT_OK(info.Create(env.heap()));
  // Both ends are inclusive: 2 to 4 in "a cat sat" is "cat".
  info->source = {"a cat sat", 2, 4};
  info->word = {"kat", 0, 2};
  SyntTree copy(env.heap());
  install.heap.FailEachAllocation(
      [&] { return tts_kx_mosyntdata_CopySyntTree(tree.span(), copy); });
  // The original goes before the copy is written, so the copy must own its nodes and their info.
  tts_kx_mosyntdata_DisposeSyntTree(tree);
  tts_kx_mosyntdata_WriteTree(env, symtab, TraceTag::kSentenceAnalysis, copy.span());
  EXPECT_EQ(TakeLines(), (Lines{"[SANA] S ()  0", "", "[SANA]   N (SG)  0  @@", "",
                                "[SANA]     \"cat\"  [kat] ", ""}));
}

// Each terminal becomes a word from its span's start to its end, with the phones and the id of
// what it stands for.
TEST_F(Trees, GiveTheirTerminalsAsWords) {
  // V and the last N both start at 1. The first one inserted keeps the place, so the word there
  // ends at 3 and position 2 gets no boundary.
  Reread("S()[N(SG)<0,1>,S()[V()<1,3>,N()<1,2>]]");
  SyntNode& first = tree[0].children[0];
  ASSERT_OK(first.info.Create(env.heap()));
  first.info->word = {"xab", 1, 2};
  first.info->word_id = 7;
  SentTermData data(env);
  ASSERT_OK(data.SyntTreeToSentTermData(symtab, tree[0]));
  EXPECT_EQ(TakeLines(), Lines{"***** error in word term insertion; position 1 already occupied"});
  ASSERT_NE(data.SentTermWordData(0), nullptr);
  EXPECT_EQ(data.SentTermWordData(0)->value, 7u);
  EXPECT_EQ(data.SentTermWordData(0)->end, 1);
  EXPECT_EQ(Text(data.GetSentTermWordPhonList(0)), "ab");
  ASSERT_NE(data.SentTermWordData(1), nullptr);
  EXPECT_EQ(data.SentTermWordData(1)->value, 0u);
  EXPECT_EQ(data.SentTermWordData(1)->end, 3);
  EXPECT_TRUE(data.GetSentTermWordPhonList(1).empty());
  for (const i32 position : {0, 1, 3}) EXPECT_NE(data.SentTermBoundData(position), nullptr);
  EXPECT_EQ(data.SentTermBoundData(2), nullptr);
}

TEST_F(Trees, CompressedConstituentsExpandAndContract) {
  for (const auto& [compressed, expanded] : {std::pair("N:SG:NOM:", "N(SG,NOM)"), {"N", "N()"}}) {
    const SymbolId id = symbols.Constituent(compressed);
    out.Clear();
    tts_kx_mosyntkbsymtab_AppConsFeatToString(
        symtab, tts_kx_mosyntkbsymtab_DecompressCons(env, symtab, id), out);
    EXPECT_EQ(out.view(), expanded);
    tts_kx_mosyntkbsymtab_ConsFeatToComprConsFeatStr(out);
    EXPECT_EQ(out.view(), compressed);
    tts_kx_mosyntkbsymtab_ComprConsFeatToConsFeatStr(out);
    EXPECT_EQ(out.view(), expanded);
  }
  size_t at = 0;
  // The position moves on from call to call. A number is taken as the id itself, while N(SG) is
  // looked up under its compressed name.
  for (const int expected : {12, symbols.Constituent("N:SG:"), 0}) {
    EXPECT_EQ(tts_kx_mosyntdata_GetNextLexItem(symtab, {}, "12\\N(SG)\\0\\7", at).cons,
              SymbolId(expected));
  }
}

// The naive unifier substitutes in all terms at once.
TEST_F(Trees, UnificationAgreesWithSubstitution) {
  BindingDesc bindings;
  for (int round = 0; round < 3000; ++round) {
    const FeatList lists[] = {RandomFeatures(3), RandomFeatures(2), RandomFeatures(3),
                              RandomFeatures(2), RandomFeatures(3)};
    // Lists 0, 1 and 4 share their variables. Those of list 2 become 100 to 102 and those of list
    // 3 200 to 202, so that equal numbers there stay different variables.
    const int scopes[] = {0, 0, 100, 200, 0};
    std::vector<int> terms;
    for (int i = 0; i < 5; ++i) {
      for (const Feature feature : lists[i])
        terms.push_back(feature + (feature < 0 ? 0 : scopes[i]));
    }
    bool expected = true;
    // Terms 0 to 4 are matched with 5 to 9; terms 10 to 12 are the list to be returned. Atoms are
    // negative, so the lower term is the atom if there is one, and two different atoms clash.
    for (size_t i = 0; i < 5; ++i) {
      const int low = std::min(terms[i], terms[i + 5]), high = std::max(terms[i], terms[i + 5]);
      if (high < 0 && low != high) expected = false;
      std::ranges::replace(terms, high, low);
    }
    FeatList result;
    ASSERT_EQ(
        bindings.Unif2({env, symtab}, {lists[0], lists[2]}, {lists[1], lists[3]}, lists[4], result),
        expected);
    for (size_t i = 0; expected && i < 3; ++i) {
      // Variables may be numbered differently, so only the atoms and the pattern of equal places
      // are compared: (5,-1,5) agrees with (0,-1,0).
      ASSERT_EQ(std::min<int>(result[i], 0), std::min(terms[10 + i], 0));
      for (size_t j = 0; j < i; ++j)
        ASSERT_EQ(result[i] == result[j], terms[10 + i] == terms[10 + j]);
    }
  }
  EXPECT_FALSE(tts_kx_mosyntknowl_CheckUnifiable({}, {1}));
  FeatList result;
  bindings.Unif({env, symtab, kTraceDetails}, {{1}, {-1}}, {1, 2}, result);
  EXPECT_EQ(TakeLines(),
            (Lines{"      unifying sc1A(?1)/sc1B(SG)", "      returning (?1,?2) as (SG,?2)"}));
}

}  // namespace
}  // namespace kx::mosynt
