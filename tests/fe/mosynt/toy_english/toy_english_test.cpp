// A toy English, written with the data tools and served through the broker, taken from its words
// through parsing and accent phrasing to sentence phonology, and on through the phrasing stage.
#include <gmock/gmock.h>

#include "datakit/mosynt/accent_rules_writer.h"
#include "datakit/mosynt/grammar_writer.h"
#include "datakit/mosynt/transducer_writer.h"
#include "fe/mosynt/accent/accent_facade.h"
#include "fe/mosynt/parser/sentence_analysis.h"
#include "fe/mosynt/transducer/sent_phono.h"
#include "fe/mosynt/words/word_interface.h"
#include "tests/fe/prosody/phrasing/phrasing_fixture.h"
#include "tests/support/dictionary/test_dictionaries.h"
#include "tests/support/mosynt/test_analyser.h"

namespace kx::mosynt {
namespace {

namespace acc = datakit::accent;
using datakit::Transducer;
using testing::ElementsAre;

struct Reading {
  std::string cons_feat;
  std::string phones;
  i32 cost = 0;
  bool operator==(const Reading&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Reading& reading) {
  return out << reading.cons_feat << " " << reading.phones << " " << reading.cost;
}

// What the analyser made of one sentence.
struct Analysis {
  std::string tree;
  std::vector<std::string> words;  // the readings that the tree chose
  std::vector<std::string> phones;
  std::vector<u16> prominences;
  // The boundary before each word, as strength and type.
  std::vector<std::string> boundaries;
  std::string sentence_phones;
};

constexpr int kFinal = 99;
constexpr int kX = 0;  // variables of the sentence grammar
constexpr int kY = 1;

// The lexicon: articles, noun and verb stems, and two suffixes spelt "s", the plural of nouns
// and the third person singular of verbs. "record" and "permit" are nouns stressed on their first
// syllable and verbs stressed on their second; as nouns they are the cheaper reading.
//
// The word grammar: a noun stem is a singular noun, a verb stem a plural verb, and the suffixes
// make the other number. The two-level rules spell each letter as itself. Word phonology voices
// "s" behind a voiced sound.
//
// The sentence grammar: S -> NP(X) VP(X), NP(X) -> DET N(X), NP(X) -> N(X), VP(X) -> V(X) NP(Y),
// VP(X) -> V(X), and noun compounds N(X) -> N(Y) N(X) at a cost of 2.
//
// Accent phrasing: a rule puts a boundary behind each NP; articles are function words, and nouns
// come before verbs in the accent hierarchy.
//
// Sentence phonology leans an article on the next word: the word boundary behind "@" becomes a
// syllable boundary.
struct ToyEnglish : test::PhrasingTest {
  ToyEnglish() {
    datakit::SymbolTables& symbols = analyser.symbols;
    for (const std::string name : {"D", "@"}) symbols.Phone(name);
    for (const char* name : {"S", "NP", "VP", "DET", "N", "V", "DETM", "NSTEM", "VSTEM", "PLS",
                             "SGS", "N:SG:", "N:PL:", "V:SG:", "V:PL:"}) {
      cons[name] = symbols.Constituent(name);
    }
    for (const char* name : {"DEFAULT", "RS1", "NEUTRAL"}) atoms[name] = symbols.Atom(name);

    std::vector<datakit::LexiconEntry> morphemes{{"the", cons["DETM"], "D@"},
                                                 {"a", cons["DETM"], "@"},
                                                 {"s", cons["PLS"], "s"},
                                                 {"s", cons["SGS"], "s"},
                                                 {"record", cons["NSTEM"], "'re.kord"},
                                                 {"record", cons["VSTEM"], "ri.'kord", 2},
                                                 {"permit", cons["NSTEM"], "'p@r.mit"},
                                                 {"permit", cons["VSTEM"], "p@r.'mit", 2}};
    for (const auto& [key, phones] :
         std::initializer_list<std::pair<const char*, const char*>>{{"girl", "'girl"},
                                                                    {"boy", "'boi"},
                                                                    {"song", "'song"},
                                                                    {"dog", "'dog"},
                                                                    {"cat", "'kat"},
                                                                    {"band", "'band"},
                                                                    {"fan", "'fan"},
                                                                    {"tune", "'tjun"},
                                                                    {"play", "'plei"},
                                                                    {"film", "'film"},
                                                                    {"book", "'buk"}}) {
      morphemes.push_back({key, cons["NSTEM"], phones});
    }
    for (const auto& [key, phones] :
         std::initializer_list<std::pair<const char*, const char*>>{{"play", "'plei"},
                                                                    {"like", "'laik"},
                                                                    {"hear", "'hir"},
                                                                    {"love", "'lav"},
                                                                    {"want", "'want"},
                                                                    {"need", "'nid"},
                                                                    {"keep", "'kip"},
                                                                    {"sell", "'sel"},
                                                                    {"hit", "'hit"},
                                                                    {"film", "'film"}}) {
      morphemes.push_back({key, cons["VSTEM"], phones});
    }
    Install(datakit::WriteLexicon(datakit::LexiconKind::kMorphemes, morphemes));

    const int noun_sg = cons["N:SG:"], noun_pl = cons["N:PL:"];
    const int verb_sg = cons["V:SG:"], verb_pl = cons["V:PL:"];
    Install(datakit::WriteWordGrammar({.start = 0,
                                       .final = kFinal,
                                       .transitions = {{0, cons["DET"], cons["DETM"], 0},
                                                       {0, noun_sg, cons["NSTEM"], 0},
                                                       {noun_sg, noun_pl, cons["PLS"], 0},
                                                       {0, verb_pl, cons["VSTEM"], 0},
                                                       {verb_pl, verb_sg, cons["SGS"], 0}},
                                       .epsilons = {{cons["DET"], kFinal, 0},
                                                    {noun_sg, kFinal, 0},
                                                    {noun_pl, kFinal, 0},
                                                    {verb_sg, kFinal, 0},
                                                    {verb_pl, kFinal, 0}}}));

    Install(datakit::WriteTransducers({{0, {Spelling()}},
                                       {1, {Voicing(), Identity({})}},
                                       {2, {Cliticising()}},
                                       {3, {}},
                                       {4, {}}}));

    Install(datakit::WriteSentenceGrammar(
        {.start = cons["S"],
         .rules = {{cons["S"], cons["NP"], cons["VP"], {}, {kX}, {kX}},
                   {cons["NP"], cons["DET"], cons["N"], {kX}, {}, {kX}},
                   {cons["NP"], cons["N"], 0, {kX}, {kX}},
                   {cons["N"], cons["N"], cons["N"], {kX}, {kY}, {kX}, 2},
                   {cons["VP"], cons["V"], cons["NP"], {kX}, {kX}, {kY}},
                   {cons["VP"], cons["V"], 0, {kX}, {kX}}}}));

    const auto id = [&](const char* name) { return acc::uint32_t(cons[name]); };
    Install(acc::WriteAccentRules(
        {.feature_lists = {{kX}},
         .cons_items = {{id("DET")}, {id("N"), 0, 2}, {id("V"), 0}},
         .nodes = {{.kind = acc::kConsFeat, .value = id("NP")}},
         .instructions = {{.type = 0, .value = 5, .right = true}},
         .rules = {{.rule_set = int(atoms["RS1"]), .head = 0, .instructions = 0}},
         .entries = {{true, acc::uint32_t(atoms["NEUTRAL"]), 5},
                     {false, acc::uint32_t(atoms["RS1"])}},
         .scenarios = {{"DEFAULT", acc::uint32_t(atoms["DEFAULT"]), 0},
                       {"NEUTRAL", acc::uint32_t(atoms["NEUTRAL"]), 1}},
         .default_emphasis = 2,
         .function_words = 0,
         .hierarchy = 1,
         .domains = 0,
         .first_scenario = 1}));

    for (const datakit::AnalyserFile& file : symbols.Write()) Install(file);
    analyser.LoadSymbols();
    EXPECT_OK(morpheme_lexicon.InitLex(analyser.rsrc(), LexKind::kMorphemes));
    EXPECT_OK(word_grammar.LoadData(analyser.rsrc()));
    EXPECT_OK(fsts.LoadData(analyser.rsrc()));
    EXPECT_OK(sentence_grammar.ReadFromRiff(analyser.rsrc()));
    EXPECT_OK(accent_rules.LoadData(analyser.rsrc()));
    EXPECT_OK(word_state.StartWordAnalysis(analyser.symtab, nullptr, &morpheme_lexicon, nullptr,
                                           word_grammar, fsts));
    language.Setting("mosynt_usemosynt", "yes");
  }

  // Into the analyser's install and the phrasing stage's.
  void Install(const datakit::AnalyserFile& file) {
    analyser.Add(file);
    harness.AddData(file.BrokerString(test::TestAnalyser::kLanguage), file.bytes);
  }

  static std::vector<std::string> Letters(std::string_view but = "") {
    std::vector<std::string> letters;
    for (char letter = 'a'; letter <= 'z'; ++letter) {
      if (but.find(letter) == std::string_view::npos) letters.push_back({letter});
    }
    return letters;
  }

  // Each letter as itself.
  Transducer Spelling() {
    Transducer fst;
    fst.pairs.push_back({analyser.symbols.Grapheme("#"), analyser.symbols.Grapheme("#")});
    for (const std::string& letter : Letters()) {
      fst.pairs.push_back({analyser.symbols.Grapheme(letter), analyser.symbols.Grapheme(letter)});
    }
    fst.next = {std::vector<int>(fst.pairs.size(), 1)};
    return fst;
  }

  // Each phone to itself, in one state.
  Transducer Identity(const std::vector<std::string>& phones) {
    Transducer fst;
    for (const char* name : {"&", "#", "{VOC}", "{*}", "'", "'2", ".", "*", "+"}) {
      fst.pairs.push_back({analyser.symbols.Phone(name), analyser.symbols.Phone(name)});
    }
    for (const std::string& name : phones) {
      fst.pairs.push_back({analyser.symbols.Phone(name), analyser.symbols.Phone(name)});
    }
    fst.next = {std::vector<int>(fst.pairs.size(), 1)};
    return fst;
  }

  void AddPair(Transducer& fst, const std::string& from, const std::string& to) {
    fst.pairs.push_back({analyser.symbols.Phone(from), analyser.symbols.Phone(to)});
  }

  // State 1 follows a voiceless sound, state 2 a voiced one; in state 2 "s" must become "z", in
  // state 1 it stays. Every pair but the two of "s" keeps or changes the state by its own sound.
  Transducer Voicing() {
    std::vector<std::string> phones = Letters("s");
    phones.push_back("D");
    phones.push_back("@");
    Transducer fst = Identity(phones);
    std::vector<int> next;
    for (const Transducer::Pair& pair : fst.pairs) {
      const bool voiced = std::ranges::any_of(std::string_view("aeioubdglmnrvwyz@"), [&](char ch) {
        return pair.input == analyser.symbols.Phone({ch});
      });
      next.push_back(voiced ? 2 : 1);
    }
    AddPair(fst, "s", "s");
    AddPair(fst, "s", "z");
    std::vector<int> after_voiceless = next, after_voiced = next;
    after_voiceless.insert(after_voiceless.end(), {1, 0});
    after_voiced.insert(after_voiced.end(), {0, 1});
    fst.next = {after_voiceless, after_voiced};
    return fst;
  }

  // State 2 follows "@", and there a word boundary must become a syllable boundary; elsewhere it
  // stays.
  Transducer Cliticising() {
    std::vector<std::string> phones = Letters();
    phones.push_back("D");
    Transducer fst = Identity(phones);
    const std::vector<int> next(fst.pairs.size(), 1);
    AddPair(fst, "@", "@");
    AddPair(fst, "_", "_");
    AddPair(fst, "_", ".");
    std::vector<int> plain = next, after_schwa = next;
    plain.insert(plain.end(), {2, 1, 0});
    after_schwa.insert(after_schwa.end(), {2, 0, 1});
    fst.next = {plain, after_schwa};
    return fst;
  }

  std::vector<Reading> Readings(std::string_view word, i32& lowest) {
    bool found = false;
    EXPECT_OK(word_state.WordAnalysis(analyser.env, word, {}, found, lowest));
    std::vector<Reading> readings;
    for (;;) {
      TextArray<100> cons_feat;
      TextArray<1000> phones;
      i32 cost = 0;
      EXPECT_OK(word_state.GetReading(analyser.env, false, found, cons_feat, phones, cost));
      if (!found) break;
      readings.push_back({std::string(cons_feat), std::string(phones), cost});
    }
    word_state.FinishWordAnalysis();
    return readings;
  }

  // The words with one blank between them, as the part-of-speech stage gives them to the parser:
  // each terminal ends at the next word's start, and holds all readings of its word at the cost
  // of the cheapest. The chosen readings' phones go on to accent phrasing and sentence phonology.
  Analysis Analyse(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    std::vector<std::vector<Reading>> readings;
    readings.reserve(words.size());
    std::vector<std::string> texts;  // they must outlive the parse
    texts.reserve(words.size());
    test::TestDictionaries dictionaries(analyser.install, language);
    MosyntSentAnaState sentence;
    EXPECT_OK(tts_kx_mosynt_StartSentenceAnalysis(analyser.env, dictionaries.view(),
                                                  analyser.symtab, sentence_grammar, &sentence));
    std::vector<i32> starts;
    i32 start = 0;
    for (const std::string& word : words) {
      i32 lowest = 0;
      readings.push_back(Readings(word, lowest));
      std::string joined;
      for (const Reading& reading : readings.back()) {
        joined += (joined.empty() ? "" : "\\") + reading.cons_feat;
      }
      texts.push_back(joined);
      const i32 end = start + i32(word.size()) + 1;
      EXPECT_OK(tts_kx_mosynt_InsertTerminals(
          analyser.env, sentence,
          {start, end, texts.back(), lowest, u16(starts.size()), text,
           readings.back().empty() ? "" : readings.back()[0].phones}));
      starts.push_back(start);
      start = end;
    }
    EXPECT_OK(tts_kx_mosynt_ParseSentence(sentence));
    Analysis analysis;
    TextArray<20000> tree;
    tts_kx_mosynt_SyntTreeToString(&sentence, tree);
    analysis.tree = std::string(tree.view());
    for (size_t w = 0; w < words.size(); ++w) {
      bool found = false;
      TextArray<100> chosen;
      tts_kx_mosynt_GetTerminalInfoById(&sentence, u16(w), found, chosen);
      EXPECT_TRUE(found) << words[w];
      analysis.words.push_back(std::string(chosen.view()));
      const auto reading =
          std::ranges::find(readings[w], analysis.words.back(), &Reading::cons_feat);
      analysis.phones.push_back(reading != readings[w].end() ? reading->phones : "");
    }
    tts_kx_mosynt_FinishSentenceAnalysis(&sentence);

    MosyntAccPhrState accents;
    EXPECT_OK(tts_kx_mosynt_StartAccentPhrasing(analyser.env, dictionaries.view(), analyser.symtab,
                                                &accent_rules, &accents));
    for (size_t w = 0; w < words.size(); ++w) {
      const i32 end = w + 1 < words.size() ? starts[w + 1] : start;
      EXPECT_OK(tts_kx_mosynt_InsertAccPhrTermWord(analyser.env, accents, starts[w], end, u16(w),
                                                   analysis.phones[w]));
    }
    EXPECT_OK(tts_kx_mosynt_InsertAccPhrPunct(accents, start, '.'));
    EXPECT_OK(tts_kx_mosynt_DoAccentPhrasing(analyser.env, accents, analysis.tree));
    for (const i32 position : starts) {
      analysis.prominences.push_back(tts_kx_mosynt_GetWordProminence(&accents, position));
      u16 strength = 0;
      TextArray<10> type;
      tts_kx_mosynt_GetPhraseInfo(&accents, position, strength, type);
      analysis.boundaries.push_back(std::to_string(strength) + std::string(type.view()));
    }
    tts_kx_mosynt_FinishAccentPhrasing(&accents);

    std::string phones;
    for (const std::string& word : analysis.phones) phones += (phones.empty() ? "" : " ") + word;
    TextArray<1000> rewritten;
    EXPECT_OK(tts_kx_mosynt_SentPhono(analyser.env, analyser.symtab, fsts, phones, "", rewritten));
    analysis.sentence_phones = std::string(rewritten.view());
    return analysis;
  }

  std::vector<std::string> Prominences() {
    std::vector<std::string> prominences;
    for (const kx::Word word : harness.sentence().Words()) {
      if (word.IsSpoken()) prominences.push_back(std::string(word.Text(LD_W_PRM)));
    }
    return prominences;
  }

  test::TestAnalyser analyser;
  std::map<std::string, int> cons;
  std::map<std::string, int> atoms;
  KbLex morpheme_lexicon;
  KbWGram word_grammar;
  KbFst fsts;
  KbSGram sentence_grammar;
  KbAccPhr accent_rules;
  MosyntWordAnaState word_state{analyser.env.heap()};
};

// Each reading costs the sum of its morphemes. Both suffixes spelt "s" are found, each behind the
// stem that the word grammar lets it follow. "s" is voiced behind a voiced sound only.
TEST_F(ToyEnglish, AnalysesEachWordIntoItsReadings) {
  const std::tuple<const char*, i32, std::vector<Reading>> cases[] = {
      {"the", 1, {{"DET()", "D@", 1}}},
      {"girls", 2, {{"N(PL)", "'girlz", 2}}},
      {"Cats", 2, {{"N(PL)", "'kats", 2}}},
      {"hits", 2, {{"V(SG)", "'hits", 2}}},
      {"record", 1, {{"N(SG)", "'re.kord", 1}, {"V(PL)", "ri.'kord", 2}}},
      {"permits", 2, {{"N(PL)", "'p@r.mits", 2}, {"V(SG)", "p@r.'mits", 3}}},
      {"plays", 2, {{"N(PL)", "'pleiz", 2}, {"V(SG)", "'pleiz", 2}}},
      {"sings", 0, {}},
  };
  for (const auto& [word, cheapest, expected] : cases) {
    i32 lowest = -1;
    EXPECT_THAT(Readings(word, lowest), testing::UnorderedElementsAreArray(expected)) << word;
    EXPECT_EQ(lowest, cheapest) << word;
  }
  EXPECT_EQ(analyser.TakeLines(), std::vector<std::string>{});
}

// "record" is a verb behind a subject and a noun behind an article, though the cheaper reading
// of the word is the noun: the syntax chooses the stress. In the first sentence the compound
// "girls record" would give a singular subject for the verb "plays", but the compound costs 2,
// and the tree without it costs 0.
//
// Accent phrasing: the NP rule puts a boundary of strength 1, a "T" phrase as the last one,
// before the first word behind the subject. Each phrase accents its highest word in the
// hierarchy (the noun) and leaves a weak accent on the other word that is no function word.
//
// Sentence phonology joins the article to its noun, and the joined boundary comes back as a word
// boundary with "*" behind it, before the noun's stress mark.
TEST_F(ToyEnglish, ParsesAndPhrasesSentencesWhereTheSyntaxChoosesTheStress) {
  const Analysis verb = Analyse({"the", "girls", "record", "plays"});
  EXPECT_EQ(verb.tree,
            "S()[NP(PL)[DET()<0,4>,N(PL)<4,10>],VP(PL)[V(PL)<10,17>,NP(PL)[N(PL)<17,23>]]]");
  EXPECT_THAT(verb.words, ElementsAre("DET()", "N(PL)", "V(PL)", "N(PL)"));
  EXPECT_THAT(verb.phones, ElementsAre("D@", "'girlz", "ri.'kord", "'pleiz"));
  EXPECT_THAT(verb.prominences, ElementsAre(0, 2, 1, 2));
  EXPECT_THAT(verb.boundaries, ElementsAre("0P", "0", "1T", "0"));
  EXPECT_EQ(verb.sentence_phones, "D@ *'girlz ri.'kord 'pleiz");

  const Analysis noun = Analyse({"the", "record", "plays"});
  EXPECT_EQ(noun.tree, "S()[NP(SG)[DET()<0,4>,N(SG)<4,11>],VP(SG)[V(SG)<11,17>]]");
  EXPECT_THAT(noun.phones, ElementsAre("D@", "'re.kord", "'pleiz"));
  EXPECT_THAT(noun.prominences, ElementsAre(0, 2, 2));
  EXPECT_THAT(noun.boundaries, ElementsAre("0P", "0", "1T"));
  EXPECT_EQ(noun.sentence_phones, "D@ *'re.kord 'pleiz");

  // A singular subject does not agree with the verb "record", so only the compound "girl record"
  // gives a sentence. The first noun of the compound takes the phrase's accent.
  const Analysis compound = Analyse({"the", "girl", "record", "plays"});
  EXPECT_EQ(compound.tree,
            "S()[NP(SG)[DET()<0,4>,N(SG)[N(SG)<4,9>,N(SG)<9,16>]],VP(SG)[V(SG)<16,22>]]");
  EXPECT_THAT(compound.phones, ElementsAre("D@", "'girl", "'re.kord", "'pleiz"));
  EXPECT_THAT(compound.prominences, ElementsAre(0, 2, 1, 2));
  EXPECT_THAT(compound.boundaries, ElementsAre("0P", "0", "0", "1T"));
  EXPECT_EQ(compound.sentence_phones, "D@ *'girl 're.kord 'pleiz");
  EXPECT_EQ(analyser.TakeLines(), std::vector<std::string>{});
}

// The stage reads the same trees and phones, and makes the same phrases and prominences; a strong
// boundary gets the pause of its domain.
TEST_F(ToyEnglish, ItsTreesDriveThePhrasingStage) {
  const std::vector<std::vector<std::string>> sentences{{"the", "girls", "record", "plays"},
                                                        {"the", "record", "plays"},
                                                        {"the", "girl", "record", "plays"}};
  std::vector<Analysis> analyses;
  for (const auto& words : sentences) analyses.push_back(Analyse(words));
  Open();
  const std::vector<std::string> prominences[] = {
      {"0", "2", "1", "2"}, {"0", "2", "2"}, {"0", "2", "1", "2"}};
  const char* phrased[] = {"(P 0 0) the girls/200 (T 1 200) record plays",
                           "(P 0 0) the record/200 (T 1 200) plays",
                           "(P 0 0) the girl record/200 (T 1 200) plays"};
  for (size_t s = 0; s < sentences.size(); ++s) {
    test::SentenceSpec spec{.fields = {{LD_SE_SYNTAX, analyses[s].tree}}};
    for (size_t w = 0; w < sentences[s].size(); ++w) {
      spec.words.push_back({sentences[s][w], {{LD_W_PHON, analyses[s].phones[w]}}});
    }
    EXPECT_EQ(Phrase(spec), phrased[s]);
    EXPECT_EQ(Prominences(), prominences[s]);
  }
}

}  // namespace
}  // namespace kx::mosynt
