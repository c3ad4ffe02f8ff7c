// Turns plain functions of a phoneme's features into the engine's decision trees.
//
//   Rule rule([](Probe& slot) { return slot.Is(Layer::kStress, {Stress::kNone}) ? 0 : 1; });
//   TreeBuilder builder;
//   DecisionTree tree = builder.Finish(builder.Add(rule, DecisionTree::Leaf));
#pragma once

#include <functional>
#include <map>
#include <optional>

#include "datakit/parametric/decision_tree.h"

namespace kx::samples {

using Branch = datakit::DecisionTree::Branch;

// Stands for a phoneme of which some answers are known. It notes the first question beyond those.
class Probe {
 public:
  template <class Feature>
  bool Is(Feature feature, std::set<int> values) {
    return Ask(datakit::Question::In(feature, std::move(values)));
  }

  // The feature's value, held within the bounds.
  template <class Feature>
  int Value(Feature feature, int low, int high) {
    while (low < high) {
      const int middle = (low + high) / 2;
      Ask(datakit::Question::Between(feature, 0, middle)) ? high = middle : low = middle + 1;
    }
    return low;
  }

 private:
  friend class Rule;

  bool Ask(datakit::Question question);

  std::vector<std::pair<datakit::Question, bool>> answers_;
  std::optional<datakit::Question> open_;
};

// A function as a tree whose leaves are its results, found by trying both answers to each question.
class Rule {
 public:
  using Function = std::function<int(Probe&)>;

  explicit Rule(const Function& function);

 private:
  friend class TreeBuilder;

  Branch Explore(const Function& function, Probe& probe);

  std::vector<datakit::DecisionTree::Node> nodes_;
  Branch root_;
};

// Builds from the leaves up. Equal subtrees are shared, and needless questions left out.
class TreeBuilder {
 public:
  // A subtree that applies the rule and goes on with `next` of its result.
  Branch Add(const Rule& rule, const std::function<Branch(int)>& next);
  Branch Add(const datakit::Question& question, Branch no, Branch yes);

  datakit::DecisionTree Finish(Branch root) const;

 private:
  std::vector<datakit::DecisionTree::Node> nodes_;  // each behind its successors
  std::map<std::vector<int>, int> indexes_;
};

}  // namespace kx::samples
