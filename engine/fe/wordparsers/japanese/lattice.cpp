// The lattice of the words that were looked up, the cheapest cost to reach each of them, and the
// search back from the end that puts the words of the chosen paths into the table of trees.
#include <algorithm>

#include "common/base/numbers.h"
#include "common/base/sort.h"
#include "fe/wordparsers/japanese/parser.h"

namespace kx::jparser {
namespace {

constexpr i64 kUnreachable = 1000000;
constexpr size_t kStartNode = 0;
// The backward search gives up beyond this many open elements.
constexpr size_t kMaxSearchElements = 1 << 20;

// The elements of the backward search, each a node on a path towards the end node, and the heap
// of those still open: the smallest f, then the latest, on top.
class SearchQueue {
 public:
  struct Element {
    u32 node;
    i32 next;  // towards the end node
    i64 g;
    i64 f;
    u64 order = 0;
  };

  explicit SearchQueue(Heap heap) : elements_(heap), open_(heap) {}

  ErrorCode Push(Element element) {
    element.order = elements_.size();
    KX_TRY(elements_.Add(element));
    KX_TRY(open_.Add(u32(elements_.size() - 1)));
    std::push_heap(open_.begin(), open_.end(), [this](u32 a, u32 b) { return Later(a, b); });
    return kOk;
  }
  // The index of the open element on top, which stays among the elements.
  u32 Pop() {
    std::pop_heap(open_.begin(), open_.end(), [this](u32 a, u32 b) { return Later(a, b); });
    const u32 taken = open_.back();
    open_.StackPop();
    return taken;
  }
  bool empty() const { return open_.empty(); }
  size_t size() const { return elements_.size(); }
  const Element& operator[](size_t i) const { return elements_[i]; }

 private:
  bool Later(u32 a, u32 b) const {
    const Element& x = elements_[a];
    const Element& y = elements_[b];
    return x.f != y.f ? x.f > y.f : x.order < y.order;
  }

  Vector<Element> elements_;
  Vector<u32> open_;
};

}  // namespace

i32 Parser::CellHead(u32 start, u32 key) const {
  const CellList* cell = cells_table_.Find(Parser::CellKey(start, key));
  return cell != nullptr ? cell->first : -1;
}

ErrorCode Parser::AddToCell(i32 tree) {
  Tree& added = trees_[size_t(tree)];
  added.next = -1;
  const u32 cell_key = CellKey(added.start, added.key);
  CellList* cell = cells_table_.Find(cell_key);
  if (cell == nullptr) return cells_table_.Insert(cell_key, {tree, tree});
  trees_[size_t(cell->last)].next = tree;
  cell->last = tree;
  return kOk;
}

// Each node's predecessors are the nodes that end just before it, in order of creation, which is
// also the order of their start.
ErrorCode Parser::BuildLattice(bool& built) {
  built = false;
  nodes_.Clear();
  predecessors_.Clear();
  bool complete = false;
  KX_TRY(AddNodes(complete));
  if (!complete) return kOk;
  KX_TRY(ListNodesByEnd());
  KX_TRY(LinkPredecessors());
  ForwardPass();
  built = true;
  return kOk;
}

// The start node, the words of the boxes in order of start and length, and the end node. A word
// without a cost leaves the lattice incomplete.
ErrorCode Parser::AddNodes(bool& complete) {
  complete = false;
  Vector<u32> order(heap_);
  for (u32 i = 0; i < words_.size(); ++i) {
    if (words_[i].start != kNotInBoxes) KX_TRY(order.Add(i));
  }
  StableSort(order, [&](u32 a, u32 b) {
    const BoxWord& x = words_[a];
    const BoxWord& y = words_[b];
    return x.start != y.start ? x.start < y.start : x.key < y.key;
  });
  KX_TRY(nodes_.Add({}));
  for (const u32 index : order) {
    const BoxWord& word = words_[index];
    if (!word.has_wcost) return kOk;
    KX_TRY(nodes_.Add({.word = i32(index),
                       .word_cost = tts_kx_cstdlib_atol(View(word.wcost)),
                       .start = word.start,
                       .key = word.key}));
  }
  KX_TRY(nodes_.Add({.start = positions_}));
  complete = true;
  return kOk;
}

// Node i ends before this position: the start node before 0, the end node after the text.
u32 Parser::EndListOf(size_t i) const {
  if (i == kStartNode) return 0;
  if (i + 1 == nodes_.size()) return positions_ + 1;
  return nodes_[i].start + nodes_[i].key + 1;
}

// A counting sort of the nodes by EndListOf: list p is end_lists_[end_starts_[p]] up to
// end_lists_[end_starts_[p + 1]].
ErrorCode Parser::ListNodesByEnd() {
  const u32 lists = positions_ + 2;  // from before the text to after it
  KX_TRY(end_starts_.Fill(lists + 1, 0));
  for (size_t i = 0; i < nodes_.size(); ++i) ++end_starts_[EndListOf(i) + 1];
  for (size_t p = 1; p < end_starts_.size(); ++p) end_starts_[p] += end_starts_[p - 1];
  KX_TRY(end_lists_.Resize(nodes_.size()));
  Vector<u32> filled(heap_);
  KX_TRY(filled.Assign(end_starts_.span()));
  for (size_t i = 0; i < nodes_.size(); ++i) end_lists_[filled[EndListOf(i)]++] = u32(i);
  return kOk;
}

// Each node's predecessors with the cost of connecting them to it.
ErrorCode Parser::LinkPredecessors() {
  const auto symbol_of = [&](const Node& node) {
    return node.word >= 0 ? words_[size_t(node.word)].symbol : kNoSymbol;
  };
  for (size_t i = 1; i < nodes_.size(); ++i) {
    Node& node = nodes_[i];
    node.first_predecessor = u32(predecessors_.size());
    for (u32 at = end_starts_[node.start]; at < end_starts_[node.start + 1]; ++at) {
      const u32 before = end_lists_[at];
      KX_TRY(predecessors_.Add(
          {before, tables_.ConnectionCost(symbol_of(nodes_[before]), symbol_of(node))}));
    }
    nodes_[i].predecessor_count = u32(predecessors_.size()) - nodes_[i].first_predecessor;
  }
  return kOk;
}

// The cheapest cost from the start to each node, and the predecessor that gives it.
void Parser::ForwardPass() {
  for (size_t i = 1; i < nodes_.size(); ++i) {
    Node& node = nodes_[i];
    node.cost_h = kUnreachable;
    node.best = -1;
    for (u32 p = 0; p < node.predecessor_count; ++p) {
      const Predecessor& before = predecessors_[node.first_predecessor + p];
      const Node& other = nodes_[before.node];
      const i64 cost = before.cost + other.cost_h + other.word_cost;
      if (node.best < 0 || cost < node.cost_h) {
        node.cost_h = cost;
        node.best = i32(before.node);
      }
    }
  }
}

ErrorCode Parser::AddWordTree(i32 word, Symbol category, u32 start, u32 key) {
  for (i32 t = CellHead(start, key); t >= 0; t = trees_[size_t(t)].next) {
    const Tree& tree = trees_[size_t(t)];
    if (tree.kind == Tree::kWord && tree.right == word) return kOk;
  }
  KX_TRY(trees_.Add(
      {.category = category, .kind = Tree::kWord, .right = word, .start = start, .key = key}));
  return AddToCell(i32(trees_.size() - 1));
}

ErrorCode Parser::AddPathWord(u32 node) {
  const BoxWord& word = words_[size_t(nodes_[node].word)];
  return AddWordTree(nodes_[node].word, word.symbol, word.start, word.key);
}

// Lattice positions `first` to `last`, none of which a word of the path covers.
ErrorCode Parser::AddUnknownSpan(u32 first, u32 last) {
  const Settings& settings = tables_.settings;
  const Symbol symbol = tables_.SymbolOf(settings.unknown_pos);
  if (symbol == kNoSymbol || last < first) return kModule.Error(Reason::kListFailure);
  const u32 shift = has_begin_ ? 1 : 0;
  KX_TRY(CellsToText(u16(first - shift), u16(last - first + 1), false, surface_));
  const size_t added = words_.size();
  KX_TRY(AddWord(surface_, settings.unknown_pos, settings.unknown_pron, "0", true, u16(first),
                 u16(last - first)));
  words_[added].start = kNotInBoxes;
  return AddWordTree(i32(added), symbol, first, last - first);
}

ErrorCode Parser::SearchBack(bool& found) {
  found = false;
  SearchQueue queue(heap_);
  const size_t end_node = nodes_.size() - 1;
  KX_TRY(queue.Push({u32(end_node), -1, 0, nodes_[end_node].cost_h}));
  const Settings& settings = tables_.settings;
  i32 paths = 0;
  while (!queue.empty() && queue.size() < kMaxSearchElements) {
    // The time limit always counts as reached.
    if (settings.search_time_switch >= 0) {
      if (paths == 0) return TakeFallbackPath(found);
      break;
    }
    const u32 taken = queue.Pop();
    const SearchQueue::Element element = queue[taken];
    if (element.node == kStartNode) {
      for (i32 e = element.next; e >= 0; e = queue[size_t(e)].next) {
        if (queue[size_t(e)].node == end_node) break;
        KX_TRY(AddPathWord(queue[size_t(e)].node));
      }
      if (++paths >= settings.lattice_paths) break;
      continue;
    }
    const Node& node = nodes_[element.node];
    for (u32 p = 0; p < node.predecessor_count; ++p) {
      const Predecessor before = predecessors_[node.first_predecessor + p];
      const Node& other = nodes_[before.node];
      const i64 g = element.g + before.cost + other.word_cost;
      KX_TRY(queue.Push({before.node, i32(taken), g, other.cost_h + g}));
    }
  }
  found = !trees_.empty();
  return kOk;
}

// Follows the best predecessors from the end; a stretch that nothing reaches becomes one unknown
// word.
ErrorCode Parser::TakeFallbackPath(bool& found) {
  found = false;
  size_t current = nodes_.size() - 1;
  if (nodes_[current].predecessor_count == 0) return kOk;
  for (size_t steps = 0; steps <= nodes_.size(); ++steps) {
    const Node& node = nodes_[current];
    size_t next = 0;
    if (node.best >= 0) {
      next = size_t(node.best);
    } else {
      u32 list = node.start;
      while (list > 0 && end_starts_[list - 1] == end_starts_[list]) --list;
      // List 0 holds the start node, so `list` is at least 1 here.
      --list;
      KX_TRY(AddUnknownSpan(list, node.start - 1));
      next = end_lists_[end_starts_[list]];
    }
    if (next == kStartNode) break;
    KX_TRY(AddPathWord(u32(next)));
    current = next;
  }
  found = !trees_.empty();
  return kOk;
}

}  // namespace kx::jparser
