/*
 * Flattens a decision tree into one table of 16-bit words per level and writes the tables as a
 * RIFF file. Building Tables walks the whole tree depth first: a parent stores the offset at which
 * each child begins in the next level's table, and labels and branch values become indexes into
 * one shared list of strings. The walk is complete before the first chunk is written, so the
 * string list can precede the tables that filled it.
 */
#include "datakit/classifiers/igtree_writer.h"

#include <map>
#include <stdexcept>

namespace kx::datakit {
namespace {

// As a value index it stands for any value; in a length or offset it adds itself and goes on.
constexpr std::size_t kEscape = 0xFFFF;

using Words = std::vector<std::size_t>;

// The number is the sum of the words up to the first one below kEscape: 70000 becomes 65535, 4465,
// and 65535 itself needs a closing 0.
void AppendEscaped(Words& words, std::size_t number) {
  for (; number >= kEscape; number -= kEscape) words.push_back(kEscape);
  words.push_back(number);
}

class Tables {
 public:
  explicit Tables(const IgTree& tree)
      : tables_(tree.feature_names.size()), short_paths_(tree.short_paths) {
    Add(tree.root, 0);
  }

  void WriteValues(ByteWriter& out) const {
    for (const std::string& value : values_) out.StringZ(value);
  }

  void WriteNodes(ByteWriter& out) const {
    for (const Words& table : tables_) {
      Words length;
      AppendEscaped(length, table.size());
      out.Array<std::uint16_t>(length).Array<std::uint16_t>(table);
    }
  }

 private:
  // Gives the node's offset in the table of its level.
  std::size_t Add(const IgTreeNode& node, std::size_t level) {
    Words& table = tables_.at(level);
    // The node's words stay together from here on, because its children go only into deeper
    // tables.
    const std::size_t offset = table.size();
    if (level + 1 < tables_.size()) {
      AddBranches(node, level);
    } else if (!node.branches.empty()) {
      throw std::invalid_argument("the tree has more levels than feature names");
    }
    table.push_back(IndexOf(node.label));
    return offset;
  }

  void AddBranches(const IgTreeNode& node, std::size_t level) {
    // A node without branches would give the default of an earlier node that had only a wildcard.
    const std::vector<IgTreeBranch> lead_on{{kAnyValue, {node.label}}};
    // With three feature names and no short paths, a lone root becomes 1, 0xFFFF, 0, 0 in each of
    // the first two tables and 0 in the last.
    const bool leads_on = node.branches.empty() && !short_paths_;
    const std::vector<IgTreeBranch>& branches = leads_on ? lead_on : node.branches;
    Words& table = tables_[level];
    table.push_back(branches.size());
    for (const IgTreeBranch& branch : branches) {
      table.push_back(branch.value ? IndexOf(*branch.value) : kEscape);
      AppendEscaped(table, Add(branch.child, level + 1));
    }
  }

  std::size_t IndexOf(const std::string& value) {
    const auto [entry, is_new] = indexes_.emplace(value, values_.size());
    if (is_new) values_.push_back(value);
    // Index 0xFFFF would read as the wildcard, so a tree can hold at most 65535 distinct strings.
    if (entry->second >= kEscape) throw std::out_of_range("the tree has too many values");
    return entry->second;
  }

  std::vector<Words> tables_;
  bool short_paths_ = false;
  std::vector<std::string> values_;
  std::map<std::string, std::size_t> indexes_;
};

}  // namespace

IgTreeNode::IgTreeNode(std::string label) : label(std::move(label)) {}

IgTreeNode::IgTreeNode(std::string label, std::vector<IgTreeBranch> branches)
    : label(std::move(label)), branches(std::move(branches)) {}

Bytes WriteIgTree(const IgTree& tree, const RiffOptions& options) {
  const Tables tables(tree);
  RiffWriter riff("IGTR", options);
  riff.Chunk("DSTR", [&] { tables.WriteValues(riff); });
  riff.Chunk("FEAT", [&] {
    // The last name belongs to the class, which tests no feature.
    for (std::size_t level = 0; level + 1 < tree.feature_names.size(); ++level) {
      riff.U16(tree.feature_order.empty() ? level : tree.feature_order.at(level));
    }
  });
  riff.Chunk("TABL", [&] { tables.WriteNodes(riff); });
  riff.Chunk("FNAM", [&] {
    for (const std::string& name : tree.feature_names) riff.StringZ(name);
  });
  if (!tree.parameters.empty()) {
    riff.Chunk("PARA", [&] {
      for (const auto& [name, value] : tree.parameters) riff.StringZ(name).StringZ(value);
    });
  }
  if (tree.accentable_pos) riff.Chunk("APOS", [&] { riff.StringZ(*tree.accentable_pos); });
  return riff.Finish();
}

}  // namespace kx::datakit
