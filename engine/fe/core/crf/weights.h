// The weights of a model. An observation has one for each label when it is a unigram, and behind
// those one for each pair of labels when it is a bigram.
#pragma once

#include "common/base/fix16.h"
#include "fe/core/crf/key_map.h"

namespace kx::crf {

class Weights {
 public:
  explicit Weights(Heap heap) : layout_(heap), dense_(heap), sparse_(heap) {}

  // Keeps only the weights that are not 0. It has no effect once the weights are laid out.
  void MakeSparse() { is_sparse_ |= label_count_ == 0; }

  // Gives the observations that are new their weights, all 0.
  ErrorCode Synchronise(size_t label_count, const KeyMap& observations, const Log& log);
  bool Covers(size_t label_count, size_t observation_count) const {
    return label_count_ > 0 && label_count_ == label_count && layout_.size() >= observation_count;
  }

  // Of two weights for one index, the sparse store keeps the first and the dense one the last.
  ErrorCode Set(u32 index, fix16 weight);
  void FinishLoading();

  // Add an observation's weights, if it has that kind, to the scores of all labels or label pairs.
  void AddUnigram(u32 observation, std::span<fix16> scores) const {
    Add(layout_[observation].unigram, scores);
  }
  void AddBigram(u32 observation, std::span<fix16> scores) const {
    Add(layout_[observation].bigram, scores);
  }

 private:
  // The index of the first weight of each kind.
  struct Offsets {
    u32 unigram = kNoId;
    u32 bigram = kNoId;
  };

  struct Entry {
    u32 index;
    fix16 weight;
  };

  void Add(u32 first, std::span<fix16> scores) const;

  bool is_sparse_ = false;
  size_t label_count_ = 0;
  u64 weight_count_ = 0;
  Vector<Offsets> layout_;
  Vector<fix16> dense_;
  Vector<Entry> sparse_;  // by index, so that an observation's weights are found with one search
};

}  // namespace kx::crf
