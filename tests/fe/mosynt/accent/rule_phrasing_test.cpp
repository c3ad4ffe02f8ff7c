/*
 * Phrases sentences with accent rules built in memory and checks the accents, boundary strengths,
 * types, commands or trace lines that result. Constituent and atom names get their numbers from
 * `symbols`; the rules that use these numbers are written to a file, added to the test's resources
 * and loaded into `kb`, which the phrasing gets along with the words and a tree. The parts of the
 * rules refer to each other by their positions in the vectors, so the order of the push_back calls
 * is part of the data.
 */
#include <random>

#include "tests/fe/mosynt/accent/accent_fixture.h"
#include "tests/support/mosynt/noun_phrase_rules.h"

namespace kx::mosynt {
namespace {

namespace acc = datakit::accent;

struct RulePhrasing : testing::Test, AccentFixture {
  RulePhrasing() {
    for (const char* name : {"S", "NP", "DET", "N", "V"})
      cons[name] = acc::uint32_t(symbols.Constituent(name));
    for (const char* name : {"DEFAULT", "RS1", "RS2", "NEUTRAL", "FOCUS"}) {
      atoms[name] = acc::uint32_t(symbols.Atom(name));
    }
    // Comes after the names are added; a test that adds more of them has to call it again before
    // phrasing.
    LoadSymbols();
  }

  // The shared rule on NP, whose head node is followed by two that accent its words.
  acc::AccentRules Rules() {
    // The shared rules bring one node, at index 0, so the two added here are 1 and 2, and `.next =
    // 2` chains the first to the second.
    acc::AccentRules rules = test::NounPhraseRules(symbols);
    rules.nodes.push_back({.accent = 1, .next = 2});
    rules.nodes.push_back({.accent = 1});
    rules.instructions.push_back({.type = 0, .value = 0, .right = true});
    return rules;
  }

  Result Run(const acc::AccentRules& rules) {
    Add(acc::WriteAccentRules(rules));
    // A fatal assertion needs a function that returns void, so a failed load is recorded here and
    // the sentence is phrased all the same.
    EXPECT_OK(kb.LoadData(rsrc()));
    return Phrase({{"ta"}, {"kat"}, {"sat", '.'}}, kTree, &kb);
  }

  static constexpr const char* kTree = "S()[NP()[DET()<0,1>,N()<1,2>],V()<2,3>]";
  // Looking up a name with [] that the constructor did not register gives 0 and no error; the same
  // holds for `atoms`.
  std::map<std::string, acc::uint32_t> cons;
  std::map<std::string, acc::uint32_t> atoms;
  KbAccPhr kb;
};

// The boundary behind NP makes two phrases; each gets its accent from the hierarchy. The
// boundary at the end is not written.
TEST_F(RulePhrasing, PhrasesAHandWorkedSentence) {
  // Three words have four boundaries. Index 2 lies between noun and verb, so the second phrase
  // puts its strength 1 and its type T there.
  EXPECT_EQ(Run(Rules()), (Result{{0, 1, 1}, {0, -1, 1, -1}, {"P", "", "T", ""}}));
  EXPECT_EQ(TakeLines(), std::vector<std::string>{});
}

TEST_F(RulePhrasing, TracesTheRulesThatItApplies) {
  trace_level = kTraceSteps;
  acc::AccentRules rules = Rules();
  // List 0 begins at node 1 and runs on to node 2. `templates = 0` makes it the template of the
  // rule, hence the two [1] in the trace below.
  rules.children = {{.first = 1}};
  rules.rules[0].templates = 0;
  Run(rules);
  const std::vector<std::string> lines = TakeLines();
  for (const char* line :
       {"[ACPH] [AccPhr] Matching rule:^RS1 <-- NP [ ?, ?, ? ]",
        "[ACPH] [AccPhr] Rule matched successfully.",
        "[ACPH] [AccPhr] Scenario 'NEUTRAL' covers:  (1) DET[ ta ]  (2) N[ kat ] ",
        "[ACPH] [AccPhr] No scenario covering:  (3) V[ sat ] ",
        "[ACPH] [AccPhr] --> Instruction br = S :  (1) DET[ ta ]  (2) N[ kat ] ",
        "[ACPH] [AccPhr] --> Template <prom = [1] ? [1] ? >", "[ACPH] [AccPhr] End rule.>>>>>"}) {
    EXPECT_NE(std::ranges::find(lines, line), lines.end()) << line;
  }
}

TEST_F(RulePhrasing, WithoutAScenarioSetsOnlyEndsEmphasisAndTypes) {
  acc::AccentRules rules = Rules();
  // The scenario still names the positive number, so with the sign turned it no longer covers NP:
  // index 2 stays at -1 and the sentence is one phrase of type T.
  rules.rules[0].rule_set = -rules.rules[0].rule_set;
  EXPECT_EQ(Run(rules), (Result{{0, 1, 3}, {0, -1, -1, -1}, {"T", "", "", ""}}));
}

// A second scenario puts a weak boundary there instead. The cheaper one wins; at equal costs
// and changes the one found first at the vertex, which is the later scenario.
TEST_F(RulePhrasing, ChoosesTheCheapestScenario) {
  // Each tuple holds the costs of NEUTRAL and FOCUS and the strength expected between noun and
  // verb, which is 1 from NEUTRAL and 2 from FOCUS.
  for (const auto& [neutral, focus, strength] : {std::tuple(5u, 3u, 2), {5u, 7u, 1}, {5u, 5u, 2}}) {
    acc::AccentRules rules = Rules();
    rules.rules.push_back({.rule_set = int(atoms["RS2"]), .head = 0, .instructions = 1});
    // Costs and rule sets share one vector. Entry 0 now links to entry 2, the cost of FOCUS; entry
    // 3 names its rule set, and its scenario begins there. Pushing in another order would break
    // these links.
    rules.entries[0] = {true, atoms["NEUTRAL"], neutral, 2};
    rules.entries.push_back({true, atoms["FOCUS"], focus});
    rules.entries.push_back({false, atoms["RS2"]});
    rules.scenarios[1].next = 2;
    rules.scenarios.push_back({"FOCUS", atoms["FOCUS"], 3});
    EXPECT_EQ(Run(rules).strengths[2], strength) << neutral << " " << focus;
  }
}

// The rule on NP needs the one on its noun to have matched first, which it only has when the rule
// on NP is deferred.
TEST_F(RulePhrasing, TestsDeferredRulesLast) {
  for (const auto& [priority, strength] : {std::pair(0u, -1), {1u, 1}}) {
    acc::AccentRules rules = Rules();
    // These become nodes 3 and 4, behind the three of Rules(). Node 3 is the head of the noun's
    // rule, and node 4 asks for a node that RS2 has matched. With priority 0 the rule on NP is
    // tested too early and fails, so index 1 stays at -1.
    rules.nodes.push_back({.kind = acc::kConsFeat, .value = cons["N"]});
    rules.nodes.push_back({.match = acc::kOwn, .kind = acc::kRuleSet, .value = atoms["RS2"]});
    rules.children = {{.first = 4}};
    rules.rules[0].children = 0;
    rules.rules[0].priority = priority;
    rules.rules.push_back({.rule_set = -int(atoms["RS2"]), .head = 3});
    Add(acc::WriteAccentRules(rules));
    ASSERT_OK(kb.LoadData(rsrc()));
    const Result result = Phrase({{"kat"}, {"sat", '.'}}, "S()[NP()[N()<0,1>],V()<1,2>]", &kb);
    EXPECT_EQ(result.strengths[1], strength) << priority;
  }
}

// A rate for NP starts at each of its words and ends behind it.
TEST_F(RulePhrasing, PutsCommandsAroundTheWords) {
  acc::AccentRules rules = Rules();
  rules.instructions[0] = {.type = 3, .value = 4};
  Run(rules);
  // With the value 4, `starts` is -2147481651 and `ends` is -2147482651, which is 997 above the
  // smallest i32.
  const i32 starts = -2147481647 - 4;
  const i32 ends = starts - 1000;
  using Commands = std::vector<std::pair<u32, i32>>;
  // There is one list per boundary. At index 1 the rate of the first word ends before that of the
  // second starts.
  EXPECT_EQ(commands, (std::vector<Commands>{
                          {{1, starts}}, {{1, ends}, {1, starts}}, {{1, ends}}, {{0, 9}}}));
  // The rate now covers just the noun, the last word of NP, from boundary 1 to 2. The same `kb` is
  // loaded again, so nothing of the first rules may remain.
  rules.instructions[0].range = 1;
  rules.instructions[0].right = true;
  Run(rules);
  EXPECT_EQ(commands, (std::vector<Commands>{{}, {{1, starts}}, {{1, ends}}, {{0, 9}}}));
}

// A template accents both words of NP; the default emphasis says which of the two keeps it.
TEST_F(RulePhrasing, LeavesOnePhraseAccentByTheDefaultEmphasis) {
  // With 2, and also with 0, the noun keeps the accent and the article gets 0. With 1 the article
  // keeps it, but the noun drops to 3, not to 0. The verb is a phrase of its own and has 1
  // throughout.
  for (const auto& [emphasis, accents] :
       {std::pair(1u, std::vector<i32>{1, 3, 1}), {2u, {0, 1, 1}}, {0u, {0, 1, 1}}}) {
    acc::AccentRules rules = Rules();
    rules.children = {{.first = 1}};
    rules.rules[0].templates = 0;
    rules.default_emphasis = emphasis;
    EXPECT_EQ(Run(rules).accents, accents) << emphasis;
  }
}

// Each noun is a segment of one scenario, each verb of another: a search through their
// combinations would not end.
TEST_F(RulePhrasing, TwoHundredWordsFinishAtOnce) {
  // `domains = 0` starts the list of costs at entry 0, and both scenarios cost 1. Entries 2 and 3
  // are lists of one rule set each, for the scenarios at 1 and 2; `first_scenario = 1` passes over
  // DEFAULT at 0.
  const acc::AccentRules rules{.nodes = {{.kind = acc::kConsFeat, .value = cons["N"]},
                                         {.kind = acc::kConsFeat, .value = cons["V"]}},
                               .rules = {{.rule_set = int(atoms["RS1"]), .head = 0},
                                         {.rule_set = int(atoms["RS2"]), .head = 1}},
                               .entries = {{true, atoms["NEUTRAL"], 1, 1},
                                           {true, atoms["FOCUS"], 1},
                                           {false, atoms["RS1"]},
                                           {false, atoms["RS2"]}},
                               .scenarios = {{"DEFAULT", atoms["DEFAULT"], 0},
                                             {"NEUTRAL", atoms["NEUTRAL"], 2, 2},
                                             {"FOCUS", atoms["FOCUS"], 3}},
                               .default_emphasis = 2,
                               .domains = 0,
                               .first_scenario = 1};
  Add(acc::WriteAccentRules(rules));
  ASSERT_OK(kb.LoadData(rsrc()));
  const auto sentence = LongSentence(200);
  Result result;
  EXPECT_LT(Time([&] { result = Phrase(sentence.first, sentence.second, &kb); }), 1000);
  std::vector<i32> accents(200, 3);
  accents.back() = 1;
  EXPECT_EQ(result.accents, accents);
}

// Scenarios of equal cost that share one rule set cover the same nouns. However many there are,
// one of them covers every noun.
TEST_F(RulePhrasing, ScenariosThatShareARuleSetGiveOneThroughout) {
  // Nouns stand at every other word, beginning with the first, so 23 words have 12 nouns and 79
  // have 40.
  for (const auto& [length, count] : {std::pair(23, 12u), {79, 10u}}) {
    acc::AccentRules rules{.nodes = {{.kind = acc::kConsFeat, .value = cons["N"]}},
                           .rules = {{.rule_set = int(atoms["RS1"]), .head = 0}},
                           .default_emphasis = 2,
                           .domains = 0,
                           .first_scenario = 1};
    rules.scenarios.push_back({"DEFAULT", atoms["DEFAULT"], 0});
    for (acc::uint32_t k = 0; k < count; ++k) {
      const std::string name = "SC" + std::to_string(k);
      const auto atom = acc::uint32_t(symbols.Atom(name));
      // Entry k is the cost of scenario k, but the scenario itself stands at k + 1, behind
      // DEFAULT, and so links to k + 2. All of them share the rule set list at entry `count`,
      // which is pushed after the loop: with 12 scenarios, entries 0 to 11 are costs and entry 12
      // is RS1.
      rules.entries.push_back({true, atom, 1, k + 1 < count ? k + 1 : acc::kNil});
      rules.scenarios.push_back({name, atom, count, k + 1 < count ? k + 2 : acc::kNil});
    }
    rules.entries.push_back({false, atoms["RS1"]});
    LoadSymbols();
    Add(acc::WriteAccentRules(rules));
    ASSERT_OK(kb.LoadData(rsrc()));
    trace_level = kTraceResults;
    const auto sentence = LongSentence(length);
    EXPECT_EQ(Phrase(sentence.first, sentence.second, &kb).accents.size(), size_t(length));
    std::set<std::string> scenarios;
    int covered = 0;
    for (const std::string& line : TakeLines()) {
      EXPECT_EQ(line.find("***"), std::string::npos) << line;
      const size_t name = line.find("Scenario '");
      if (name == std::string::npos) continue;
      ++covered;
      // The text searched for has 10 characters, so the search for the closing quote starts behind
      // the opening one.
      scenarios.insert(line.substr(name, line.find('\'', name + 10) - name));
    }
    EXPECT_EQ(covered, (length + 1) / 2) << length;
    EXPECT_EQ(scenarios.size(), 1u) << length;
  }
}

// Scenario k covers every noun but the k-th, each noun a run of its own between verbs: the sets of
// them are too many to count the changes. The sentence is phrased all the same, and says so.
TEST_F(RulePhrasing, TooManyCombinationsAreLoggedAndPhrased) {
  constexpr acc::uint32_t kNouns = 40;
  acc::AccentRules rules{.default_emphasis = 2, .domains = 0, .first_scenario = 1};
  rules.scenarios.push_back({"DEFAULT", atoms["DEFAULT"], 0});
  std::string tree = "S()[";
  for (acc::uint32_t w = 0; w < kNouns; ++w) {
    const std::string name = "N" + std::to_string(w);
    rules.nodes.push_back(
        {.kind = acc::kConsFeat, .value = acc::uint32_t(symbols.Constituent(name))});
    rules.rules.push_back({.rule_set = int(symbols.Atom("RS" + name)), .head = w});
    // Noun w spans 2w to 2w + 1, and the verb before it 2w - 1 to 2w: w = 1 adds
    // ",V()<1,2>,N1()<2,3>". The 40 nouns and 39 verbs reach vertex 79.
    tree +=
        (w > 0 ? ",V()<" + std::to_string(2 * w - 1) + "," + std::to_string(2 * w) + ">," : "") +
        name + "()<" + std::to_string(2 * w) + "," + std::to_string(2 * w + 1) + ">";
  }
  // The costs have to be pushed before any rule set, so that they fill entries 0 to 39 and the
  // links to k + 1 hold. The list of scenario k then begins at 40 + 39k, as it leaves out one
  // noun.
  for (acc::uint32_t k = 0; k < kNouns; ++k) {
    const auto atom = acc::uint32_t(symbols.Atom("SC" + std::to_string(k)));
    rules.entries.push_back({true, atom, 1, k + 1 < kNouns ? k + 1 : acc::kNil});
  }
  for (acc::uint32_t k = 0; k < kNouns; ++k) {
    const auto atom = acc::uint32_t(symbols.Atom("SC" + std::to_string(k)));
    rules.scenarios.push_back({"SC" + std::to_string(k), atom, acc::uint32_t(rules.entries.size()),
                               k + 1 < kNouns ? k + 2 : acc::kNil});
    for (acc::uint32_t w = 0; w < kNouns; ++w) {
      if (w == k) continue;
      const auto rule_set = acc::uint32_t(symbols.Atom("RSN" + std::to_string(w)));
      // A list ends at noun 39, except that scenario 39 leaves that one out and ends at 38.
      // Without the second condition its last link would point behind the vector.
      const bool last = w + 1 == kNouns || (w + 2 == kNouns && k + 1 == kNouns);
      rules.entries.push_back(
          {false, rule_set, 0, last ? acc::kNil : acc::uint32_t(rules.entries.size() + 1)});
    }
  }
  LoadSymbols();
  Add(acc::WriteAccentRules(rules));
  ASSERT_OK(kb.LoadData(rsrc()));
  std::vector<Word> words(2 * kNouns - 1, Word{"ka"});
  words.back().punct_after = '.';
  EXPECT_EQ(Phrase(words, tree + "]", &kb).accents.size(), words.size());
  const std::vector<std::string> lines = TakeLines();
  EXPECT_NE(std::ranges::find(lines,
                              "*** too many combinations of scenarios in one sentence: "
                              "changes of scenario not counted"),
            lines.end());
}

// Each of 70 words has a constituent, a rule set and a scenario of its own.
TEST_F(RulePhrasing, ASentenceMayHoldManyScenarios) {
  constexpr acc::uint32_t kWords = 70;
  acc::AccentRules rules{.default_emphasis = 1, .domains = 0, .first_scenario = 1};
  rules.scenarios.push_back({"DEFAULT", atoms["DEFAULT"], 0});
  std::vector<Word> words(kWords, Word{"ka"});
  words.back().punct_after = '.';
  std::string tree = "S()[";
  for (acc::uint32_t w = 0; w < kWords; ++w) {
    const std::string name = "W" + std::to_string(w);
    const auto cons = acc::uint32_t(symbols.Constituent(name));
    const auto rule_set = acc::uint32_t(symbols.Atom("RS" + name));
    rules.nodes.push_back({.kind = acc::kConsFeat, .value = cons});
    rules.rules.push_back({.rule_set = int(rule_set), .head = w});
    rules.entries.push_back(
        {true, acc::uint32_t(symbols.Atom("SC" + name)), 1, w + 1 < kWords ? w + 1 : acc::kNil});
    // The list of scenario w begins at an entry that does not exist yet. The loop below has to
    // push the rule sets in the same order, so that scenario 69 finds RSW69 at entry 139.
    rules.scenarios.push_back({"SC" + name, acc::uint32_t(symbols.Atom("SC" + name)), kWords + w,
                               w + 1 < kWords ? w + 2 : acc::kNil});
    tree +=
        (w > 0 ? "," : "") + name + "()<" + std::to_string(w) + "," + std::to_string(w + 1) + ">";
  }
  for (acc::uint32_t w = 0; w < kWords; ++w)
    rules.entries.push_back({false, acc::uint32_t(symbols.Atom("RSW" + std::to_string(w)))});
  LoadSymbols();
  Add(acc::WriteAccentRules(rules));
  ASSERT_OK(kb.LoadData(rsrc()));
  trace_level = kTraceResults;
  EXPECT_EQ(Phrase(words, tree + "]", &kb).accents.size(), kWords);
  const std::vector<std::string> lines = TakeLines();
  // The trace counts words from 1, so the word inserted as 69 appears as (70).
  EXPECT_NE(std::ranges::find(lines, "[ACPH] [AccPhr] Scenario 'SCW69' covers:  (70) W69[ ka ] "),
            lines.end());
}

// Damaged rules fail the load or the sentence, or phrase it somehow, but never read astray.
TEST_F(RulePhrasing, SurvivesDamagedRules) {
  acc::AccentRules rules = Rules();
  rules.children = {{.first = 1}};
  rules.rules[0].templates = 0;
  rules.rules[0].children = 0;
  const datakit::AnalyserFile intact = acc::WriteAccentRules(rules);
  std::mt19937 random(5);
  int loaded = 0;
  test::TestDictionaries dictionaries(install, language);
  for (int round = 0; round < 300; ++round) {
    datakit::AnalyserFile damaged = intact;
    for (int flip = 0; flip < 3; ++flip) {
      // The first 40 bytes stay intact. One draw in three writes 0xff, the others the low byte of
      // a new random number; the fixed seed repeats the same damage in each run.
      const std::size_t at = 40 + random() % (damaged.bytes.size() - 40);
      damaged.bytes[at] = std::uint8_t(random() % 3 == 0 ? 0xff : random());
    }
    Add(damaged);
    // Refusing the file is a valid outcome, but `kb` is used again in the next round, so a failed
    // load has to leave it loadable.
    if (kb.LoadData(rsrc()).failed()) continue;
    ++loaded;
    MosyntAccPhrState state;
    ASSERT_OK(tts_kx_mosynt_StartAccentPhrasing(env, dictionaries.view(), symtab, &kb, &state));
    for (i32 w = 0; w < 3; ++w) {
      ASSERT_OK(tts_kx_mosynt_InsertAccPhrTermWord(env, state, w, w + 1, u16(w), "ka"));
    }
    (void)tts_kx_mosynt_DoAccentPhrasing(env, state, kTree);
    tts_kx_mosynt_FinishAccentPhrasing(&state);
  }
  // Without this bound the test would pass even if every damaged file were refused and no sentence
  // phrased.
  EXPECT_GT(loaded, 100);
  TakeLines();
}

}  // namespace
}  // namespace kx::mosynt
