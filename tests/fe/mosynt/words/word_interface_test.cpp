#include "fe/mosynt/words/word_interface.h"
#include "datakit/mosynt/transducer_writer.h"
#include "fe/mosynt/settings/mosynt_settings.h"
#include "tests/support/dictionary/test_dictionaries.h"
#include "tests/support/mosynt/test_analyser.h"

namespace kx::mosynt {
namespace {

using datakit::LexiconEntry;
using Lines = std::vector<std::string>;

constexpr int kFinal = 99;

struct Reading {
  std::string cons_feat;
  std::string phones;
  i32 cost;
  bool operator==(const Reading&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Reading& reading) {
  return out << reading.cons_feat << " " << reading.phones << " " << reading.cost;
}

// Three readings of "ab" with the costs 5, 3 and 3; rules that turn "a" into "b", and a mapping to
// Q&Z+ that turns "b" into "c".
struct WordInterface : testing::Test, test::TestAnalyser {
  WordInterface() {
    noun = symbols.Constituent("N:SG:");
    verb = symbols.Constituent("V");
    adjective = symbols.Constituent("A");
    const int stem = symbols.Constituent("STEM");
    const int long_stem = symbols.Constituent("LONG");
    const int zelm = symbols.Constituent("ZELM");
    entries = {{"ab", zelm, "[ZELM]ab", 3},
               {"ab", stem, "ab", 3},
               {"ab", long_stem, "ab", 5},
               {"long", long_stem, std::string(800, 'a'), 1}};
    grammar = {.start = 0,
               .final = kFinal,
               .transitions = {{0, adjective, zelm, 0},
                               {0, verb, stem, 0},
                               {0, noun, long_stem, 0},
                               {0, verb, long_stem, 0},
                               {noun, noun, long_stem, 0},
                               {verb, verb, long_stem, 0}},
               .epsilons = {{noun, kFinal, 0}, {verb, kFinal, 0}, {adjective, kFinal, 0}}};
    two_level.pairs.push_back({symbols.Grapheme("#"), symbols.Grapheme("#")});
    for (char ch = 'a'; ch <= 'z'; ++ch) {
      two_level.pairs.push_back({symbols.Grapheme({ch}), symbols.Grapheme({ch})});
    }
    two_level.next = {std::vector<int>(two_level.pairs.size(), 1)};
    rules = Rewriting("a", "b");
    qzplus = Rewriting("b", "c");
  }

  // Each phone to itself, but `from`, which becomes `to`.
  datakit::Transducer Rewriting(const std::string& from, const std::string& to) {
    datakit::Transducer fst;
    for (const char* name : {"&", "#", "{VOC}", "{*}"}) {
      fst.pairs.push_back({symbols.Phone(name), symbols.Phone(name)});
    }
    fst.pairs.push_back({symbols.Phone(from), symbols.Phone(to)});
    fst.next = {std::vector<int>(fst.pairs.size(), 1)};
    return fst;
  }

  void Install(std::vector<datakit::Transducer> phonology) {
    Add(datakit::WriteLexicon(datakit::LexiconKind::kMorphemes, entries));
    Add(datakit::WriteWordGrammar(grammar));
    Add(datakit::WriteTransducers({{0, {two_level}}, {1, phonology}}));
    LoadSymbols();
    ASSERT_OK(lexicon.InitLex(rsrc(), LexKind::kMorphemes));
    ASSERT_OK(word_grammar.LoadData(rsrc()));
    ASSERT_OK(fsts.LoadData(rsrc()));
    ASSERT_OK(state.StartWordAnalysis(symtab, nullptr, &lexicon, nullptr, word_grammar, fsts));
  }

  std::vector<Reading> Readings(std::string_view word, bool skip = false, bool wrap = false) {
    bool found = false;
    lowest = -1;
    EXPECT_OK(state.WordAnalysis(env, word, {}, found, lowest));
    if (skip) state.SkipToFirstOptimalReading();
    std::vector<Reading> readings;
    for (;;) {
      TextArray<100> cons_feat;
      TextArray<5000> phones;
      i32 cost = -1;
      EXPECT_OK(state.GetReading(env, wrap, found, cons_feat, phones, cost));
      if (!found) {
        EXPECT_EQ(std::tuple(cons_feat.view(), phones.view(), cost), std::tuple("", "", 0));
        return readings;
      }
      readings.push_back({std::string(cons_feat), std::string(phones), cost});
    }
  }

  int noun, verb, adjective;
  std::vector<LexiconEntry> entries;
  datakit::WordGrammar grammar;
  datakit::Transducer two_level, rules, qzplus;
  KbLex lexicon;
  KbWGram word_grammar;
  KbFst fsts;
  MosyntWordAnaState state{env.heap()};
  i32 lowest = -1;
};

TEST_F(WordInterface, GivesEachReadingWithItsPhonesAfterTheRules) {
  Install({rules, qzplus});
  const std::vector<Reading> all{{"N(SG)", "bb", 5}, {"V()", "bb", 3}, {"A()", "bb", 3}};
  EXPECT_EQ(Readings("aB"), all);
  EXPECT_EQ(lowest, 3);
  EXPECT_EQ(Readings("ab", true), std::vector(all.begin() + 1, all.end()));
  EXPECT_EQ(Readings("ab", false, true)[0].phones, "\u25c4bb\u25c4");
  bool found = false;
  ASSERT_OK(state.WordAnalysis(env, "ab", {}, found, lowest));
  TextArray<100> cons_feat;
  TextArray<8> cut;
  i32 cost = 0;
  ASSERT_OK(state.GetReading(env, true, found, cons_feat, cut, cost));
  EXPECT_EQ(cut.view(), "\u25c4b\u25c4");
  EXPECT_EQ(Readings("ba"), std::vector<Reading>{});
  EXPECT_EQ(lowest, 0);
  state.FinishWordAnalysis();
  EXPECT_EQ(Readings("ab", true).size(), 2u);
  EXPECT_EQ(TakeLines(), Lines{});
}

TEST_F(WordInterface, AWordEndsAtANul) {
  Install({rules, qzplus});
  EXPECT_EQ(Readings(std::string_view("ab\0ab", 5)), Readings("ab"));
  EXPECT_EQ(Readings(std::string_view("\0ab", 3)), std::vector<Reading>{});
}

TEST_F(WordInterface, CachesWholePhoneStrings) {
  Install({rules, qzplus});
  bool found = false;
  ASSERT_OK(state.WordAnalysis(env, "longlong", {}, found, lowest));
  TextArray<5000> phones;
  TextArray<10> cut;
  TextArray<100> cons_feat;
  i32 cost = 0;
  for (BoundedText* out : {static_cast<BoundedText*>(&phones), static_cast<BoundedText*>(&cut)}) {
    ASSERT_OK(state.GetReading(env, false, found, cons_feat, *out, cost));
  }
  EXPECT_EQ(phones.view(), std::string(1600, 'b'));
  EXPECT_EQ(cut.view(), std::string(9, 'b'));
  ASSERT_OK(state.WordAnalysis(env, "longlong", {}, found, lowest));
  for (int i = 0; i < 2; ++i) {
    ASSERT_OK(state.GetReading(env, false, found, cons_feat, phones, cost));
    EXPECT_EQ(phones.view(), std::string(1600, 'b'));
  }
}

TEST_F(WordInterface, PutsTheAddedPhonesOfConstituentsAroundTheirMorphemes) {
  symbols.AddProperty("N(SG)", "BEGADDPHON", symbols.Phone("x"));
  symbols.AddProperty("N", "ENDADDPHON", symbols.Phone("y"));
  symbols.AddProperty("N", "ENDADDPHON", symbols.Phone("z"));
  symbols.AddProperty("LONG", "BEGADDPHON", symbols.Phone("q"));
  Install({rules, qzplus});
  EXPECT_EQ(Readings("ab")[0], (Reading{"N(SG)", "xqbbyz", 5}));
  // Without rules the lexical phones stay as they are.
  Install({qzplus});
  EXPECT_EQ(Readings("ab")[0], (Reading{"N(SG)", "xqabyz", 5}));
}

TEST_F(WordInterface, MapsPhoneStringsToQZPlus) {
  Install({rules, qzplus});
  TextArray<100> out;
  ASSERT_OK(tts_kx_mosynt_QZPlusMapping(env, symtab, fsts, "[ZELM]xb", out));
  EXPECT_EQ(out.view(), "xb");
  ASSERT_OK(tts_kx_mosynt_QZPlusMapping(env, symtab, fsts, "abba", out));
  EXPECT_EQ(out.view(), "acca");
  Install({qzplus});
  ASSERT_OK(tts_kx_mosynt_QZPlusMapping(env, symtab, fsts, "abba", out));
  EXPECT_EQ(out.view(), "abba");

  KbFst none;
  EXPECT_EQ(tts_kx_mosynt_QZPlusMapping(env, symtab, none, "abba", out), 0x8d602007);
  EXPECT_EQ(state.StartWordAnalysis(symtab, nullptr, &lexicon, nullptr, word_grammar, none),
            0x8d602007);
}

TEST_F(WordInterface, SpellsNumberedConstituents) {
  Install({rules, qzplus});
  TextArray<100> out;
  tts_kx_mosynt_NumPOSListToPOSList(symtab, std::to_string(noun) + "\\" + std::to_string(verb),
                                    out);
  EXPECT_EQ(out.view(), "N(SG)\\V()");
  TextArray<8> cut;
  tts_kx_mosynt_NumPOSListToPOSList(symtab, std::to_string(noun) + "\\" + std::to_string(verb),
                                    cut);
  EXPECT_EQ(cut.view(), "N(SG)\\V");
}

TEST_F(WordInterface, MovesPhonesOfInnerConstituentsToTheirWords) {
  const int phrase = symbols.Constituent("NP");
  symbols.AddProperty("NP", "BEGADDPHON", symbols.Phone("x"));
  symbols.AddProperty("NP", "ENDADDPHON", symbols.Phone("y"));
  Install({rules, qzplus});
  bool found = false;
  ASSERT_OK(state.WordAnalysis(env, "ab", {}, found, lowest));
  SyntTree tree(env.heap());
  ASSERT_OK(tree.Emplace(env.heap(), ConsFeat{u32(phrase), {}}));
  for (i32 position : {0, 1}) {
    ASSERT_OK(tree[0].children.Emplace(env.heap(), ConsFeat{u32(noun), {}}));
    SyntNode& word = tree[0].children.back();
    word.terminal = true;
    word.start = position;
    word.end = position + 1;
    if (position == 1) continue;  // a word without a reading
    ASSERT_OK(word.info.Create(env.heap()));
    word.info->reading.emplace(env.heap());
    ASSERT_OK(word.info->reading->CopyFrom(state.items()[0].readings[1]));
  }
  SentTermData data(env);
  ASSERT_OK(data.InsertSentTermWord(0, 1, 7, Lexical("q")));
  ASSERT_OK(data.InsertSentTermWord(1, 2, 8, Lexical("r")));
  FstSeq phonology;
  ASSERT_OK(fsts.getFSTSeq(1, phonology));
  SyntTree treated(env.heap());
  ASSERT_OK(tts_kx_mosyntwordpho_TreatTree(env, kTraceOff, symtab, phonology, data, tree.span(),
                                           treated));
  ASSERT_EQ(treated.size(), 1u);
  EXPECT_EQ(treated[0].children.size(), 1u);
  EXPECT_EQ(Text(data.GetSentTermWordPhonList(0)), "xbby");
  EXPECT_EQ(Text(data.GetSentTermWordPhonList(1)), "r");
}

TEST_F(WordInterface, TracesWordPhonologyAtItsLevels) {
  Install({rules, qzplus});
  bool found = false;
  ASSERT_OK(state.WordAnalysis(env, "ab", {}, found, lowest));
  const MosyntReading* zelm = nullptr;
  for (const MosyntReading& reading : state.items()[0].readings) {
    if (reading.cons == SymbolId(adjective)) zelm = &reading;
  }
  ASSERT_NE(zelm, nullptr);
  TakeLines();
  TextArray<100> phones;
  tts_kx_mosyntwordpho_ReadingToPhonString(env, kTraceResults, symtab, zelm, phones);
  tts_kx_mosyntwordpho_ReadingToPhonString(env, kTraceSteps, symtab, zelm, phones);
  EXPECT_EQ(phones.view(), "ab");
  FstSeq phonology;
  ASSERT_OK(fsts.getFSTSeq(1, phonology));
  phones.Copy("abba");
  ASSERT_OK(tts_kx_mosyntwordpho_QZPlusMapping(env, kTraceOff, symtab, phonology, phones));
  ASSERT_OK(tts_kx_mosyntwordpho_QZPlusMapping(env, kTraceResults, symtab, phonology, phones));
  EXPECT_EQ(phones.view(), "acca");
  EXPECT_EQ(TakeLines(),
            (Lines{"[WPHO] getting internal phon list for word cons A: ab",
                   "[WPHO] qzplus mapping input: acca", "[WPHO] qzplus mapping output: acca"}));
}

TEST(MosyntSettings, TranslateCodesToTags) {
  test::TestInstall install;
  datakit::DictionaryWriter language;
  language.Setting("backtrans2_b", "NOUN").Setting("backtrans2_c", "VERB");
  language.Setting("backtrans2_d", std::string(20, 'D'));
  language.Setting("backtrans_NOUN", "n").Setting("backtrans_" + std::string(128, 'X'), "x");
  language.Setting("mosynt_usemosynt", "YES");
  const test::TestDictionaries dictionaries(install, language);
  bool used = false;
  ASSERT_OK(tts_kx_com_mosynt_UseMosynt(dictionaries.view(), used));
  EXPECT_TRUE(used);
  // A tag's code: the setting of its name, cut at "(" and at 128 characters, or its first
  // character.
  for (const auto& [tag, expected] : {std::pair<std::string, char>{"NOUN(SG)", 'n'},
                                      {"VERB", 'V'},
                                      {std::string(200, 'X'), 'x'}}) {
    char code = 0;
    ASSERT_OK(tts_kx_com_mosynt_GetBacktransPOS(dictionaries.view(), tag, code));
    EXPECT_EQ(code, expected) << tag;
  }
  std::array<char, 20> out;
  ASSERT_OK(tts_kx_com_mosynt_GetBacktrans2POS(dictionaries.view(), "a\\b", out));
  EXPECT_STREQ(out.data(), "NOUN");
  ASSERT_OK(tts_kx_com_mosynt_GetBacktrans2POS(dictionaries.view(), "bdc", out));
  EXPECT_STREQ(out.data(), "NOUN\\VERB");
  std::string_view value;
  ASSERT_OK(tts_kx_com_mosynt_GetCfgParamVal(dictionaries.view(), "mosynt_phrpar", "1", value));
  EXPECT_EQ(value, "1");
}

}  // namespace
}  // namespace kx::mosynt
