// The grammar's parse modes on a toy grammar, against a parser that builds every derivation.
#include <gmock/gmock.h>

#include <random>

#include "tests/fe/wordparsers/japanese/parser_fixture.h"

namespace kx::test {
namespace {

using jparser::Rule;
using jparser::Symbol;

// A symbol is the index of its name in kTestSymbols; Node and Derive rely on that when they turn
// one back into its name.
constexpr Symbol S(std::string_view name) { return jparser::SymbolIn(kTestSymbols, name); }

// One connection cost for all: the text's only path takes each character as a word.
constexpr i32 kRowOfAll[std::size(kTestSymbols) + 1] = {};
constexpr i16 kZeros[std::size(kTestSymbols) + 1] = {};
const jparser::ConnectionRow kZeroRow[] = {{{}, kZeros}};

datakit::JapaneseWords Letters() {
  datakit::JapaneseWords words;
  words.Add("あ", {{"a", "A", 100}}).Add("い", {{"b", "B", 100}}).Add("う", {{"c", "C", 100}});
  return words;
}

// "_begin" is a terminal like the words: it stands before the text as a leaf of its own, and the
// SENTENCE rules need it on their left.
std::vector<jparser::Terminal> Terminals() {
  std::vector<jparser::Terminal> terminals;
  for (const char* name : {"_begin", "a", "b", "c"}) terminals.push_back({S(name), 0});
  return terminals;
}

// A tree as "(category child ...)"; words as their category.
std::string Show(const jparser::Parser& parser, i32 node) {
  const jparser::OutNode& out = parser.node(node);
  const std::string name(parser.tables().NameOf(out.category));
  // A negative index means that there is no such node, so a node without a first child is a word
  // and ends the recursion.
  if (out.first_child < 0) return name;
  std::string text = "(" + name;
  // A node points only to its first child; the others are reached through the chain of siblings,
  // from left to right.
  for (i32 child = out.first_child; child >= 0; child = parser.node(child).next_sibling) {
    text += " " + Show(parser, child);
  }
  return text + ")";
}

// The trees of one result are chained as siblings from `first`, in the order in which the parser
// gives them. A negative `first` gives an empty list.
std::vector<std::string> Trees(const jparser::Parser& parser, const jparser::ParseResult& result) {
  std::vector<std::string> trees;
  for (i32 node = result.first; node >= 0; node = parser.node(node).next_sibling) {
    trees.push_back(Show(parser, node));
  }
  return trees;
}

// Every derivation of a span, as the output shows it ("_" categories hidden), with its cost.
struct Derivation {
  Symbol category;
  std::string text;
  i64 g;
};

std::string Node(Symbol category, const std::vector<std::string>& children) {
  const std::string name(kTestSymbols[size_t(category)]);
  std::string text;
  for (const std::string& child : children) {
    // Hidden children have empty texts and must not leave a blank behind. For SENTENCE over
    // "_begin" and (s c), the texts "" and "(s c)" give (SENTENCE (s c)).
    if (!child.empty()) text += (text.empty() ? "" : " ") + child;
  }
  // A hidden category passes its children's text on without brackets of its own; a shown category
  // with nothing to show gives an empty text too.
  if (name[0] == '_') return text;
  return text.empty() ? "" : "(" + name + " " + text + ")";
}

std::vector<Derivation> Derive(const std::vector<Rule>& rules, const std::vector<Symbol>& leaves,
                               size_t first, size_t last) {
  std::vector<Derivation> found;
  // Both ends of the span are inclusive, so equal ends mean a single leaf. A leaf costs nothing;
  // the cost of a derivation is the sum of its rules.
  if (first == last) {
    const std::string name(kTestSymbols[size_t(leaves[first])]);
    found.push_back({leaves[first], name[0] == '_' ? "" : name, 0});
  }
  // The left part is first to split and the right part split + 1 to last, so neither is ever
  // empty. Nothing is remembered between calls, which is why the texts have to be short.
  for (size_t split = first; split < last; ++split) {
    for (const Derivation& left : Derive(rules, leaves, first, split)) {
      for (const Derivation& right : Derive(rules, leaves, split + 1, last)) {
        for (const Rule& rule : rules) {
          if (rule.left != left.category || rule.right != right.category) continue;
          found.push_back({rule.parent, Node(rule.parent, {left.text, right.text}),
                           rule.cost + left.g + right.g});
        }
      }
    }
  }
  // `found` grows while it is walked, so the loop uses an index and also reaches what it has just
  // added: a becomes a rip, and the rip an s. One-child rules that lead back to their own child
  // would keep it running for ever.
  for (size_t i = 0; i < found.size(); ++i) {
    for (const Rule& rule : rules) {
      if (rule.left != jparser::kNoSymbol || rule.right != found[i].category) continue;
      found.push_back({rule.parent, Node(rule.parent, {found[i].text}), rule.cost + found[i].g});
    }
  }
  return found;
}

class JapaneseGrammar : public testing::Test {
 protected:
  // Parses `text` (あ, い and う are the words a, b and c) with `rules`.
  jparser::ParseResult Parse(const std::string& text, std::vector<Rule> rules,
                             const jparser::Settings& settings,
                             std::span<const jparser::ConditionalAction> actions = kNoActions) {
    // Puts the rules in order of their right symbol, then their left, so a test may list them in
    // whatever order reads best.
    std::sort(rules.begin(), rules.end(), [](const Rule& a, const Rule& b) {
      return a.right != b.right ? a.right < b.right : a.left < b.left;
    });
    // The rules, tables and fixture are members because the tests go on reading the trees through
    // parser() after this method has returned.
    rules_ = rules;
    tables_ = {.settings = settings,
               .symbols = kTestSymbols,
               .connections = {kRowOfAll, kRowOfAll, kZeroRow},
               .rules = rules_,
               .terminals = terminals_,
               .actions = actions};
    // Each call starts with a fresh fixture. That destroys the parser of the call before, so node
    // indices from an earlier result must not be used any more.
    fixture_.emplace();
    fixture_->Open(tables_, Letters());
    jparser::ParseResult result;
    // The test texts are UTF-8, but the parser takes Shift-JIS.
    EXPECT_OK(fixture_->parser().Parse(datakit::ToShiftJis(text), {}, result));
    return result;
  }
  const jparser::Parser& parser() { return fixture_->parser(); }

  // One entry without a condition or an action. An action index of 0 is therefore valid in a rule,
  // and 1 is out of range.
  static constexpr jparser::ConditionalAction kNoActions[] = {{nullptr, {}, 0}};
  std::vector<jparser::Terminal> terminals_ = Terminals();
  std::vector<Rule> rules_;
  jparser::Tables tables_;
  std::optional<ParserFixture> fixture_;
};

std::vector<Rule> RandomGrammar(std::mt19937& random) {
  // The shape of the grammar is fixed and only the costs, 1 to 1000, are random, so it is the
  // cheapest tree that changes from round to round. The -1 says that a rule has no action.
  const auto rule = [&](const char* parent, const char* left, const char* right) {
    return Rule{S(parent),
                left != nullptr ? S(left) : jparser::kNoSymbol,
                S(right),
                0,
                1,
                -1,
                i64(1 + random() % 1000),
                0};
  };
  // A phrase reaches SENTENCE both directly and through s, so ああ has two trees already. The
  // one-child rules lead from a or b to rip and on to s, or from phrase to s, and never back, as
  // Derive requires.
  return {rule("rip", nullptr, "a"),       rule("rip", nullptr, "b"),
          rule("rip", "rip", "c"),         rule("phrase", "rip", "rip"),
          rule("phrase", "a", "phrase"),   rule("phrase", "phrase", "rip"),
          rule("s", nullptr, "phrase"),    rule("s", nullptr, "rip"),
          rule("SENTENCE", "_begin", "s"), rule("SENTENCE", "_begin", "phrase")};
}

std::string RandomText(std::mt19937& random) {
  const char* letters[] = {"あ", "い", "う"};
  std::string text;
  // One to six letters: enough for several trees, yet few enough for Derive to build them all.
  for (size_t length = 1 + random() % 6; length > 0; --length) text += letters[random() % 3];
  return text;
}

std::vector<Symbol> Leaves(const std::string& text) {
  // The begin word comes first, so a text of n characters gives n + 1 leaves. Each character is
  // three bytes long, hence the steps of 3 in the loop.
  std::vector<Symbol> leaves{S("_begin")};
  for (size_t at = 0; at < text.size(); at += 3) {
    leaves.push_back(S(text.substr(at, 3) == "あ" ? "a" : text.substr(at, 3) == "い" ? "b" : "c"));
  }
  return leaves;
}

TEST_F(JapaneseGrammar, ChartParseFindsEveryDerivation) {
  std::mt19937 random(3);
  int several = 0;
  for (int round = 0; round < 40; ++round) {
    const std::vector<Rule> rules = RandomGrammar(random);
    const std::string text = RandomText(random);
    const jparser::ParseResult result = Parse(text, rules, {.parse_mode = 1});
    ASSERT_EQ(result.status, jparser::ParseResult::kFound);
    const std::vector<Symbol> leaves = Leaves(text);
    std::vector<std::string> expected;
    for (const Derivation& d : Derive(rules, leaves, 0, leaves.size() - 1)) {
      // Derivations of the whole span may also end in other categories; only sentences count as
      // trees. A text such as う alone has none, and then both the list and the count must be
      // empty.
      if (d.category == S("SENTENCE")) expected.push_back(d.text);
    }
    std::vector<std::string> trees = Trees(parser(), result);
    // Both lists are sorted because the order of the trees is not under test here. Equal texts are
    // kept, so a tree given twice or left out still shows.
    std::sort(trees.begin(), trees.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(trees, expected) << text;
    EXPECT_EQ(result.count, expected.size());
    // Counts the texts with more than one tree; the check at the end makes sure that the random
    // texts really were ambiguous.
    several += expected.size() > 1;
  }
  EXPECT_GT(several, 10);
}

TEST_F(JapaneseGrammar, AgendaParseFindsTheCheapestDerivationsFirst) {
  std::mt19937 random(5);
  int compared = 0;
  for (int round = 0; round < 40; ++round) {
    const std::vector<Rule> rules = RandomGrammar(random);
    const std::string text = RandomText(random);
    const jparser::ParseResult result = Parse(text, rules, {.max_parse_trees = 3, .parse_mode = 2});
    ASSERT_EQ(result.status, jparser::ParseResult::kFound);
    const std::vector<Symbol> leaves = Leaves(text);
    std::vector<Derivation> sentences;
    for (const Derivation& d : Derive(rules, leaves, 0, leaves.size() - 1)) {
      if (d.category == S("SENTENCE")) sentences.push_back(d);
    }
    // Unlike in the chart test the order matters: the trees must come cheapest first, and at most
    // three of them.
    std::stable_sort(sentences.begin(), sentences.end(),
                     [](const Derivation& a, const Derivation& b) { return a.g < b.g; });
    std::vector<std::string> expected;
    bool ties = false;
    for (size_t i = 0; i < std::min<size_t>(3, sentences.size()); ++i) {
      // Looks one place beyond the trees that are compared: if the third and the fourth cost the
      // same, either may be the third. The first test keeps the index within the list.
      ties |= i + 1 < sentences.size() && sentences[i].g == sentences[i + 1].g;
      expected.push_back(sentences[i].text);
    }
    if (ties) continue;
    EXPECT_EQ(Trees(parser(), result), expected) << text;
    ++compared;
  }
  // Rounds with ties are left out, so this makes sure that most of the 40 were still compared.
  EXPECT_GT(compared, 25);
}

// The parser opens only on tables that it can use.
TEST_F(JapaneseGrammar, TheParserRefusesTablesThatItCannotUse) {
  static constexpr jparser::ConditionalAction kTwoActions[] = {{nullptr, {}, 0}, {nullptr, {}, 0}};
  const std::vector<Rule> second_action = {{S("rip"), jparser::kNoSymbol, S("a"), 0, 1, 1, 1, 0}};
  const std::vector<Rule> first_action = {{S("rip"), jparser::kNoSymbol, S("a"), 0, 1, 0, 1, 0}};
  // Starts from the default settings and makes one change, so a refusal can only come from that
  // change.
  const auto with = [](auto change) {
    jparser::Settings settings;
    change(settings);
    return settings;
  };
  const jparser::Settings plain;
  const jparser::Settings parsing_off = with([](auto& s) { s.parsing_off = 1; });
  // These four names come close to real symbols but differ from them by an underscore or in their
  // letters. The changes are spread over steps 0, 1 and 2, so checking only the first step would
  // not be enough.
  const jparser::Settings no_begin = with([](auto& s) { s.begin_symbol = "begin"; });
  const jparser::Settings no_goal = with([](auto& s) { s.step_goal[2] = "sentence"; });
  const jparser::Settings no_fallback = with([](auto& s) { s.step_fallback[0] = "rip_"; });
  const jparser::Settings no_sentence = with([](auto& s) { s.step_sentence[1] = "S"; });
  // The cases hold references, so the rules and settings above have names that outlive the loop.
  // The number of actions must fit the rules: index 1 with two actions is accepted, but index 1
  // with one action is refused, and so are two actions that no rule uses.
  const struct {
    const std::vector<Rule>& rules;
    std::span<const jparser::ConditionalAction> actions;
    const jparser::Settings& settings;
    u32 code;
  } cases[] = {
      {first_action, kNoActions, plain, 0},           {second_action, kTwoActions, plain, 0},
      {second_action, kNoActions, plain, 0x8c200002}, {{}, kTwoActions, plain, 0x8c200002},
      {{}, kNoActions, parsing_off, 0x8c202100},      {{}, kNoActions, no_begin, 0x8c202100},
      {{}, kNoActions, no_goal, 0x8c202100},          {{}, kNoActions, no_fallback, 0x8c202100},
      {{}, kNoActions, no_sentence, 0x8c202100},
  };
  TestInstall install;
  const Log log(install.rsrc(), jparser::kModule);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const jparser::Tables tables{.settings = cases[i].settings,
                                 .symbols = kTestSymbols,
                                 .connections = {kRowOfAll, kRowOfAll, kZeroRow},
                                 .rules = cases[i].rules,
                                 .terminals = terminals_,
                                 .actions = cases[i].actions};
    jparser::Parser parser(install.heap, log, tables, {});
    EXPECT_EQ(parser.Open(), cases[i].code) << i;
  }
}

TEST_F(JapaneseGrammar, StepsBridgeWhatNoRuleCovers) {
  const jparser::ParseResult result = Parse("あいう", {}, {});
  ASSERT_EQ(result.status, jparser::ParseResult::kFound);
  // There are no rules, so every level above the words comes from the steps: the three words are
  // gathered into a rip, and each later step wraps what the one before left.
  EXPECT_THAT(Trees(parser(), result),
              ::testing::ElementsAre("(SENTENCE (phrase (minor_phrase (rip a b c))))"));
}

TEST_F(JapaneseGrammar, StepsPromoteTheirSentencesAndCoverTheLastStep) {
  // Without a time limit the first step finds a sentence over a rip, whose rip and begin word
  // go on to the second step; no rule of that step applies, so its cover bridges the rip.
  jparser::Settings settings;
  settings.step_time_switch = {-1, -1, -1, -1, -1};
  settings.step_prune_window = {-1, -1, -1, -1, -1};
  // With two steps the climb stops after minor_phrase, which is why the tree below has no phrase,
  // unlike the one in the test above.
  settings.step_count = 2;
  const std::vector<Rule> rules = {
      {S("rip"), jparser::kNoSymbol, S("a"), 0, 1, -1, 1, 0},
      {S("SENTENCE"), S("_begin"), S("rip"), 0, 1, -1, 1, 0},
  };
  const jparser::ParseResult result = Parse("あ", rules, settings);
  ASSERT_EQ(result.status, jparser::ParseResult::kFound);
  EXPECT_THAT(Trees(parser(), result), ::testing::ElementsAre("(SENTENCE (minor_phrase (rip a)))"));
}

// A rip over a gets f = "yes". An s needs a rip with that value, a phrase a rip with another
// value, which a rip over b lacks; an s over a word needs that word to be a c.
constexpr jparser::Action kMarkA[] = {
    {.kind = jparser::Action::kAssign,
     .target = {S("rip"), 0, "f"},
     .value = {.literal = true, .text = "yes"}},
    // A value that cannot be found changes nothing.
    {.kind = jparser::Action::kAssign,
     .target = {S("rip"), 0, "f"},
     .value = {.literal = false, .ref = {S("c"), 1, "f"}}},
};
// The number in a reference tells the nodes of a rule apart: 0 is the parent being built, as in
// the target of kMarkA, and 1 the child that is read here.
constexpr jparser::Condition kHasYes{.op = jparser::Condition::kEqual,
                                     .left = {.literal = false, .ref = {S("rip"), 1, "f"}},
                                     .right = {.literal = true, .text = "yes"}};
// No action sets POS; it reads the category of the node itself, so this holds for every rip.
constexpr jparser::Condition kPosIsRip{.op = jparser::Condition::kEqual,
                                       .left = {.literal = false, .ref = {S("rip"), 1, "POS"}},
                                       .right = {.literal = true, .text = "rip"}};
// A missing value does not count as different. For い the rip has no f, so this condition fails
// just as kHasYes does.
constexpr jparser::Condition kNoG{.op = jparser::Condition::kNotEqual,
                                  .left = {.literal = false, .ref = {S("rip"), 1, "f"}},
                                  .right = {.literal = true, .text = "yes"}};
constexpr jparser::Condition kBoth{
    .op = jparser::Condition::kAnd, .first = &kHasYes, .second = &kPosIsRip};
// No attribute is named, so the question is only whether the child is a c.
constexpr jparser::Condition kOverC{.op = jparser::Condition::kExists,
                                    .left = {.literal = false, .ref = {S("c"), 1, ""}}};
// Rules name these entries by index. The first has no condition, so it applies whenever its rule
// does; the others have no actions and only decide whether their rule may be used.
constexpr jparser::ConditionalAction kActions[] = {
    {nullptr, kMarkA, 0}, {&kBoth, {}, 0}, {&kNoG, {}, 0}, {&kOverC, {}, 0}};

TEST_F(JapaneseGrammar, ConditionsReadTheAttributesThatActionsSet) {
  const std::vector<Rule> rules = {
      {S("rip"), jparser::kNoSymbol, S("a"), 0, 1, 0, 1, 0},
      {S("rip"), jparser::kNoSymbol, S("b"), 0, 1, -1, 1, 0},
      {S("s"), jparser::kNoSymbol, S("rip"), 0, 1, 1, 1, 0},
      {S("phrase"), jparser::kNoSymbol, S("rip"), 0, 1, 2, 1, 0},
      {S("s"), jparser::kNoSymbol, S("c"), 0, 1, 3, 1, 0},
      {S("s"), jparser::kNoSymbol, S("b"), 0, 1, 3, 1, 0},
      {S("SENTENCE"), S("_begin"), S("s"), 0, 1, -1, 1, 0},
      {S("SENTENCE"), S("_begin"), S("phrase"), 0, 1, -1, 1, 0},
  };
  // For あ the rip is marked, so s passes and phrase does not. For い the unmarked rip allows
  // neither, and s directly over b fails as b is not c. For う only s over c is left.
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"あ", {"(SENTENCE (s (rip a)))"}},
      {"い", {}},
      {"う", {"(SENTENCE (s c))"}},
  };
  for (const auto& [text, expected] : cases) {
    const jparser::ParseResult result = Parse(text, rules, {.parse_mode = 1}, kActions);
    EXPECT_EQ(Trees(parser(), result), expected) << text;
  }
  // Rules that are ignored let every tree through.
  const jparser::ParseResult result =
      Parse("あ", rules, {.parse_mode = 2, .ignore_rules = true}, kActions);
  EXPECT_EQ(Trees(parser(), result), std::vector<std::string>{"(SENTENCE (s (rip a)))"});
}

}  // namespace
}  // namespace kx::test
