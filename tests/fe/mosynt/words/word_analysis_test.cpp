/*
 * Checks the analysis of words into morphemes on small lexicons, grammars and spelling rules that
 * each test writes and loads. A word goes through the rules, which relate its spelling to lexicon
 * keys, and the grammar then joins the entries at a cost. Random cases are compared with a plain
 * search that tries all ways to cut the word; the others fix results for lexicon order, length,
 * cycles, traces and damaged data. Each test installs its data first and then parses, and the
 * results stay in the fixture until the next parse.
 */
#include <map>
#include <random>
#include <set>

#include "datakit/mosynt/transducer_writer.h"
#include "datakit/riff_writer.h"
#include "fe/mosynt/data/constituents.h"
#include "fe/mosynt/data/syntax_tree.h"
#include "fe/mosynt/words/word_analysis.h"
#include "tests/support/mosynt/test_analyser.h"

namespace kx::mosynt {
namespace {

using datakit::LexiconEntry;
using datakit::WordGrammar;
using Lines = std::vector<std::string>;
using Readings = std::set<std::pair<u32, i32>>;  // constituent and cost

// The grammars here use small state numbers, so 99 never clashes with one of them.
constexpr int kFinal = 99;

// A parse uses all the parts held here, loaded or not: a test loads the full forms and
// sub-morphemes only where it needs them.
struct WordAnalysis : testing::Test, test::TestAnalyser {
  // Two-level rules of one state that relate each letter to itself, and the extra pairs.
  datakit::Transducer TwoLevel(const std::vector<std::pair<std::string, std::string>>& extra = {}) {
    datakit::Transducer fst;
    fst.pairs.push_back({symbols.Grapheme("#"), symbols.Grapheme("#")});
    for (char ch = 'a'; ch <= 'z'; ++ch) {
      fst.pairs.push_back({symbols.Grapheme({ch}), symbols.Grapheme({ch})});
    }
    for (const auto& [surface, lexical] : extra) {
      // Empty text becomes 0, which is no symbol on that side. {"e", ""} lets the spelling show an
      // e that the key lacks, and {"", "e"} the other way round.
      fst.pairs.push_back({surface.empty() ? 0 : symbols.Grapheme(surface),
                           lexical.empty() ? 0 : symbols.Grapheme(lexical)});
    }
    fst.next = {std::vector<int>(fst.pairs.size(), 1)};
    return fst;
  }

  // An ASSERT that fails here leaves only this function, and the test that called it goes on.
  void Install(const std::vector<LexiconEntry>& morphemes, const WordGrammar& grammar_data,
               const datakit::Transducer& rules) {
    Add(datakit::WriteLexicon(datakit::LexiconKind::kMorphemes, morphemes));
    Add(datakit::WriteWordGrammar(grammar_data));
    Add(datakit::WriteTransducers({{0, {rules}}}));
    LoadSymbols();
    ASSERT_OK(lexicon.InitLex(rsrc(), LexKind::kMorphemes));
    ASSERT_OK(grammar.LoadData(rsrc()));
    ASSERT_OK(fsts.LoadData(rsrc()));
    ASSERT_OK(fsts.getFSTSeq(0, two_level));
  }

  // Leaves its results in `found` and `items`. Without flags in `analyses` the word is read as
  // morphemes.
  ErrorCode Parse(std::string_view word, WordAnalyses analyses = {}, i32 trace_level = kTraceOff) {
    const KbLex* const morphemes[] = {&lexicon};
    const KbLex* const full_forms[] = {&full_form_lexicon};
    const WordKnowledge knowledge{.symtab = symtab,
                                  .full_forms = full_forms,
                                  .morphemes = morphemes,
                                  .sub_morphemes = &sub_lexicon,
                                  .two_level = two_level,
                                  .grammar = grammar};
    return tts_kx_mosyntwordana_ParseWord(env, trace_level, knowledge, true, word, analyses, found,
                                          items);
  }

  int InstallPlural();

  Readings Found() const {
    Readings readings;
    // A parse that finds something gives two items, the word and a closing one; one that finds
    // nothing gives the closing item alone, and so no readings here.
    if (items.size() > 1) {
      for (const MosyntReading& reading : items[0].readings)
        readings.insert({reading.cons, reading.cost});
    }
    return readings;
  }

  KbLex lexicon;
  KbLex full_form_lexicon;
  KbLex sub_lexicon;
  KbWGram grammar;
  KbFst fsts;
  // Taken from `fsts` by Install(), as sequence 0.
  FstSeq two_level;
  bool found = false;
  Vector<MosyntOutItem> items{env.heap()};
};

// Every way to cut the word into entries and to walk the grammar over them.
struct Segmenter {
  void Segment(const std::string& lexical, size_t at, int state, i64 cost) {
    Close(lexical, at, state, cost);
  }

  // Epsilon transitions rise, so their closure ends. A way that is no cheaper than one that has
  // been taken to the same place and state is not followed.
  void Close(const std::string& lexical, size_t at, int state, i64 cost) {
    // The cheapest cost seen for each place and state. Without it the same rest of the word would
    // be searched again for each way that leads to it.
    auto [taken, first] = cheapest.try_emplace({at, state}, cost);
    if (!first && taken->second <= cost) return;
    taken->second = cost;
    if (at == lexical.size()) {
      for (const WordGrammar::Epsilon& eps : grammar.epsilons) {
        // A reading is named by the state from which the final one is reached. The cost of this
        // last epsilon transition is not added, unlike that of the others.
        if (eps.from == state && eps.to == kFinal) {
          auto [it, inserted] = best.try_emplace(state, cost);
          if (!inserted) it->second = std::min(it->second, cost);
        }
      }
    }
    for (const WordGrammar::Epsilon& eps : grammar.epsilons) {
      // Moves to another state without using up any of the word, so the place stays the same.
      if (eps.from == state && eps.to != kFinal) Close(lexical, at, eps.to, cost + eps.cost);
    }
    // An entry takes at least one letter, so this recursion ends at the end of the word.
    for (size_t end = at + 1; end <= lexical.size(); ++end) {
      for (const LexiconEntry& entry : entries) {
        if (entry.key != std::string_view(lexical).substr(at, end - at)) continue;
        for (const WordGrammar::Transition& trans : grammar.transitions) {
          if (trans.from == state && trans.label == entry.constituent) {
            // An entry costs at least 1, even if the lexicon says 0. A transition of cost 2 over
            // an entry of cost 0 adds 3.
            Close(lexical, end, trans.to, cost + trans.cost + std::max(entry.cost, 1));
          }
        }
      }
    }
  }

  Readings Kept() const {
    Readings readings;
    if (best.empty()) return readings;
    i64 lowest = best.begin()->second;
    for (const auto& [state, cost] : best) lowest = std::min(lowest, cost);
    for (const auto& [state, cost] : best) {
      // Readings up to 20 above the cheapest are kept: with a lowest cost of 5, one of 25 stays
      // and one of 26 goes.
      if (cost <= lowest + 20) readings.insert({u32(state), i32(cost)});
    }
    return readings;
  }

  std::vector<LexiconEntry> entries;
  WordGrammar grammar;
  // The lowest cost for each state that ends a reading of the whole word.
  std::map<int, i64> best;
  std::map<std::pair<size_t, int>, i64> cheapest;
};

TEST_F(WordAnalysis, FindsTheCheapestReadingsOfAllSegmentations) {
  std::mt19937 random(11);
  const auto text = [&](size_t length, const char* letters) {
    std::string word(length, ' ');
    for (char& ch : word) ch = letters[random() % std::strlen(letters)];
    return word;
  };
  int analysed = 0;
  for (int round = 0; round < 200; ++round) {
    Segmenter reference;
    for (int i = 0; i < 14; ++i) {
      // Short keys of only two letters, so that most words can be cut in several ways. The
      // constituents 10 to 13 are the labels that the transitions below use.
      reference.entries.push_back(
          {text(random() % 3 + 1, "ab"), int(random() % 4 + 10), "x", int(random() % 8)});
    }
    WordGrammar& g = reference.grammar;
    g = {.start = 0, .final = kFinal, .buckets = int(random() % 4 + 1)};
    for (int i = 0; i < 12; ++i) {
      g.transitions.push_back(
          {int(random() % 5), int(random() % 5), int(random() % 4 + 10), int(random() % 12)});
    }
    for (int i = 0; i < 5; ++i) {
      const int from = int(random() % 4);
      // Each of these leads one or two states up, as the reference search needs for its end.
      // Cycles have a test of their own.
      g.epsilons.push_back({from, from + 1 + int(random() % 2), int(random() % 4)});
    }
    g.epsilons.push_back({int(random() % 5), kFinal, 0});
    // This one may cost up to 29, which shows that the cost of the step to the final state does
    // not count.
    g.epsilons.push_back({int(random() % 5), kFinal, int(random() % 30)});
    Install(reference.entries, g, TwoLevel({{"c", "b"}}));

    const std::string word = text(random() % 6 + 1, "abc");
    std::string lexical = word;
    // The extra pair reads c as b, and no key holds a c, so this is the only lexical form of the
    // word that can match.
    std::ranges::replace(lexical, 'c', 'b');
    reference.Segment(lexical, 0, 0, 0);
    ASSERT_OK(Parse(word));
    ASSERT_EQ(Found(), reference.Kept()) << round << " " << word;
    ASSERT_EQ(found, !reference.best.empty());
    // The closing item is there in any case, and its end is -1.
    ASSERT_EQ(items.size(), found ? 2u : 1u);
    EXPECT_EQ(items.back().end, -1);
    for (const MosyntReading& reading :
         found ? items[0].readings.span() : std::span<const MosyntReading>()) {
      std::string spelt;
      for (const LexEle& element : reading.elements) {
        TextArray<100> key;
        element.item.entry.GetEntryGraph(key);
        // Rules that put one letter for another keep the length, so here the key is as long as its
        // part of the word.
        EXPECT_EQ(key.size(), element.length);
        spelt += key.view();
      }
      // The morphemes of a reading, put together, have to cover the whole word without a gap.
      EXPECT_EQ(spelt, lexical);
    }
    analysed += found;
  }
  // Guards against a test in which almost no word is analysed and empty results are compared with
  // empty ones.
  EXPECT_GT(analysed, 30);
}

// One entry with this label leads from state 0 to state 1, where the word may end. With an entry
// of cost 1 the reading is state 1 at cost 2 + 1 = 3, the {1, 3} of many tests below.
WordGrammar OneMorpheme(int label) {
  return {
      .start = 0, .final = kFinal, .transitions = {{0, 1, label, 2}}, .epsilons = {{1, kFinal, 0}}};
}

// "box" and a plural "s" behind it, where the surface may show an "e" that the lexicon lacks.
// Gives the noun's constituent.
int WordAnalysis::InstallPlural() {
  const int noun = symbols.Constituent("N");
  const int plural = symbols.Constituent("PL");
  WordGrammar g = OneMorpheme(noun);
  // The plural leads on to state 2 at no cost of its own. State 1 can still end the word, so "box"
  // alone is a word too.
  g.transitions.push_back({1, 2, plural, 0});
  g.epsilons.push_back({2, kFinal, 0});
  Install({{"box", noun, "b"}, {"s", plural, "s"}}, g, TwoLevel({{"e", ""}}));
  return noun;
}

TEST_F(WordAnalysis, TriesFullFormsThenMorphemesThenSubMorphemes) {
  const int noun = symbols.Constituent("N");
  const int verb = symbols.Constituent("V");
  WordGrammar g = OneMorpheme(noun);
  // A verb can only follow a noun, as no transition with its label leaves state 0.
  g.transitions.push_back({1, 1, verb, 1});
  Add(datakit::WriteLexicon(datakit::LexiconKind::kFullForms, {{"ab", verb, "fv", 4}}));
  Add(datakit::WriteLexicon(datakit::LexiconKind::kSubMorphemes, {{"b", verb, "s"}}));
  Install({{"ab", noun, "m"}, {"a", noun, "m"}}, g, TwoLevel());
  ASSERT_OK(full_form_lexicon.InitLex(rsrc(), LexKind::kFullForms));
  ASSERT_OK(sub_lexicon.InitLex(rsrc(), LexKind::kSubMorphemes));

  ASSERT_OK(Parse("ab", {.full_forms = true}));
  // A full form gives its own constituent and cost, 4, without a walk through the grammar.
  EXPECT_EQ(Found(), (Readings{{verb, 4}}));
  ASSERT_OK(Parse("ab"));
  // Without the flag the full form is passed over, and "ab" is read as one noun: state 1 at cost 2
  // + 1.
  EXPECT_EQ(Found(), (Readings{{1, 3}}));
  // "abx" stops at the unknown "x": a grapheme that the table lacks.
  ASSERT_OK(Parse("abX"));
  EXPECT_EQ(Found(), (Readings{{1, 3}}));
  ASSERT_OK(Parse("bb"));
  EXPECT_FALSE(found);
  EXPECT_EQ(items.size(), 1u);
  EXPECT_EQ(TakeLines(), Lines{});
  ASSERT_OK(Parse("ab", {.sub_morphemes = true}));
  // The morphemes already give a reading here, and the sub-morphemes add no other.
  EXPECT_EQ(Found(), (Readings{{1, 3}}));
  // The second a would need a noun transition from state 1, which the grammar lacks.
  ASSERT_OK(Parse("aab", {.sub_morphemes = true}));
  EXPECT_FALSE(found);
  // The sub-morpheme b is a verb and cannot begin a word.
  ASSERT_OK(Parse("bb", {.sub_morphemes = true}));
  EXPECT_FALSE(found);
  // The complaint comes only from the two failed parses with sub-morphemes; the failed one before
  // them logged nothing.
  EXPECT_EQ(TakeLines(), (Lines{"*** no word analysis found starting at token position 0",
                                "*** no word analysis found starting at token position 0"}));
}

TEST_F(WordAnalysis, LeavesOutAnEmptyReadingWithoutCountingIt) {
  const int noun = symbols.Constituent("N");
  WordGrammar g = OneMorpheme(noun);
  // Lets a word end in the start state, which makes a reading without any morpheme possible.
  g.epsilons.push_back({0, kFinal, 0});
  Add(datakit::WriteLexicon(datakit::LexiconKind::kSubMorphemes, {{"b", noun, "s"}}));
  Install({{"a", noun, "m"}}, g, TwoLevel());
  ASSERT_OK(sub_lexicon.InitLex(rsrc(), LexKind::kSubMorphemes));
  ASSERT_OK(Parse("b"));
  EXPECT_FALSE(found);
  ASSERT_OK(Parse("b", {.sub_morphemes = true}));
  // The empty reading of the morpheme analysis does not count as a result, so the sub-morphemes
  // still get their turn and read b as a noun.
  EXPECT_EQ(Found(), (Readings{{1, 3}}));
  // Three complaints over the two parses.
  EXPECT_EQ(TakeLines(), Lines(3, "*** error: empty reading detected; check word grammar"));
}

TEST_F(WordAnalysis, KeepsAtMostSoManyGraphemes) {
  const int noun = symbols.Constituent("N");
  // The long key is as long as the longest word that is kept, 499 graphemes.
  Install({{std::string(499, 'a'), noun, "m"}, {"a", noun, "m"}}, OneMorpheme(noun), TwoLevel());
  ASSERT_OK(Parse(std::string(501, 'a')));
  EXPECT_EQ(Found(), (Readings{{1, 3}}));
  // 501 characters are two more than are kept, and each one left out is logged.
  EXPECT_EQ(TakeLines(), Lines(2, "*** token too long; character ignored"));
  // Characters behind an unknown one are not analysed, but still count.
  ASSERT_OK(Parse("aX" + std::string(500, 'a')));
  EXPECT_EQ(Found(), (Readings{{1, 3}}));
  // The word has 502 characters, so three are left out. Only the a before the unknown character is
  // read, again at cost 3.
  EXPECT_EQ(TakeLines(), Lines(3, "*** token too long; character ignored"));
}

TEST_F(WordAnalysis, EndsCyclesOfCostInTheData) {
  const int noun = symbols.Constituent("N");
  WordGrammar g = OneMorpheme(noun);
  // Each round through states 1 and 2 makes the way cheaper by 2, so a search for the lowest cost
  // would never come to rest. The parse has to end with an error instead.
  g.epsilons.push_back({1, 2, -1});
  g.epsilons.push_back({2, 1, -1});
  Install({{"a", noun, "m"}}, g, TwoLevel());
  EXPECT_EQ(Parse("a"), 0x8d602000);

  // An empty morpheme whose transition makes each round cheaper.
  const WordGrammar cheaper{.start = 0,
                            .final = kFinal,
                            .transitions = {{0, 1, noun, 1}, {1, 1, noun, -3}},
                            .epsilons = {{1, kFinal, 0}}};
  Install({{"a", noun, "m"}, {"e", noun, "e"}}, cheaper, TwoLevel({{"", "e"}}));
  EXPECT_EQ(Parse("a"), 0x8d602000);

  // A pair of two empty symbols leads nowhere.
  Install({{"a", noun, "m"}}, OneMorpheme(noun), TwoLevel({{"", ""}}));
  EXPECT_EQ(Parse("a"), 0x8d602000);
  // After an error there is not even the closing item.
  EXPECT_EQ(items.size(), 0u);
}

TEST_F(WordAnalysis, RelatesSpellingsByTheRules) {
  InstallPlural();
  ASSERT_OK(Parse("boxes"));
  // The noun costs 2 + 1 and the plural 0 + 1, which makes 4 in state 2.
  ASSERT_EQ(Found(), (Readings{{2, 4}}));
  EXPECT_EQ(items[0].readings[0].elements.size(), 2u);
  EXPECT_EQ(items[0].readings[0].elements[0].length, 3);
  // The length counts the letters of the word and not those of the key: "es" stands for the key
  // "s".
  EXPECT_EQ(items[0].readings[0].elements[1].length, 2);

  // Drops earlier lines, so that the counts below belong to the traced parse alone.
  TakeLines();
  ASSERT_OK(Parse("boxes", {}, kTraceDetails));
  const Lines lines = TakeLines();
  EXPECT_EQ(
      std::ranges::count(lines, "[WANA] analyzing as morpheme sequence starting at position 0"), 1);
  // The word's constituent is the grammar's state 2, here the symbol "**".
  EXPECT_EQ(std::ranges::count(lines, "[WANA] reading from pos 0 to pos 5: ** cost 4  bs"), 1);

  // Positions are traced from level 2 on; rounds, pairs and look-ups from level 3 on.
  ASSERT_OK(Parse("boxes", {}, kTraceSteps));
  const Lines steps = TakeLines();
  for (const auto& [line, level] : std::initializer_list<std::pair<const char*, i32>>{
           {"[WANA] parsing at position 5", kTraceSteps},
           {"[WANA] epsilon closure run number 1", kTraceDetails},
           {"[WANA] non-empty search run in position 0", kTraceDetails},
           {"[WANA] trying pair \"e\"/@", kTraceDetails},
           {"[WANA] looking up x", kTraceDetails},
           {"[WANA] looking up emtpy lex char", kTraceDetails}}) {
    EXPECT_GT(std::ranges::count(lines, line), 0) << line;
    // Lines of the higher level must be absent at the lower one, while the position line shows up
    // at both.
    EXPECT_EQ(std::ranges::count(steps, line) > 0, level == kTraceSteps) << line;
  }
}

// A reading is traced with its morphemes, alone and as what a terminal of a tree stands for.
TEST_F(WordAnalysis, TracesReadingsWithTheirMorphemes) {
  const int noun = InstallPlural();
  ASSERT_OK(Parse("boxes"));
  ASSERT_EQ(Found().size(), 1u);
  const MosyntReading& reading = items[0].readings[0];
  TakeLines();
  tts_kx_mosyntdata_WriteReadingStruct(env, symtab, TraceTag::kWordAnalysis, reading, 1);
  // The reading comes first with its total cost of 4, then each morpheme with its own cost of 1.
  EXPECT_EQ(TakeLines(), (Lines{"[WANA]  **()  4", "", "[WANA]    N () box  [b]  1", "",
                                "[WANA]    PL () s  [s]  1", ""}));

  SyntTree tree(env.heap());
  ASSERT_OK(tree.Emplace(env.heap(), tts_kx_mosyntkbsymtab_DecompressCons(env, symtab, noun)));
  tree[0].terminal = true;
  ASSERT_OK(tree[0].info.Create(env.heap()));
  // The tree gets a copy of its own, with the noun's constituent on the terminal above it.
  ASSERT_OK(tree[0].info->reading.emplace(env.heap()).CopyFrom(reading));
  tts_kx_mosyntdata_WriteTree(env, symtab, TraceTag::kSentenceAnalysis, tree.span());
  // The terminal shows its own constituent and cost 0, not the 4 of the reading; the morphemes
  // below it are the same as above.
  EXPECT_EQ(TakeLines(), (Lines{"[SANA] N ()  0  @@", "", "[SANA]   N () box  [b]  1", "",
                                "[SANA]   PL () s  [s]  1", ""}));
}

TEST_F(WordAnalysis, RefusesGrammarsItCannotSearch) {
  const int noun = symbols.Constituent("N");
  Install({{"a", noun, "m"}}, OneMorpheme(noun), TwoLevel());
  WGramIter iter;
  // A transition with -1 in it means that there is none, be it for an unknown label, one out of
  // range or the end of a list.
  EXPECT_EQ(grammar.GetFirstTrans(-1, iter).from, -1);
  EXPECT_EQ(grammar.GetFirstTrans(noun + 1, iter).to, -1);
  EXPECT_TRUE(grammar.GetFirstEpsTrans(1, iter).final);
  EXPECT_EQ(grammar.GetNextEpsTrans(1, iter).to, -1);

  datakit::RiffWriter wrong("WGRM");
  wrong.Chunk("ELSE", [&] { wrong.U32(0); });
  Add({"wgram", wrong.Finish()});
  EXPECT_EQ(grammar.LoadData(rsrc()), 0x8d602004);
  // The failed load also drops the grammar that was loaded before, so the parse has none to work
  // with.
  EXPECT_EQ(Parse("a"), 0x8d602007);

  datakit::RiffWriter one_table("WGRM");
  one_table.Chunk("NFAG", [&] {
    one_table.Chunk("NFAS", [&] { one_table.U32(0).U32(1); });
    one_table.Chunk("THTB", [&] {
      one_table.Chunk("THTD", [&] { one_table.U32(1).U32(0); });
      one_table.Chunk("THTS", [&] { one_table.U32(0).U32(0); });
      one_table.Chunk("THTE", [&] {});
    });
  });
  Add({"wgram", one_table.Finish()});
  // A single table is not enough, even though it is complete.
  EXPECT_EQ(grammar.LoadData(rsrc()), 0x8d602004);

  // Both tables, but the second has no bounds: it is missing too.
  datakit::RiffWriter no_bounds("WGRM");
  no_bounds.Chunk("NFAG", [&] {
    no_bounds.Chunk("NFAS", [&] { no_bounds.U32(0).U32(1); });
    for (const bool bounds : {true, false}) {
      no_bounds.Chunk("THTB", [&] {
        no_bounds.Chunk("THTD", [&] { no_bounds.U32(1).U32(0); });
        if (bounds) no_bounds.Chunk("THTS", [&] { no_bounds.U32(0).U32(0); });
        no_bounds.Chunk("THTE", [&] {});
      });
    }
  });
  Add({"wgram", no_bounds.Finish()});
  EXPECT_EQ(grammar.LoadData(rsrc()), 0x8d602004);

  auto damaged = datakit::WriteWordGrammar(OneMorpheme(noun));
  std::mt19937 random(5);
  for (int round = 0; round < 300; ++round) {
    // Each round damages a copy, so `damaged` itself stays whole and is loaded again below.
    auto bytes = damaged;
    // Changes one byte behind the 12 bytes of the RIFF header.
    bytes.bytes[12 + random() % (bytes.bytes.size() - 12)] = u8(random());
    Add(bytes);
    if (grammar.LoadData(rsrc()).ok()) {
      // A grammar that still loads may give any reading or none, but the parse must not fail.
      ASSERT_OK(Parse("a"));
    }
  }
  Add(damaged);
  // The last round may have left a damaged grammar behind, or none.
  ASSERT_OK(grammar.LoadData(rsrc()));
  install.heap.FailEachAllocation([&] { return Parse("a"); });
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace kx::mosynt
