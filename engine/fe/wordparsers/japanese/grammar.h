// The grammar over the words of the table: partial trees by the binary grammar, ranked by cost,
// with conditions and actions on attributes, in one of three modes. Mode 3 builds the sentence in
// steps and bridges what no rule covers with fall-back categories.
#pragma once

#include "fe/wordparsers/japanese/parser.h"

namespace kx::jparser {

// Works on the parser's table of trees, for one parse.
class Grammar {
 public:
  explicit Grammar(Parser& parser)
      : p_(parser), t_(parser.tables_), s_(parser.tables_.settings), agenda_(parser.heap_) {}

  ErrorCode Run(ParseResult& result);

 private:
  // The chart parse checks the conditions of its binary rules whatever the settings say, and
  // those of its unary rules as they say.
  enum class Mode { kChart, kChartUnary, kAgenda, kSteps };

  // On the agenda the cheapest f comes first, and of equal f the latest.
  struct Item {
    i64 f;
    u64 order;
    i32 tree;
  };

  Tree& tree(i32 index) { return p_.trees_[size_t(index)]; }
  u32 positions() const { return p_.positions_; }
  u32 End(i32 index) { return tree(index).start + tree(index).key; }
  bool SpansAll(i32 index) { return tree(index).start == 0 && tree(index).key + 1 == positions(); }

  ErrorCode ParseChart(ParseResult& result);
  ErrorCode ParseAgenda(ParseResult& result);
  ErrorCode ParseSteps(ParseResult& result);

  ErrorCode Seed();
  ErrorCode Push(i32 tree);
  i32 Pop();
  ErrorCode Combine(i32 taken, Mode mode);
  ErrorCode CombineWithCell(i32 taken, u32 start, u32 key, bool as_left, Mode mode);
  ErrorCode Apply(i32 left, i32 right, Mode mode);
  ErrorCode ApplyRule(const Rule& rule, i32 left, i32 right, Mode mode);
  bool Carries(i32 index);
  bool RuleInStep(const ConditionalAction* action, i32 left, i32 right);
  Tree Candidate(const Rule& rule, i32 left, i32 right);
  ErrorCode Admits(const Condition* condition, const Tree& candidate, bool& holds);
  bool Pruned(i32 index, i32 window, i32 from);
  bool Duplicate(const Tree& candidate);
  ErrorCode File(Tree candidate, bool limited, i32& filed);

  bool Holds(const Condition* condition, i32 index);
  bool ValueOf(const Operand& operand, i32 index, std::string_view& value);
  bool Find(i32 index, const AttributeRef& ref, bool exists, std::string_view& value, bool& matched,
            u32 depth);
  std::optional<std::string_view> AttributeOf(i32 index, std::string_view name);
  ErrorCode Execute(std::span<const Action> actions, i32 index, bool& done, u32 depth);
  ErrorCode Assign(i32 index, std::string_view name, std::string_view value);

  ErrorCode Promote(i32 index, Symbol category, u32 step, u32 depth);
  ErrorCode EndStep(Vector<i32>& found);
  ErrorCode Cover(u32 step, bool final, i32& root);
  i32 Longest(u32 start, Symbol first, Symbol second, bool any_word);
  // A list of output nodes, joined by their next siblings.
  struct Copied {
    i32 head = -1;
    i32 tail = -1;
  };
  ErrorCode Keep(i32 index, u32 step, i32 root, Copied& children);
  ErrorCode Bridge(u32 step, u32 position, i32& bridge, u32& next);
  ErrorCode Append(ParseResult& result, i32 index);
  Copied Join(Copied first, Copied second);
  ErrorCode Copy(i32 index, Copied& copy, u32 depth);
  ErrorCode NewNode(OutNode node, i32& added);

  Parser& p_;
  const Tables& t_;
  const Settings& s_;  // those of t_
  Vector<Item> agenda_;
  u64 inserted_ = 0;
  u32 reach_ = 0;  // the length key of the longest goal tree from the start
  u32 step_ = 0;
  Symbol goal_ = kNoSymbol;  // of the mode, or of the step
  bool failed_ = false;      // an action failed
  i32 result_last_ = -1;     // the last tree of the result
};

}  // namespace kx::jparser
