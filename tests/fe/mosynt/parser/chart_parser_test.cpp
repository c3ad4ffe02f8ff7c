/*
 * Compares the chart parser with a simple exhaustive one on random grammars, and uses small fixed
 * grammars to show single rules of its work, such as refused terminals, the edge limit, pruning
 * and what it gives without a full analysis. Load writes a grammar to a file and reads it back,
 * Start creates a parse from it, Insert adds terminals, and Parse runs it and returns the tree as
 * text. They must be called in that order, with a new Start for each parse.
 */
#include <map>
#include <random>

#include "datakit/mosynt/grammar_writer.h"
#include "fe/mosynt/data/constituents.h"
#include "fe/mosynt/parser/sentence_analysis.h"
#include "tests/support/mosynt/test_analyser.h"

namespace kx::mosynt {
namespace {

using datakit::Features;
using datakit::GrammarRule;
using datakit::SentenceGrammar;
using Lines = std::vector<std::string>;

// Ground features, and the cheapest derivation of a constituent with them over one span.
using Item = std::pair<int, Features>;
using Cell = std::map<Item, int>;

// Derives every constituent over every span, rule by rule, until nothing gets cheaper.
class BruteForceParser {
 public:
  struct Terminal {
    int start, end;
    Item item;
    int cost;
  };

  // Works from short spans to long ones, because a rule with two daughters draws on shorter spans
  // or on the empty one. The empty span is therefore closed before all others, and a longer cell
  // can rely on finished shorter ones.
  BruteForceParser(const SentenceGrammar& grammar, int length, const std::vector<Terminal>& terms)
      : grammar_(grammar), cells_(length + 1, std::vector<Cell>(length + 1)) {
    for (const GrammarRule& rule : grammar.rules) {
      // A first daughter of 0 marks a rule that derives nothing. Its mother's features are entered
      // as they stand, so they must be atoms already.
      if (rule.first == 0) Improve(empty_, {rule.mother, rule.mother_features}, rule.cost, {});
    }
    Close(empty_, {});
    for (int span = 1; span <= length; ++span) {
      for (int start = 0; start + span <= length; ++start) {
        Cell& cell = cells_[start][start + span];
        std::set<Item> terminals;
        for (const Terminal& term : terms) {
          if (term.start != start || term.end != start + span) continue;
          // Replaces any cost already there, so of two equal terminals the later one would count.
          // The caller avoids such pairs.
          cell[term.item] = term.cost;
          terminals.insert(term.item);
        }
        Close(cell, terminals, start, start + span);
      }
    }
  }

  const Cell& At(int start, int end) const { return cells_[start][end]; }

 private:
  // The rule's variables as the daughters bind them; false when they do not match.
  static bool Match(const Features& wanted, const Features& found, std::map<int, int>& bindings) {
    if (wanted.size() != found.size()) return false;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      // The first place with a variable binds it and later ones must agree: (0,0) matches (A,A)
      // but not (A,B). The map is shared by both daughters of a rule, which ties their variables
      // together. A mismatch leaves it partly filled, so each attempt needs a new one.
      if (wanted[i] < 0) {
        if (wanted[i] != found[i]) return false;
      } else if (bindings.try_emplace(wanted[i], found[i]).first->second != found[i]) {
        return false;
      }
    }
    return true;
  }

  static Features Bind(const Features& mother, const std::map<int, int>& bindings) {
    Features bound;
    // at() throws on a variable that no daughter has bound, so a grammar must not have one in a
    // mother.
    for (const int feature : mother) bound.push_back(feature < 0 ? feature : bindings.at(feature));
    return bound;
  }

  static bool Improve(Cell& cell, const Item& item, int cost, const std::set<Item>& terminals) {
    // A derivation never changes the cost of a terminal with the same features, not even when it
    // is cheaper. The chart parser keeps the same rule.
    if (terminals.contains(item)) return false;
    const auto [place, added] = cell.try_emplace(item, cost);
    // An equal cost is no improvement. Costs must strictly fall to count as a change, which lets
    // Close come to an end even when rules form a cycle.
    if (!added && cost >= place->second) return false;
    place->second = cost;
    return true;
  }

  // Pairs of daughters for the span; the first of each pair ends where the second starts.
  std::vector<std::pair<const Cell*, const Cell*>> Splits(Cell& cell, int start, int end) const {
    // One daughter may cover nothing, so the cell is also paired with the empty span, and thus
    // with itself. For 0 to 2 the pairs are empty with 0-2, 0-2 with empty, and 0-1 with 1-2.
    std::vector<std::pair<const Cell*, const Cell*>> splits{{&empty_, &cell}, {&cell, &empty_}};
    for (int middle = start + 1; middle < end; ++middle) {
      splits.push_back({&cells_[start][middle], &cells_[middle][end]});
    }
    // For the empty span the cell is the empty one itself, and both pairs above would be the same.
    if (start == end) splits = {{&empty_, &empty_}};
    return splits;
  }

  void Close(Cell& cell, const std::set<Item>& terminals, int start = 0, int end = 0) {
    for (bool changed = true; changed;) {
      changed = false;
      for (const GrammarRule& rule : grammar_.rules) {
        if (rule.first == 0) continue;
        // Results are collected first and entered after the loops, so the cell does not change
        // while it is being walked. What they add is used in the next round.
        std::vector<std::pair<Item, int>> derived;
        if (rule.second == 0) {
          for (const auto& [item, cost] : cell) {
            std::map<int, int> bindings;
            if (item.first == rule.first && Match(rule.first_features, item.second, bindings)) {
              derived.push_back({{rule.mother, Bind(rule.mother_features, bindings)}, cost});
            }
          }
        }
        // For a rule with one daughter this is an empty list of the type that Splits returns, so
        // the loop does nothing.
        for (const auto& [left, right] :
             rule.second != 0 ? Splits(cell, start, end) : decltype(Splits(cell, 0, 0)){}) {
          for (const auto& [first, first_cost] : *left) {
            for (const auto& [second, second_cost] : *right) {
              std::map<int, int> bindings;
              if (first.first == rule.first && second.first == rule.second &&
                  Match(rule.first_features, first.second, bindings) &&
                  Match(rule.second_features, second.second, bindings)) {
                derived.push_back({{rule.mother, Bind(rule.mother_features, bindings)},
                                   first_cost + second_cost});
              }
            }
          }
        }
        for (const auto& [item, cost] : derived) {
          // The operator |= calls Improve for each item; a short-circuiting "or" would skip the
          // rest after the first change.
          changed |= Improve(cell, item, cost + rule.cost, terminals);
        }
      }
    }
  }

  // Held by reference, so the grammar must outlive the parser.
  const SentenceGrammar& grammar_;
  Cell empty_;
  std::vector<std::vector<Cell>> cells_;
};

struct ChartParser : testing::Test, test::TestAnalyser {
  ChartParser() {
    for (int c = 1; c <= 4; ++c) cons.push_back(symbols.Constituent("C" + std::to_string(c)));
    // Atoms are kept as negative numbers, which tells them from variables, numbered from 0.
    for (const char* name : {"A", "B"}) atoms.push_back(-symbols.Atom(name));
    symbols.Constituent("MOSYNTDUMMYCONSFEAT");
    LoadSymbols();
  }

  void Load(const SentenceGrammar& grammar) {
    Add(datakit::WriteSentenceGrammar(grammar));
    ASSERT_OK(sgram.ReadFromRiff(rsrc()));
  }

  // The default limit is far beyond what these small grammars create, so it matters only where a
  // test passes its own.
  void Start(i32 limit = 1 << 30, i32 trace_level = kTraceOff) {
    ASSERT_OK(ParseDesc::CreateAndInitParseDesc(env, trace_level, symtab, sgram, limit, parse));
  }

  void Insert(int start, int end, int constituent, const Features& features, int cost) {
    FeatList feats;
    for (const int feature : features) feats.Add(Feature(feature));
    Owned<TermInfo> info;
    ASSERT_OK(info.Create(env.heap()));
    // A refused terminal also returns success and only reports a line, so tests that expect a
    // refusal look at the lines.
    ASSERT_OK(parse->InsertTerminalEdge(start, end, constituent, feats, std::move(info), cost));
  }

  std::string Parse() {
    SyntTree tree(env.heap());
    EXPECT_OK(parse->DoParse());
    EXPECT_OK(parse->GetOptimalTree(tree));
    TextArray<20000> text;
    tts_kx_mosynt_SyntTreeToString(symtab, tree.span(), text);
    return std::string(text.view());
  }

  // Each rule's daughters have the arity of their constituent; the mother's features are atoms or
  // variables that a daughter binds.
  SentenceGrammar RandomGrammar() {
    SentenceGrammar grammar{.start = cons[0]};
    for (int c : cons) arity[c] = int(random() % 3);
    // Without a variable list this draws features for a daughter: half of them are variables 0 to
    // 2, noted in bound. With a list it draws for a mother, which takes its variables from the
    // list, or atoms when the list is empty.
    const auto features = [&](int constituent, std::vector<int>* variables) {
      Features list;
      for (int i = 0; i < arity[constituent]; ++i) {
        const bool variable = variables == nullptr ? random() % 2 : random() % 3 != 0;
        if (variables == nullptr && variable) {
          const int number = int(random() % 3);
          bound.push_back(number);
          list.push_back(number);
        } else if (variables != nullptr && variable && !variables->empty()) {
          list.push_back((*variables)[random() % variables->size()]);
        } else {
          list.push_back(atoms[random() % 2]);
        }
      }
      return list;
    };
    const auto pick = [&] { return cons[random() % cons.size()]; };
    const int rule_count = 4 + int(random() % 10);
    for (int r = 0; r < rule_count; ++r) {
      const int kind = int(random() % 6);  // 0 empty, 1 and 2 unary, else binary
      // A third of the rules get the start constituent outright and a quarter of the rest by
      // chance, about half in all. More rounds thus have a full analysis to compare.
      GrammarRule rule{.mother = random() % 3 == 0 ? grammar.start : pick(),
                       .cost = int(random() % 6),
                       .invisible = random() % 4 == 0};
      // Variables belong to one rule, so those of the rule before must not be offered to this
      // mother.
      bound.clear();
      if (kind > 0) {
        rule.first = pick();
        rule.first_features = features(rule.first, nullptr);
      }
      if (kind > 2) {
        rule.second = pick();
        rule.second_features = features(rule.second, nullptr);
      }
      rule.mother_features = features(rule.mother, kind == 0 ? nullptr : &bound);
      if (kind == 0) {
        // With no daughter to bind them, variables drawn here would have no value, so each feature
        // becomes the first atom.
        for (int& feature : rule.mother_features) feature = atoms[0];
      }
      // The comparison below expects a single root and reads the total cost from it, so the start
      // is kept visible.
      if (rule.mother == grammar.start) rule.invisible = false;
      grammar.rules.push_back(rule);
    }
    grammar.rule_buckets = 1 + int(random() % 4);
    return grammar;
  }

  std::mt19937 random{7};
  std::vector<int> cons;
  std::vector<int> atoms;
  std::map<int, int> arity;
  std::vector<int> bound;
  KbSGram sgram;
  Owned<ParseDesc> parse;
};

// The terminals of a tree, in order.
void Leaves(const SyntNode& node, std::vector<std::pair<int, int>>& spans) {
  if (node.terminal) spans.push_back({node.start, node.end});
  for (const SyntNode& child : node.children) Leaves(child, spans);
}

TEST_F(ChartParser, FindsTheCheapestTreeOfRandomGrammars) {
  int complete = 0;
  for (int round = 0; round < 500; ++round) {
    const SentenceGrammar grammar = RandomGrammar();
    Load(grammar);
    const int length = 1 + int(random() % 4);
    std::vector<BruteForceParser::Terminal> terms;
    for (int word = 0; word < length; ++word) {
      // The condition adds one, so about one word in five covers two positions where there is
      // room. With a length of 3, word 1 may end at 3, but word 2 always does.
      const int end = word + 1 + (word + 2 <= length && random() % 5 == 0);
      std::set<int> used;
      for (int reading = 0, count = 1 + int(random() % 2); reading < count; ++reading) {
        const int constituent = cons[random() % cons.size()];
        // One reading for each constituent: the reference keeps only the last cost of equal
        // terminals, so a repeated one could make the two parsers differ.
        if (!used.insert(constituent).second) continue;
        Features features;
        for (int i = 0; i < arity[constituent]; ++i) features.push_back(atoms[random() % 2]);
        terms.push_back({word, end, {constituent, features}, int(random() % 4)});
      }
    }
    Start();
    for (const auto& term : terms) {
      Insert(term.start, term.end, term.item.first, term.item.second, term.cost);
    }
    SyntTree tree(env.heap());
    ASSERT_OK(parse->DoParse());
    ASSERT_OK(parse->GetOptimalTree(tree));

    const BruteForceParser reference(grammar, length, terms);
    std::optional<int> cheapest;
    for (const auto& [item, cost] : reference.At(0, length)) {
      if (item.first == grammar.start && (!cheapest || cost < *cheapest)) cheapest = cost;
    }
    // Without a full analysis the parser still returns a tree, but the reference has no cost to
    // hold against it.
    if (!cheapest) continue;
    ++complete;
    ASSERT_EQ(tree.size(), 1u) << round;
    // Only the cost is compared, since several trees may share the lowest one.
    EXPECT_EQ(tree[0].cost, *cheapest) << round;
    std::vector<std::pair<int, int>> spans;
    Leaves(tree[0], spans);
    for (std::size_t i = 0; i < spans.size(); ++i) {
      // The leaves must form one chain from 0 to the length, each starting where the one before
      // ended.
      EXPECT_EQ(spans[i].first, i == 0 ? 0 : spans[i - 1].second) << round;
    }
    EXPECT_EQ(spans.empty() ? 0 : spans.back().second, length) << round;
  }
  // Guards against a test that passes because nearly all rounds were skipped.
  EXPECT_GT(complete, 150);
  EXPECT_EQ(TakeLines(), Lines{});
}

// A damaged grammar fails the load or the parse, or gives some tree, but never reads astray.
TEST_F(ChartParser, SurvivesDamagedGrammars) {
  int parsed = 0;
  for (int round = 0; round < 300; ++round) {
    SentenceGrammar grammar = RandomGrammar();
    // RandomGrammar sets no followers, so they are added here to let the damage reach them too.
    grammar.followers = {{cons[1], {cons[2], cons[3]}}, {cons[2], {cons[1]}}};
    datakit::AnalyserFile file = datakit::WriteSentenceGrammar(grammar);
    for (int flip = 0; flip < 3; ++flip) {
      // The first 40 bytes stay intact. At least a third of the changes write 0xff, which makes
      // very large or negative numbers likely.
      const std::size_t at = 40 + random() % (file.bytes.size() - 40);
      file.bytes[at] = std::uint8_t(random() % 3 == 0 ? 0xff : random());
    }
    Add(file);
    if (sgram.ReadFromRiff(rsrc()).failed()) continue;
    if (ParseDesc::CreateAndInitParseDesc(env, kTraceOff, symtab, sgram, 1 << 30, parse).failed()) {
      continue;
    }
    // The terminals have no features, whatever number the grammar uses for the constituent.
    for (int word = 0; word < 4; ++word) Insert(word, word + 1, cons[random() % 4], {}, 0);
    SyntTree tree(env.heap());
    if (parse->DoParse().ok() && parse->GetOptimalTree(tree).ok()) ++parsed;
  }
  EXPECT_GT(parsed, 100);
  // Damaged grammars may report messages; they are taken and dropped.
  TakeLines();
}

TEST_F(ChartParser, RefusesTerminalsOutsideThePositions) {
  Load({.start = cons[0]});
  Start();
  // The start is checked before the order of the two ends: 5001 to 4000 is reported for its start,
  // not for running backwards.
  const std::tuple<int, int, int, const char*> cases[] = {
      {-1, 1, cons[1], "tried to insert terminal sentence edge starting at position -1"},
      {0, 5001, cons[1], "impossible to insert terminal sentence edge ending at position 5001"},
      {5001, 4000, cons[1],
       "impossible to insert terminal sentence edge starting at position 5001"},
      {3, 3, cons[1], "impossible to insert terminal sentence edge from position 3 to position 3"},
      {4, 2, cons[1], "impossible to insert terminal sentence edge from position 4 to position 2"},
      {0, 1, -1, "tried to insert terminal sentence edge with constituent id < 0: -1"}};
  for (const auto& [start, end, constituent, message] : cases) {
    Insert(start, end, constituent, {}, 0);
    EXPECT_EQ(TakeLines(), Lines{message});
  }
  // None of the refused terminals has left an edge, so only the start constituent over an empty
  // span remains.
  EXPECT_EQ(Parse(), "C1()<0,0>");
}

TEST_F(ChartParser, NeverReplacesATerminalByADerivation) {
  // C2 derived from C3 would cost 0 against 50 for the terminal C2, but the terminal stays. The
  // tree therefore shows C2 as a leaf, without C3 below it.
  Load({.start = cons[0],
        .rules = {{.mother = cons[1], .first = cons[2]}, {.mother = cons[0], .first = cons[1]}}});
  Start(kDefaultEdgeLimit, kTraceResults);
  Insert(0, 1, cons[2], {}, 0);
  Insert(0, 1, cons[1], {}, 50);
  EXPECT_EQ(Parse(), "C1()[C2()<0,1>]");
  EXPECT_EQ(TakeLines(), Lines{"***** illegal attempt to replace terminal constituent 'C2()' by "
                               "rule-generated identical constituent"});
}

TEST_F(ChartParser, TracesItsWork) {
  Load({.start = cons[0],
        .rules = {{.mother = cons[1], .first = cons[2]},
                  {.mother = cons[0], .first = cons[3], .second = cons[1]}}});
  Start(kDefaultEdgeLimit, kTraceDetails);
  Insert(0, 1, cons[3], {}, 0);
  Insert(1, 2, cons[2], {}, 0);
  EXPECT_EQ(Parse(), "C1()[C4()<0,1>,C2()[C3()<1,2>]]");
  const Lines lines = TakeLines();
  // Only these lines are looked for, in no fixed order. They follow one path: C3 enters, completes
  // C2 alone with no second subedge, then C4 is found to its left and the two make C1.
  for (const char* line :
       {"inserted terminal edge C3 () from pos 1 to pos 2", "treating agenda in position 2",
        "  treating agenda edge C3 () from pos 1 to pos 2", "    trying to directly complete C2 ()",
        "inserted edge C2 () from pos 1 to pos 2", "subedge1 C3 () from pos 1 to pos 2",
        "subedge2 NIL", "    looking for left edge C4 () to complete C1 ()",
        "      found left edge; trying unification", "inserted edge C1 () from pos 0 to pos 2"}) {
    EXPECT_NE(std::ranges::find(lines, line), lines.end()) << line;
  }
}

TEST_F(ChartParser, CreatesOneRuleEdgeBeyondTheLimitAtEachPosition) {
  Load({.start = cons[0],
        .rules = {{.mother = cons[1], .first = cons[2], .cost = 1},
                  {.mother = cons[0], .first = cons[1]}}});
  // With limit 0 the edge for C2 is still created, but not the C1 above it. No analysis is left,
  // and the chain uses C3 at cost 0 rather than C2 at cost 1. With limit 1 there is room for C1 as
  // well.
  for (const auto& [limit, tree] :
       {std::pair(0, "C1()[C3()<0,1>]"), {1, "C1()[C2()[C3()<0,1>]]"}}) {
    Start(limit);
    Insert(0, 1, cons[2], {}, 0);
    EXPECT_EQ(Parse(), tree) << limit;
  }
}

// Position 2 is reached by no edge, so an edge that starts there is not connected.
TEST_F(ChartParser, WithoutAnAnalysisFollowsTheBestConnectedChain) {
  Load({.start = cons[0]});
  // The connected chain is taken although it costs 6000 and the broken one only 3000. Without the
  // bridge the broken one is returned, with its gap from 1 to 2.
  for (const auto& [bridge, tree, cost] :
       {std::tuple(true, "C1()[C4()<0,3>]", 6000), {false, "C1()[C2()<0,1>,C3()<2,3>]", 3000}}) {
    Start();
    Insert(0, 1, cons[1], {}, 0);
    Insert(2, 3, cons[2], {}, 0);
    if (bridge) Insert(0, 3, cons[3], {}, 5000);
    SyntTree parsed(env.heap());
    ASSERT_OK(parse->DoParse());
    ASSERT_OK(parse->GetOptimalTree(parsed));
    TextArray<200> text;
    tts_kx_mosynt_SyntTreeToString(symtab, parsed.span(), text);
    EXPECT_EQ(text.view(), tree);
    EXPECT_EQ(parsed[0].cost, cost);
  }
}

// The cheaper first word can be followed by nothing, so it is gone when the second is parsed.
TEST_F(ChartParser, PrunesEdgesThatNoFollowingTerminalContinues) {
  // C4 gives the cheaper tree, 3 against 0 + 10 for C2. With the followers given, C2 may stand
  // before C3 but C4 has no entry, so C4 is pruned and the dearer tree remains.
  for (const auto& [followers, tree] :
       {std::pair(true, "C1()[C2()<0,1>,C3()<1,2>]"), {false, "C1()[C4()<0,1>,C3()<1,2>]"}}) {
    SentenceGrammar grammar{
        .start = cons[0],
        .rules = {{.mother = cons[0], .first = cons[3], .second = cons[2]},
                  {.mother = cons[0], .first = cons[1], .second = cons[2], .cost = 10}}};
    // With no followers at all nothing is pruned, as the second case shows.
    if (followers) grammar.followers = {{cons[1], {cons[2]}}};
    Load(grammar);
    Start();
    Insert(0, 1, cons[1], {}, 0);
    Insert(0, 1, cons[3], {}, 3);
    Insert(1, 2, cons[2], {}, 0);
    EXPECT_EQ(Parse(), tree);
  }
}

}  // namespace
}  // namespace kx::mosynt
