// The decision trees that predict a phoneme's pitch and duration from its feature layers.
#pragma once

#include "be/layers/layers.h"

namespace kx::uselect {

// Trees that share their questions: one for pitch, or one for each symbol for durations.
struct CartModel {
  // What a question can ask for beside a byte layer.
  enum Feature : u8 { kSyllableSize = 251, kPreviousSymbol = 253, kNextSymbol = 254 };
  // In the place of a node's first child.
  static constexpr u16 kLeaf = 0xFFFF;

  explicit CartModel(Heap heap) : trees(heap) {}

  // Whether every tree has a root, and every node its children and question.
  bool IsSound() const;
  // A tree that is missing, or that runs in a circle, predicts 0.
  Prediction Lookup(size_t tree, const UsextractLayers& layers, size_t slot) const;

  ByteSpan features;              // by question
  PackedArray<u16> first_values;  // by question; the next entry ends its set
  ByteSpan values;
  Vector<PackedArray<u16>> trees;  // nodes: yes, no, question; or kLeaf, unused, prediction
};

}  // namespace kx::uselect
