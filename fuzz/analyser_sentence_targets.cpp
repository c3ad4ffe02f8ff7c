// The sentence grammar and the accent-phrasing rules of the morpho-syntactic analyser, each loaded
// beside a fixed symbol table and used on a fixed sentence.
#include "datakit/mosynt/accent_rules_writer.h"
#include "datakit/mosynt/grammar_writer.h"
#include "fe/mosynt/accent/accent_facade.h"
#include "fe/mosynt/parser/sentence_analysis.h"
#include "fuzz/target.h"
#include "tests/support/dictionary/test_dictionaries.h"
#include "tests/support/mosynt/test_analyser.h"

namespace kx::fuzz {
namespace {

namespace acc = datakit::accent;

// The constituents S, NP, N and V, and the atoms of the rules.
struct Analyser : test::TestAnalyser {
  // The symbols are named in the order of the enums Cons and Atom below, which index `cons` and
  // `atoms`. A name added here needs its enumerator at the same place.
  Analyser() {
    for (const char* name : {"S", "NP", "N", "V"}) cons.push_back(symbols.Constituent(name));
    for (const char* name : {"DEFAULT", "RS1", "NEUTRAL"}) {
      atoms.push_back(acc::uint32_t(symbols.Atom(name)));
    }
    LoadSymbols();
  }

  // The input is copied into a file under the short name; the readers then get it through rsrc(),
  // beside the symbol tables.
  void Install(std::string short_name, ByteSpan input) {
    Add({std::move(short_name), Copy(input)});
  }

  std::vector<int> cons;
  std::vector<acc::uint32_t> atoms;
};

// Unscoped, so that the enumerators serve directly as indexes.
enum Cons { kS, kNP, kN, kV };
enum Atom { kDefault, kRuleSet, kNeutral };

Target SentenceGrammarTarget() {
  const auto seeds = [] {
    // The seeds take their symbol numbers from an analyser built just like the one that later
    // reads them, so the numbers in the file mean the same symbols there.
    const Analyser a;
    const auto& c = a.cons;
    // The rules cover each shape: two constituents, one constituent with features on both sides,
    // an invisible one with no constituents at all, and S in the reverse order with a negative
    // feature.
    datakit::SentenceGrammar grammar{
        .start = c[kS],
        .rules = {{.mother = c[kS], .first = c[kNP], .second = c[kV], .cost = 2},
                  {.mother = c[kNP], .first = c[kN], .mother_features = {0}, .first_features = {0}},
                  {.mother = c[kNP], .cost = 5, .invisible = true},
                  {.mother = c[kS], .first = c[kV], .second = c[kNP], .first_features = {-1}}},
        .followers = {{c[kN], {c[kV]}}, {c[kNP], {c[kV], c[kN]}}}};
    std::vector<Bytes> files{datakit::WriteSentenceGrammar(grammar).bytes};
    // The second seed is the same grammar with no followers and with zero buckets and row slots,
    // so both forms of the file are in the corpus.
    grammar.followers.clear();
    grammar.follower_buckets = grammar.row_slots = 0;
    files.push_back(datakit::WriteSentenceGrammar(grammar).bytes);
    return files;
  };
  return {"sentence_grammar", seeds, [](ByteSpan input) {
            Analyser analyser;
            analyser.Install("sgram", input);
            mosynt::KbSGram grammar;
            // An input that the reader turns down ends here, before any analysis state exists.
            if (grammar.ReadFromRiff(analyser.rsrc()).failed()) return;
            test::TestDictionaries dictionaries(analyser.install, {});
            mosynt::MosyntSentAnaState state;
            if (tts_kx_mosynt_StartSentenceAnalysis(analyser.env, dictionaries.view(),
                                                    analyser.symtab, grammar, &state)
                    .ok()) {
              // Each word covers two positions, 0 to 2, 2 to 4 and 4 to 6, so that each begins
              // where the last one ended. A backslash separates the readings of one word. A failed
              // insertion is ignored, and the parse then runs on the words that went in.
              i32 position = 0;
              for (const std::string_view readings : {"N(?1)\\V()", "V()", "N()\\NP()"}) {
                tts_kx_mosynt_InsertTerminals(
                    analyser.env, state,
                    {position, position + 2, readings, 1, u16(position), "ab cd ef", "ab"})
                    .Ignore();
                position += 2;
              }
              // The tree is written and a terminal looked up only after a parse that succeeded.
              if (tts_kx_mosynt_ParseSentence(state).ok()) {
                mosynt::TextArray<20000> text;
                tts_kx_mosynt_SyntTreeToString(&state, text);
                bool found = false;
                // The 2 equals the u16(position) handed in with the second word.
                tts_kx_mosynt_GetTerminalInfoById(&state, 2, found, text);
              }
            }
            // Runs whether or not the start succeeded, so finishing must cope with a state that
            // was only partly set up.
            tts_kx_mosynt_FinishSentenceAnalysis(&state);
          }};
}

Target AccentRulesTarget() {
  const auto seeds = [] {
    const Analyser a;
    const auto cons = [&](Cons which) { return acc::uint32_t(a.cons[which]); };
    const auto& atoms = a.atoms;
    // The lists refer to each other by index, so an element put in or taken out shifts the links
    // behind it. The instructions, for example, form the chain 0, 1, 2 through `next`, and the
    // second child leads back to the first. The two rules carry the atom of RS1 once as it is and
    // once negated.
    acc::AccentRules rules{
        .feature_lists = {{0}, {-1, 2}},
        .cons_items = {{cons(kN), acc::kNil, 1}, {cons(kV), 0}},
        .nodes = {{.match = acc::kOwn | acc::kRelated, .kind = acc::kConsFeat, .value = cons(kNP)},
                  {.match = acc::kRelated | acc::kRecursive,
                   .accent = 1,
                   .kind = acc::kConsFeat,
                   .value = cons(kN),
                   .feat_list = 0,
                   .next = 2},
                  {.negated = true,
                   .match = acc::kRelated,
                   .accent = 2,
                   .kind = acc::kProperty,
                   .value = 3}},
        .children = {{.op = 1, .first = 1}, {.op = 0, .first = 1, .next = 0}},
        .instructions = {{.target = 1, .type = 0, .value = 5, .right = true, .next = 1},
                         {.type = 3, .value = 4, .range = 1, .next = 2},
                         {.type = 2, .right = true}},
        .rules = {{.rule_set = int(atoms[kRuleSet]),
                   .head = 0,
                   .right = 2,
                   .children = 1,
                   .instructions = 0,
                   .templates = 0},
                  {.rule_set = -int(atoms[kRuleSet]), .head = 1, .priority = 1}},
        .entries = {{true, atoms[kNeutral], 5}, {false, atoms[kRuleSet]}},
        .scenarios = {{"DEFAULT", atoms[kDefault], 0}, {"NEUTRAL", atoms[kNeutral], 1}},
        .default_emphasis = 2,
        .function_words = 1,
        .hierarchy = 0,
        .domains = 0,
        .first_scenario = 1};
    std::vector<Bytes> files{acc::WriteAccentRules(rules).bytes};
    // The second seed differs from the first in its type alone.
    rules.type = 0;
    files.push_back(acc::WriteAccentRules(rules).bytes);
    return files;
  };
  return {"accent_rules", seeds, [](ByteSpan input) {
            Analyser analyser;
            analyser.Install("accphr", input);
            mosynt::KbAccPhr rules;
            if (rules.LoadData(analyser.rsrc()).failed()) return;
            test::TestDictionaries dictionaries(analyser.install, {});
            mosynt::MosyntAccPhrState state;
            mosynt::MosyntEnv& env = analyser.env;
            if (tts_kx_mosynt_StartAccentPhrasing(env, dictionaries.view(), analyser.symtab, &rules,
                                                  &state)
                    .ok()) {
              // Here a word covers one position, so the three words lie between the boundaries 0
              // to 3. The comma goes to boundary 1, behind the first word, and the question mark
              // to 3, behind the last.
              i32 position = 0;
              for (const std::string_view phones : {"ta", "'ka.ta", "sat"}) {
                tts_kx_mosynt_InsertAccPhrTermWord(env, state, position, position + 1, 0, phones)
                    .Ignore();
                ++position;
              }
              tts_kx_mosynt_InsertAccPhrPunct(state, 1, ',').Ignore();
              tts_kx_mosynt_InsertAccPhrPunct(state, 3, '?').Ignore();
              // The spans in the tree must agree with the words inserted above: <0,1>, <1,2> and
              // <2,3>. The second N carries RS1, the rule set that the seeds' rules name.
              tts_kx_mosynt_DoAccentPhrasing(env, state, "S()[NP()[N()<0,1>,N(RS1)<1,2>],V()<2,3>]")
                  .Ignore();
              // Three words have four boundaries, hence the inclusive end. The last round also
              // asks for the prominence at 3, where no word starts.
              for (position = 0; position <= 3; ++position) {
                u16 strength = 0;
                mosynt::TextArray<10> type;
                tts_kx_mosynt_GetPhraseInfo(&state, position, strength, type);
                tts_kx_mosynt_GetWordProminence(&state, position);
              }
            }
            // As with the sentence grammar, this follows a failed start too.
            tts_kx_mosynt_FinishAccentPhrasing(&state);
          }};
}

// The object exists for its constructor, which takes a function that builds the targets. The seeds
// are functions as well, so building a target writes no files yet.
const Registration kRegistration([] {
  return Targets{AccentRulesTarget(), SentenceGrammarTarget()};
});

}  // namespace
}  // namespace kx::fuzz
