/*
 * Finds the tree behind a function by running it again and again with assumed answers. Each run
 * stops counting at the first question without an answer, and Rule::Explore then tries "no" and
 * "yes" in turn. TreeBuilder copies such rules into one pool of shared nodes, and Finish takes out
 * the part that a root needs.
 */
#include "samples/data/parametric/tree_builder.h"

namespace kx::samples {

using datakit::DecisionTree;
using datakit::Question;

bool Probe::Ask(Question question) {
  for (const auto& [known, answer] : answers_) {
    if (known.feature == question.feature && known.values == question.values) return answer;
  }
  // The "no" is only a placeholder. Explore discards the result of this run, and later questions
  // may hang on that answer, so just the first is kept.
  if (!open_) open_ = std::move(question);
  return false;
}

Rule::Rule(const Function& function) {
  Probe probe;
  root_ = Explore(function, probe);
}

Branch Rule::Explore(const Function& function, Probe& probe) {
  const int result = function(probe);
  const std::optional<Question> question = std::exchange(probe.open_, std::nullopt);
  if (!question) return DecisionTree::Leaf(result);

  probe.answers_.emplace_back(*question, false);
  const Branch no = Explore(function, probe);
  probe.answers_.back().second = true;
  const Branch yes = Explore(function, probe);
  probe.answers_.pop_back();
  if (no == yes) return no;
  // Both branches have stored their nodes by now, so a node's successors have lower indexes, as
  // TreeBuilder::Add needs.
  nodes_.push_back({*question, no, yes});
  return DecisionTree::Next(int(nodes_.size()) - 1);
}

Branch TreeBuilder::Add(const Rule& rule, const std::function<Branch(int)>& next) {
  std::vector<Branch> added;
  const auto place_of = [&](Branch branch) {
    return branch.is_leaf ? next(branch.index) : added[branch.index];
  };
  for (const DecisionTree::Node& node : rule.nodes_) {
    const Branch no = place_of(node.no), yes = place_of(node.yes);
    added.push_back(Add(node.question, no, yes));
  }
  return place_of(rule.root_);
}

Branch TreeBuilder::Add(const Question& question, Branch no, Branch yes) {
  if (no == yes || question.values.empty()) return no;
  // The is_leaf flags keep leaf 3 apart from node 3.
  std::vector<int> key{no.is_leaf, no.index, yes.is_leaf, yes.index, question.feature};
  key.insert(key.end(), question.values.begin(), question.values.end());
  const auto [entry, is_new] = indexes_.emplace(std::move(key), nodes_.size());
  if (is_new) nodes_.push_back({question, no, yes});
  return DecisionTree::Next(entry->second);
}

// Keeps what can be reached from the root, numbered as it is found.
DecisionTree TreeBuilder::Finish(Branch root) const {
  if (root.is_leaf) return {{{{}, root, root}}};
  DecisionTree tree;
  std::map<int, int> numbers;
  const auto renumber = [&](Branch branch) {
    if (branch.is_leaf) return branch;
    const auto [entry, is_new] = numbers.emplace(branch.index, numbers.size());
    if (is_new) tree.nodes.push_back(nodes_[branch.index]);
    return DecisionTree::Next(entry->second);
  };
  renumber(root);
  for (std::size_t index = 0; index < tree.nodes.size(); ++index) {
    // Renumbering can append to tree.nodes and move it, so both results are taken before either is
    // written back.
    const Branch no = renumber(tree.nodes[index].no), yes = renumber(tree.nodes[index].yes);
    tree.nodes[index].no = no;
    tree.nodes[index].yes = yes;
  }
  return tree;
}

}  // namespace kx::samples
