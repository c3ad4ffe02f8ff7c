// The decision trees of a parametric voice, and their stored form.
#pragma once

#include <set>

#include "datakit/byte_writer.h"

namespace kx::datakit {

// A question about one feature of a phoneme: a layer kind (be/layers/layer_kinds.h), or one of the
// neighbours. The trees see some layers changed: phonemes as their codes, the duration in tenths of
// a millisecond up to 250, a syllable's phoneme count doubled, and sentence type 0 as 255.
struct Question {
  // Their value is a phoneme code, or 255 outside the sentence.
  enum Neighbour { kSecondBefore = 252, kBefore, kAfter, kSecondAfter };

  template <class Feature>
  static Question In(Feature feature, std::set<int> values) {
    return {int(feature), std::move(values)};
  }
  // Both bounds are included.
  template <class Feature>
  static Question Between(Feature feature, int low, int high) {
    Question question{int(feature), {}};
    for (int value = low; value <= high; ++value) question.values.insert(value);
    return question;
  }

  int feature = 0;
  std::set<int> values;
};

struct DecisionTree {
  struct Branch {
    bool is_leaf = true;
    int index = 0;  // of a density or of a node, both from 0

    bool operator==(const Branch&) const = default;
  };
  static Branch Leaf(int density) { return {true, density}; }
  static Branch Next(int node) { return {false, node}; }

  struct Node {
    Question question;
    Branch no;
    Branch yes;
  };

  // The root first. A tree without nodes always gives the first density.
  std::vector<Node> nodes;
};

// The payload of a "TRE3" chunk with a tree for each state.
Bytes WriteDecisionTrees(const std::vector<DecisionTree>& trees);

}  // namespace kx::datakit
