// Log lines that show the lattice after the forward pass and the trees of the table.
#include "fe/wordparsers/japanese/parser.h"

namespace kx::jparser {

// Appends to a line the caller has begun and leaves clearing and logging to it. TraceTree writes
// its words in a quoted form of its own and does not come through here.
ErrorCode Parser::AppendWordItems(i32 word, mrblstring& line) const {
  const BoxWord& w = words_[size_t(word)];
  KX_TRY(line.AppendAll({"WORD:", View(w.word), " POS:", View(w.pos), " PRON:", View(w.pron)}));
  if (w.has_wcost) KX_TRY(line.AppendAll({" WCOST:", View(w.wcost)}));
  return kOk;
}

ErrorCode Parser::TraceLattice() {
  KX_LOG(log_, kLogDetail, "[FDP] Dumping LATTICE (RESULT OF FORWARD DP)");
  mrblstring line(heap_);
  // Start list 0 holds the start node, list p + 1 the words that start at p, the last the end
  // node: the nodes are in that order.
  const auto list_of = [&](size_t i) {
    // With positions_ at 4, a word that starts at 0 falls in list 1, one that starts at 3 in list
    // 4, and the end node in list 5.
    return i == 0 ? 0 : i + 1 == nodes_.size() ? positions_ + 1 : nodes_[i].start + 1;
  };
  // Runs on across the lists, so each node is logged once; this rests on the node order given
  // above. `index` starts again in each list, and an empty list shows its heading alone.
  size_t i = 0;
  for (u32 list = 0; list <= positions_ + 1; ++list) {
    KX_LOG(log_, kLogDetail, "[FDP] x=%d", int(list));
    for (int index = 0; i < nodes_.size() && list_of(i) == list; ++i, ++index) {
      const Node& node = nodes_[i];
      line.Clear();
      KX_TRY(line.AppendFormat("[FDP] (%3d,%3d,%3d) ", int(list), int(node.key), index));
      if (node.word >= 0) {
        KX_TRY(AppendWordItems(node.word, line));
      } else {
        // Only the two boundary nodes have no word, and node 0 is the start.
        KX_TRY(line.Append(i == 0 ? "<_START>" : "<_END>"));
      }
      KX_TRY(line.AppendFormat(" cost_h = %lld, word_cost = %lld",
                               static_cast<long long>(node.cost_h),
                               static_cast<long long>(node.word_cost)));
      KX_LOG(log_, kLogDetail, "%s", line.CStr());
    }
  }
  return kOk;
}

// A node's line, then those of its left and right children.
ErrorCode Parser::TraceTree(i32 index, u32 depth) const {
  // A negative index means no child. A path without a repeat cannot be deeper than the number of
  // trees, so the depth test ends the recursion even if the links form a loop.
  if (index < 0 || depth > trees_.size()) return kOk;
  const Settings& settings = tables_.settings;
  const Tree& tree = trees_[size_t(index)];
  mrblstring line(heap_);
  // A lambda because a word tree repeats the header before each further reading.
  const auto header = [&]() -> ErrorCode {
    KX_TRY(line.AppendFormat("<%.*s.-1>", KX_SV(tables_.NameOf(tree.category))));
    if (settings.show_step) KX_TRY(line.AppendFormat("(%u)", tree.step));
    if (settings.output_attributes) {
      KX_TRY(line.Append("{"));
      for (i32 a = tree.attributes; a >= 0; a = attributes_[size_t(a)].next) {
        const Attribute& attribute = attributes_[size_t(a)];
        if (a != tree.attributes) KX_TRY(line.Append(","));
        KX_TRY(line.AppendAll({View(attribute.name), "=\"", View(attribute.value), "\" "}));
      }
      KX_TRY(line.Append("}"));
    }
    if (settings.show_costs) {
      KX_TRY(line.AppendFormat("[f^=\"%lld\",g=\"%lld\"]", static_cast<long long>(tree.f),
                               static_cast<long long>(tree.g)));
    }
    return kOk;
  };
  KX_TRY(header());
  if (tree.kind == Tree::kWord) {
    // In a word tree `right` is an index into words_, and the readings are chained from there;
    // they share one log line.
    for (i32 reading = tree.right; reading >= 0; reading = words_[size_t(reading)].next_reading) {
      if (reading != tree.right) KX_TRY(header());
      const BoxWord& w = words_[size_t(reading)];
      KX_TRY(line.AppendAll(
          {"(WORD:\"", View(w.word), "\",POS:\"", View(w.pos), "\",PRON:\"", View(w.pron), "\""}));
      if (w.has_wcost) KX_TRY(line.AppendAll({",WCOST:\"", View(w.wcost), "\""}));
      KX_TRY(line.Append(")"));
    }
  }
  KX_LOG(log_, kLogDetail, "[A*] %s", line.CStr());
  // Must come before the recursion, which would take the word index for a tree index.
  if (tree.kind == Tree::kWord) return kOk;
  // A tree that is not binary has its one child in `right`, so `left` is followed for binary trees
  // alone.
  if (tree.kind == Tree::kBinary) KX_TRY(TraceTree(tree.left, depth + 1));
  return TraceTree(tree.right, depth + 1);
}

ErrorCode Parser::TraceTable() const {
  KX_LOG(log_, kLogDetail, "[A*] RESULT OF BACKWARD A Star");
  for (const auto& cell : cells_table_) {
    for (i32 t = cell.value.first; t >= 0; t = trees_[size_t(t)].next) {
      const Tree& tree = trees_[size_t(t)];
      // The cell key packs two 16-bit halves: 0x00020005 shows as (2,5). The second pair comes
      // from the tree itself, for comparison.
      KX_LOG(log_, kLogDetail, "[A*] (%d,%d) == (%d,%d)", int(cell.key >> 16),
             int(cell.key & 0xffff), int(tree.start), int(tree.key));
      KX_TRY(TraceTree(t, 0));
    }
  }
  return kOk;
}

}  // namespace kx::jparser
