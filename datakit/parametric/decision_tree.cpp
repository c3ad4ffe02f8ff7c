#include "datakit/parametric/decision_tree.h"

#include <map>
#include <stdexcept>

namespace kx::datakit {
namespace {

constexpr int kFirstState = 2;
constexpr std::size_t kRange = 255;  // in place of the count of values

Bytes Encode(const Question& question) {
  const std::set<int>& values = question.values;
  ByteWriter out;
  out.U8(question.feature);
  if (values.size() > 1 && *values.rbegin() - *values.begin() + 1 == int(values.size())) {
    return out.U8(kRange).U8(*values.begin()).U8(*values.rbegin()).Take();
  }
  if (values.size() >= kRange) throw std::out_of_range("a question has too many values");
  return out.U8(values.size()).Array<std::uint8_t>(values).Take();
}

int Encode(DecisionTree::Branch branch) {
  if (branch.index < (branch.is_leaf ? 0 : 1)) throw std::out_of_range("a branch leads nowhere");
  return branch.is_leaf ? branch.index + 1 : -branch.index;
}

}  // namespace

Bytes WriteDecisionTrees(const std::vector<DecisionTree>& trees) {
  const std::vector<DecisionTree::Node> only_leaf(1);
  ByteWriter questions, body;
  std::map<Bytes, std::size_t> offsets;
  int state = kFirstState;
  for (const DecisionTree& tree : trees) {
    const auto& nodes = tree.nodes.empty() ? only_leaf : tree.nodes;
    body.U16(state++).U16(nodes.size());
    for (const DecisionTree::Node& node : nodes) {
      const auto [question, is_new] = offsets.emplace(Encode(node.question), questions.size());
      if (is_new) questions.Append(question->first);
      body.U16(question->second).I16(Encode(node.no)).I16(Encode(node.yes));
    }
  }
  ByteWriter out;
  out.Text("0").Zeros(1).U16(trees.size()).U16(questions.size()).U16(0);
  return out.Append(questions.bytes()).AlignTo(2).Append(body.bytes()).Take();
}

}  // namespace kx::datakit
