// How the grammar builds its trees; grammar.h says what it is.
#include <algorithm>

#include "common/base/sort.h"
#include "fe/wordparsers/japanese/grammar.h"

namespace kx::jparser {
namespace {

// The table gives up beyond this many trees.
constexpr size_t kMaxTrees = 1 << 18;
// What a word inside a longer one costs more for each character that it is shorter.
constexpr i64 kShorterWordCost = 100;
// How deep conditional actions may nest.
constexpr u32 kMaxActionDepth = 64;

}  // namespace

ErrorCode Grammar::Run(ParseResult& result) {
  result = {};
  switch (s_.parse_mode) {
    case 1:
      return ParseChart(result);
    case 2:
      return ParseAgenda(result);
    case 3:
      return ParseSteps(result);
    default:
      result.status = ParseResult::kFailed;
      return kOk;
  }
}

ErrorCode Grammar::Push(i32 index) {
  KX_TRY(agenda_.Add({tree(index).f, inserted_++, index}));
  std::push_heap(agenda_.begin(), agenda_.end(), [](const Item& a, const Item& b) {
    return a.f != b.f ? a.f > b.f : a.order < b.order;
  });
  return kOk;
}

i32 Grammar::Pop() {
  if (agenda_.empty()) return -1;
  std::pop_heap(agenda_.begin(), agenda_.end(), [](const Item& a, const Item& b) {
    return a.f != b.f ? a.f > b.f : a.order < b.order;
  });
  const i32 taken = agenda_.back().tree;
  agenda_.StackPop();
  return taken;
}

// Every word tree goes on the agenda; then the words inside a longer word of an expensive or the
// same category cost more.
ErrorCode Grammar::Seed() {
  for (const auto& cell : p_.cells_table_) {
    for (i32 t = cell.value.first; t >= 0; t = tree(t).next) {
      if (tree(t).kind != Tree::kWord) continue;
      tree(t).g = s_.zero_leaf_cost ? 0 : -1;
      tree(t).f = t_.TerminalCost(tree(t).category) + tree(t).g;
      KX_TRY(Push(t));
    }
  }
  const size_t count = p_.trees_.size();
  Vector<u8> expensive(p_.heap_);
  Vector<u32> by_start(p_.heap_);  // to find the words inside a word
  KX_TRY(expensive.Resize(count));
  KX_TRY(by_start.Resize(count));
  for (size_t i = 0; i < count; ++i) {
    expensive[i] =
        std::ranges::find(s_.expensive, t_.NameOf(tree(i32(i)).category)) != s_.expensive.end();
    by_start[i] = u32(i);
  }
  StableSort(by_start, [&](u32 a, u32 b) { return tree(i32(a)).start < tree(i32(b)).start; });
  for (size_t outer = 0; outer < count; ++outer) {
    const Tree& o = p_.trees_[outer];
    const auto inside =
        std::ranges::lower_bound(by_start, o.start, {}, [&](u32 i) { return tree(i32(i)).start; });
    for (auto at = inside; at != by_start.end() && tree(i32(*at)).start <= End(i32(outer)); ++at) {
      Tree& w = p_.trees_[*at];
      if (w.key >= o.key || w.start + w.key > o.start + o.key) continue;
      const i64 v = kShorterWordCost * i64(o.key - w.key);
      if (expensive[*at] && w.g < v) {
        w.g = v + t_.TerminalCost(w.category);
      } else if (!expensive[outer] && w.category == o.category && w.g < v) {
        w.g = v + t_.TerminalCost(o.category);
      }
    }
  }
  return kOk;
}

bool Grammar::Duplicate(const Tree& candidate) {
  for (i32 t = p_.CellHead(candidate.start, candidate.key); t >= 0; t = tree(t).next) {
    const Tree& other = tree(t);
    if (other.kind == Tree::kWord || other.kind != candidate.kind ||
        other.category != candidate.category) {
      continue;
    }
    if (other.right == candidate.right &&
        (candidate.kind == Tree::kUnary || other.left == candidate.left)) {
      return true;
    }
  }
  return false;
}

// Files `candidate` in its cell unless the cell refuses it; `filed` is then -1.
ErrorCode Grammar::File(Tree candidate, bool limited, i32& filed) {
  filed = -1;
  if (Duplicate(candidate)) return kOk;
  if (limited && s_.max_cell_trees > 0) {
    i32 count = 0;
    for (i32 t = p_.CellHead(candidate.start, candidate.key); t >= 0; t = tree(t).next) ++count;
    if (count >= s_.max_cell_trees) return kOk;
  }
  if (p_.trees_.size() >= kMaxTrees) return kModule.Error(Reason::kOutOfMemory);
  KX_TRY(p_.trees_.Add(candidate));
  filed = i32(p_.trees_.size() - 1);
  return p_.AddToCell(filed);
}

// The rules with these children: the one that the search finds, then its equals below, then
// those above.
ErrorCode Grammar::Apply(i32 left, i32 right, Mode mode) {
  const Symbol left_category = left >= 0 ? tree(left).category : kNoSymbol;
  const Symbol right_category = tree(right).category;
  const std::span<const Rule> rules = t_.rules;
  const auto first = std::partition_point(
      rules.begin(), rules.end(), [&](const Rule& rule) { return rule.right < right_category; });
  const auto end = std::partition_point(
      first, rules.end(), [&](const Rule& rule) { return rule.right == right_category; });
  if (first == end) return kOk;
  size_t low = size_t(first - rules.begin());
  size_t high = size_t(end - rules.begin()) - 1;
  std::optional<size_t> found;
  if (rules[low].left == left_category) {
    found = low;
  } else if (rules[high].left == left_category) {
    found = high;
  }
  while (!found && high - low > 1) {
    const size_t middle = (low + high) / 2;
    if (rules[middle].left == left_category) {
      found = middle;
    } else if (rules[middle].left < left_category) {
      low = middle;
    } else {
      high = middle;
    }
  }
  if (!found) return kOk;
  const auto same = [&](size_t i) {
    return rules[i].left == left_category && rules[i].right == right_category;
  };
  KX_TRY(ApplyRule(rules[*found], left, right, mode));
  for (size_t i = *found; i-- > 0 && same(i) && !failed_;) {
    KX_TRY(ApplyRule(rules[i], left, right, mode));
  }
  for (size_t i = *found + 1; i < rules.size() && same(i) && !failed_; ++i) {
    KX_TRY(ApplyRule(rules[i], left, right, mode));
  }
  return kOk;
}

// Whether a tree belongs to the step in hand: built in it, or a goal of the step before.
bool Grammar::Carries(i32 index) {
  return tree(index).step == step_ || (step_ > 0 && tree(index).category == p_.goals_[step_ - 1]);
}

// A steps parse applies only the rules of the step in hand, to children that it carries.
bool Grammar::RuleInStep(const ConditionalAction* action, i32 left, i32 right) {
  const u32 rule_step = action != nullptr ? action->step : 0;
  return rule_step == step_ && (left < 0 || Carries(left)) && Carries(right);
}

// The tree that `rule` makes of the children, unfiled.
Tree Grammar::Candidate(const Rule& rule, i32 left, i32 right) {
  const Tree& r = tree(right);
  Tree candidate{.category = rule.parent,
                 .left_label = left >= 0 ? rule.left_label : u32(-1),
                 .right_label = rule.right_label,
                 .kind = left >= 0 ? Tree::kBinary : Tree::kUnary,
                 .left = left,
                 .right = right,
                 .g = rule.cost + r.g + (left >= 0 ? tree(left).g : 0),
                 .start = left >= 0 ? tree(left).start : r.start,
                 .key = r.start + r.key - (left >= 0 ? tree(left).start : r.start),
                 .step = step_};
  candidate.f = candidate.g + rule.estimate;
  return candidate;
}

// The condition reads the children, which the candidate has already, from a tree of the table.
ErrorCode Grammar::Admits(const Condition* condition, const Tree& candidate, bool& holds) {
  KX_TRY(p_.trees_.Add(candidate));
  holds = Holds(condition, i32(p_.trees_.size() - 1));
  p_.trees_.StackPop();
  return kOk;
}

ErrorCode Grammar::ApplyRule(const Rule& rule, i32 left, i32 right, Mode mode) {
  const ConditionalAction* action = rule.action >= 0 ? &t_.actions[size_t(rule.action)] : nullptr;
  const bool internal = t_.IsInternal(rule.parent);
  if (mode == Mode::kSteps && !RuleInStep(action, left, right)) return kOk;
  const Tree candidate = Candidate(rule, left, right);
  // Chart parsing checks binary rules whatever the settings say.
  const bool rules_on = mode == Mode::kChart || !s_.ignore_rules;
  const bool checked = action != nullptr && rules_on && !(mode == Mode::kSteps && internal);
  const bool chart = mode == Mode::kChart || mode == Mode::kChartUnary;
  if (chart && s_.internal_only && !internal && rule.parent != goal_) return kOk;
  if (checked) {
    bool holds = false;
    KX_TRY(Admits(action->condition, candidate, holds));
    if (!holds) return kOk;
  }
  i32 filed = -1;
  KX_TRY(File(candidate, true, filed));
  if (filed < 0) return kOk;
  if (checked) {
    bool done = true;
    KX_TRY(Execute(action->actions, filed, done, 0));
    if (!done) {
      failed_ = true;
      return kOk;
    }
  }
  if (tree(filed).start == 0 && tree(filed).category == goal_) {
    reach_ = std::max(reach_, tree(filed).key);
  }
  return mode == Mode::kAgenda || mode == Mode::kSteps ? Push(filed) : kOk;
}

bool Grammar::Holds(const Condition* condition, i32 index) {
  if (condition == nullptr) return true;
  std::string_view a;
  std::string_view b;
  switch (condition->op) {
    case Condition::kAnd:
      return Holds(condition->first, index) && Holds(condition->second, index);
    case Condition::kOr:
      return Holds(condition->first, index) || Holds(condition->second, index);
    case Condition::kEqual:
      return ValueOf(condition->left, index, a) && ValueOf(condition->right, index, b) && a == b;
    case Condition::kNotEqual:
      return ValueOf(condition->left, index, a) && ValueOf(condition->right, index, b) && a != b;
    case Condition::kExists: {
      bool matched = false;
      return Find(index, condition->left.ref, true, a, matched, 0);
    }
    default:
      return false;
  }
}

bool Grammar::ValueOf(const Operand& operand, i32 index, std::string_view& value) {
  if (operand.literal) {
    value = operand.text;
    return true;
  }
  bool matched = false;
  if (Find(index, operand.ref, false, value, matched, 0)) return true;
  if (matched && operand.ref.name == "POS") {
    value = t_.NameOf(operand.ref.category);
    return true;
  }
  return false;
}

std::optional<std::string_view> Grammar::AttributeOf(i32 index, std::string_view name) {
  for (i32 a = tree(index).attributes; a >= 0; a = p_.attributes_[size_t(a)].next) {
    const Attribute& attribute = p_.attributes_[size_t(a)];
    if (p_.View(attribute.name) == name) return p_.View(attribute.value);
  }
  return std::nullopt;
}

// Among the children, and inside those of internal categories: the first of the reference's
// category and label with the attribute (`exists`: the first that is not internal).
bool Grammar::Find(i32 index, const AttributeRef& ref, bool exists, std::string_view& value,
                   bool& matched, u32 depth) {
  const Tree& node = tree(index);
  if (node.kind == Tree::kWord || depth > p_.trees_.size()) return false;
  const std::pair<i32, u32> children[] = {{node.left, node.left_label},
                                          {node.right, node.right_label}};
  for (const auto& [child, label] : children) {
    if (child < 0) continue;
    const Tree& c = tree(child);
    const bool internal = t_.IsInternal(c.category);
    if (c.category == ref.category && label == ref.label) {
      if (exists && !internal) return true;
      matched = true;
      if (const auto found = AttributeOf(child, ref.name); !exists && found) {
        value = *found;
        return true;
      }
    }
    if (internal && Find(child, ref, exists, value, matched, depth + 1)) return true;
  }
  return false;
}

ErrorCode Grammar::Assign(i32 index, std::string_view name, std::string_view value) {
  for (i32 a = tree(index).attributes; a >= 0; a = p_.attributes_[size_t(a)].next) {
    if (p_.View(p_.attributes_[size_t(a)].name) == name) {
      Str stored;
      KX_TRY(p_.Store(value, stored));
      p_.attributes_[size_t(a)].value = stored;
      return kOk;
    }
  }
  Attribute added;
  KX_TRY(p_.Store(name, added.name));
  KX_TRY(p_.Store(value, added.value));
  KX_TRY(p_.attributes_.Add(added));
  const i32 at = i32(p_.attributes_.size() - 1);
  i32* link = &tree(index).attributes;
  while (*link >= 0) link = &p_.attributes_[size_t(*link)].next;
  *link = at;
  return kOk;
}

ErrorCode Grammar::Execute(std::span<const Action> actions, i32 index, bool& done, u32 depth) {
  for (const Action& action : actions) {
    if (depth > kMaxActionDepth) {
      done = false;
      return kOk;
    }
    if (action.kind == Action::kAssign) {
      std::string_view value;
      // A value that cannot be found leaves the tree as it is.
      if (ValueOf(action.value, index, value)) {
        // The value may lie in the strings that the assignment extends.
        mrblstring copy(p_.heap_);
        KX_TRY(copy.Assign(value));
        KX_TRY(Assign(index, action.target.name, copy));
      }
    } else if (action.kind == Action::kConditional) {
      const bool holds = Holds(action.condition, index);
      KX_TRY(Execute(holds ? action.then_actions : action.else_actions, index, done, depth + 1));
      if (!done) return kOk;
    } else {
      done = false;
      return kOk;
    }
  }
  return kOk;
}

// `taken` as the left (`as_left`) or right partner of each tree of a cell.
ErrorCode Grammar::CombineWithCell(i32 taken, u32 start, u32 key, bool as_left, Mode mode) {
  // The cell's list may grow while it is walked; only the trees that were there count.
  i32 last = -1;
  for (i32 t = p_.CellHead(start, key); t >= 0; t = tree(t).next) last = t;
  for (i32 t = p_.CellHead(start, key); t >= 0 && !failed_; t = tree(t).next) {
    KX_TRY(as_left ? Apply(taken, t, mode) : Apply(t, taken, mode));
    if (t == last) break;
  }
  return kOk;
}

// With the trees that end just before it, those that start just after it, and alone.
ErrorCode Grammar::Combine(i32 taken, Mode mode) {
  const u32 start = tree(taken).start;
  const u32 end = End(taken);
  for (u32 s = 0; start > 0 && s < start; ++s) {
    KX_TRY(CombineWithCell(taken, s, start - 1 - s, false, mode));
  }
  for (u32 key = 0; end + 1 + key < positions(); ++key) {
    KX_TRY(CombineWithCell(taken, end + 1, key, true, mode));
  }
  return failed_ ? kOk : Apply(-1, taken, mode);
}

ErrorCode Grammar::ParseChart(ParseResult& result) {
  goal_ = p_.sentence_;
  const u32 n = positions();
  for (u32 j = 0; j < n && !failed_; ++j) {
    for (u32 i = j + 1; i-- > 0 && !failed_;) {
      for (u32 k = 0; i + k < j; ++k) {
        const u32 right_start = i + k + 1;
        for (i32 l = p_.CellHead(i, k); l >= 0 && !failed_; l = tree(l).next) {
          for (i32 r = p_.CellHead(right_start, j - right_start); r >= 0 && !failed_;
               r = tree(r).next) {
            KX_TRY(Apply(l, r, Mode::kChart));
          }
        }
      }
      // Unary rules also apply to the trees that they add.
      for (i32 t = p_.CellHead(i, j - i); t >= 0 && !failed_; t = tree(t).next) {
        KX_TRY(Apply(-1, t, Mode::kChartUnary));
      }
    }
  }
  result.status = failed_ ? ParseResult::kFailed : ParseResult::kFound;
  for (i32 t = n > 0 ? p_.CellHead(0, n - 1) : -1; t >= 0; t = tree(t).next) {
    if (tree(t).category != goal_) continue;
    KX_TRY(Append(result, t));
  }
  return kOk;
}

// A tree that ends more than `window` positions behind the longest goal tree from the start, and
// not before `from`, is not combined; a negative window prunes nothing.
bool Grammar::Pruned(i32 index, i32 window, i32 from) {
  const i64 end = End(index);
  return window >= 0 && end < i64(reach_) - window && end >= from;
}

ErrorCode Grammar::ParseAgenda(ParseResult& result) {
  goal_ = p_.sentence_;
  KX_TRY(Seed());
  result.status = ParseResult::kFound;
  for (i32 taken = Pop(); taken >= 0; taken = Pop()) {
    if (SpansAll(taken) && tree(taken).category == goal_) {
      KX_TRY(Append(result, taken));
      if (i64(result.count) >= s_.max_parse_trees) return kOk;
    }
    if (Pruned(taken, s_.prune_window, s_.prune_from)) continue;
    KX_TRY(Combine(taken, Mode::kAgenda));
    if (failed_) {
      result.status = ParseResult::kFailed;
      return kOk;
    }
  }
  return kOk;
}

ErrorCode Grammar::Promote(i32 index, Symbol category, u32 step, u32 depth) {
  for (i32 t = index; t >= 0 && depth <= p_.trees_.size(); ++depth) {
    if (tree(t).category == category && tree(t).step != step) {
      tree(t).step = step;
      KX_TRY(Push(t));
    }
    if (tree(t).kind == Tree::kWord) break;
    if (tree(t).kind == Tree::kBinary) KX_TRY(Promote(tree(t).left, category, step, depth + 1));
    t = tree(t).right;
  }
  return kOk;
}

// The longest tree at `start` of either category, or (`any_word`) the longest word; within a cell
// the first. Only the cells that exist are visited, so a cover costs no more than its trees.
i32 Grammar::Longest(u32 start, Symbol first, Symbol second, bool any_word) {
  i32 longest = -1;
  const auto& table = p_.cells_table_;
  for (auto cell = table.LowerBound(Parser::CellKey(start, 0));
       cell != table.end() && Parser::StartOf(cell->key) == start; ++cell) {
    for (i32 t = cell->value.first; t >= 0; t = tree(t).next) {
      const Tree& candidate = tree(t);
      if (any_word ? candidate.kind == Tree::kWord
                   : candidate.category == first || candidate.category == second) {
        longest = t;
        break;
      }
    }
  }
  return longest;
}

// Covers the input from the left with the longest trees of the step's goal; a stretch without one
// becomes a goal tree over a chain of the previous step's goals (of words, in the first step).
ErrorCode Grammar::Cover(u32 step, bool final, i32& root) {
  if (final) KX_TRY(NewNode({.category = p_.sentences_[step]}, root));
  Copied children;
  for (u32 position = 0; position < positions();) {
    i32 kept = Longest(position, p_.goals_[step], p_.begin_, false);
    u32 next = 0;
    if (kept >= 0) {
      next = End(kept) + 1;
    } else {
      KX_TRY(Bridge(step, position, kept, next));
    }
    KX_TRY(Keep(kept, step, final ? root : -1, children));
    position = next;
  }
  return kOk;
}

// Hands a tree of the cover on to the next step; in the final cover (`root` not -1) its copy
// joins the root's children.
ErrorCode Grammar::Keep(i32 index, u32 step, i32 root, Copied& children) {
  tree(index).step = step + 1;
  KX_TRY(Push(index));
  if (root < 0) return kOk;
  Copied copy;
  KX_TRY(Copy(index, copy, 0));
  if (copy.head < 0) {
    if (tree(index).category == p_.begin_) return kOk;
    return kModule.Error(Reason::kListFailure);
  }
  children = Join(children, copy);
  p_.out_[size_t(root)].first_child = children.head;
  return kOk;
}

// A goal tree from `position` up to `next`, where a goal tree starts again: over a chain of
// fall-back trees, each over the longest tree of the previous step's goal (of a word, in the first
// step).
ErrorCode Grammar::Bridge(u32 step, u32 position, i32& bridge, u32& next) {
  const Symbol goal = p_.goals_[step];
  i32 chain = -1;
  u32 at = position;
  while (at < positions() && Longest(at, goal, p_.begin_, false) < 0) {
    const i32 piece = step == 0 ? Longest(at, kNoSymbol, kNoSymbol, true)
                                : Longest(at, p_.goals_[step - 1], p_.goals_[step - 1], false);
    if (piece < 0) return kModule.Error(Reason::kListFailure);
    Tree link{.category = p_.fallbacks_[step],
              .kind = chain < 0 ? Tree::kUnary : Tree::kBinary,
              .left = chain,
              .right = piece,
              .g = tree(piece).g + (chain >= 0 ? tree(chain).g : 0),
              .start = position,
              .key = End(piece) - position,
              .step = step};
    link.f = link.g;
    KX_TRY(p_.trees_.Add(link));
    chain = i32(p_.trees_.size() - 1);
    at = End(piece) + 1;
  }
  Tree wrap{.category = goal,
            .kind = Tree::kUnary,
            .right = chain,
            .g = tree(chain).g,
            .start = position,
            .key = at - 1 - position,
            .step = step};
  wrap.f = wrap.g;
  KX_TRY(File(wrap, false, bridge));
  if (bridge < 0) {
    // A cell that holds an equal tree: use this one outside the table.
    KX_TRY(p_.trees_.Add(wrap));
    bridge = i32(p_.trees_.size() - 1);
  }
  next = at;
  return kOk;
}

ErrorCode Grammar::ParseSteps(ParseResult& result) {
  const u32 steps = std::clamp<u32>(s_.step_count, 1, kMaxParseSteps);
  KX_TRY(Seed());
  Vector<i32> found(p_.heap_);  // sentences of the step in hand
  for (step_ = 0, goal_ = p_.goals_[0];; goal_ = p_.goals_[step_]) {
    const i32 taken = Pop();
    if (taken < 0) break;
    const bool last = step_ + 1 == steps;
    // The time limit always counts as reached.
    if (s_.step_time_switch[step_] >= 0) {
      if (last) break;
      KX_TRY(EndStep(found));
      continue;
    }
    const Tree& t = tree(taken);
    if (t.step == step_ && SpansAll(taken) && t.category == p_.sentences_[step_]) {
      if (last) {
        KX_TRY(Append(result, taken));
        if (result.count >= s_.step_trees[step_]) break;
      } else {
        KX_TRY(found.Add(taken));
        if (found.size() >= s_.step_trees[step_]) {
          KX_TRY(EndStep(found));
          continue;
        }
      }
    }
    if (!Carries(taken) || Pruned(taken, s_.step_prune_window[step_], s_.step_prune_from[step_])) {
      continue;
    }
    KX_TRY(Combine(taken, Mode::kSteps));
    if (failed_) {
      result.status = ParseResult::kFailed;
      return kOk;
    }
  }
  result.status = ParseResult::kFound;
  if (result.count > 0) return kOk;
  i32 root = -1;
  KX_TRY(Cover(std::min(step_, steps - 1), true, root));
  result.first = root;
  result.count = 1;
  return kOk;
}

// Moves on to the next step: the goal trees inside the sentences found go on, or without any, a
// cover of the input.
ErrorCode Grammar::EndStep(Vector<i32>& found) {
  if (found.empty()) {
    i32 unused = -1;
    KX_TRY(Cover(step_, false, unused));
  }
  for (const i32 t : found) {
    KX_TRY(Promote(t, p_.goals_[step_], step_ + 1, 0));
    KX_TRY(Promote(t, p_.begin_, step_ + 1, 0));
  }
  found.Clear();
  ++step_;
  return kOk;
}

ErrorCode Grammar::NewNode(OutNode node, i32& added) {
  KX_TRY(p_.out_.Add(node));
  added = i32(p_.out_.size() - 1);
  return kOk;
}

ErrorCode Grammar::Append(ParseResult& result, i32 index) {
  Copied copy;
  KX_TRY(Copy(index, copy, 0));
  ++result.count;
  if (copy.head < 0) return kOk;
  if (result.first < 0) {
    result.first = copy.head;
  } else {
    p_.out_[size_t(result_last_)].next_sibling = copy.head;
  }
  result_last_ = copy.tail;
  return kOk;
}

// Joins two sibling lists; either may be empty.
Grammar::Copied Grammar::Join(Copied first, Copied second) {
  if (first.head < 0) return second;
  if (second.head < 0) return first;
  p_.out_[size_t(first.tail)].next_sibling = second.head;
  return {first.head, second.tail};
}

// A tree as a list of output nodes: more than one where a hidden category gives way to its
// children, none where nothing is left.
ErrorCode Grammar::Copy(i32 index, Copied& copy, u32 depth) {
  copy = {};
  if (depth > p_.trees_.size()) return kModule.Error(Reason::kListFailure);
  const Tree& t = tree(index);
  const bool hidden = s_.hide_underscore && t_.NameOf(t.category).starts_with('_');
  const i32 attributes = s_.output_attributes ? t.attributes : -1;
  if (t.kind == Tree::kWord) {
    if (hidden) return kOk;
    KX_TRY(NewNode({.category = t.category, .word = t.right, .attributes = attributes}, copy.head));
    copy.tail = copy.head;
    return kOk;
  }
  Copied right;
  KX_TRY(Copy(t.right, right, depth + 1));
  Copied left;
  if (tree(index).kind == Tree::kBinary) KX_TRY(Copy(tree(index).left, left, depth + 1));
  const Copied children = Join(left, right);
  if (children.head < 0) return kOk;
  if (hidden) {
    copy = children;
    return kOk;
  }
  const Tree& again = tree(index);
  KX_TRY(
      NewNode({.category = again.category, .first_child = children.head, .attributes = attributes},
              copy.head));
  copy.tail = copy.head;
  return kOk;
}

}  // namespace kx::jparser
