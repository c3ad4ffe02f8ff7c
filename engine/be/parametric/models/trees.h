// The decision trees of one model stream. A tree asks about a phoneme's feature layers and ends in
// the number of a density. Questions and nodes stay in the voice file.
#pragma once

#include "be/layers/layers.h"

namespace kx {

class Tree {
 public:
  // States are numbered from this one on.
  static constexpr u16 kFirstState = 2;

  // Refuses a tree that could lead a search outside its data, or in circles.
  ErrorCode Load(ByteReader& in, ByteSpan questions, Heap heap);

  u16 state() const { return state_; }
  // Whether every leaf names one of so many densities.
  bool FitsDensities(size_t count) const { return lowest_leaf_ >= 1 && highest_leaf_ <= count; }

  // The leaf, counted from 1.
  u16 TreeSearch(const UsextractLayers& layers, size_t phoneme) const;

 private:
  struct Node {
    u16 question;                   // its offset
    std::array<i16, 2> successors;  // no, yes; a leaf, or a node's negated index
  };
  static constexpr size_t kNodeWords = 3;

  size_t node_count() const { return words_.size() / kNodeWords; }
  Node NodeAt(size_t index) const {
    const size_t at = index * kNodeWords;
    return {u16(words_[at]), {words_[at + 1], words_[at + 2]}};
  }
  bool CheckNodes(std::span<u32> parents);
  ErrorCode CheckForCycles(std::span<u32> parents, Heap heap) const;

  ByteSpan questions_;
  PackedArray<i16> words_;
  u16 state_ = 0;
  u16 lowest_leaf_ = UINT16_MAX;
  u16 highest_leaf_ = 0;
};

using TreeSet = Vector<Tree>;

// From the payload of a "TRE3" chunk, which must outlive the trees.
ErrorCode tts_kx_LoadTreesFile(ByteSpan chunk, TreeSet& trees);

}  // namespace kx
