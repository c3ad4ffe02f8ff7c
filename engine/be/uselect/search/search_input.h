// What the search is given. Each phoneme has two positions, one for each of its halves.
#pragma once

#include "be/uselect/search/cost.h"
#include "be/uselect/voice/data_parts.h"
#include "be/uselect/voice/feat_vector.h"

namespace kx::uselect {

constexpr size_t PhonemeAt(size_t position) { return position / 2; }
constexpr Half HalfAt(size_t position) { return Half(position % 2); }
constexpr size_t PositionOf(size_t phoneme, Half half) { return 2 * phoneme + size_t(half); }

struct SentenceInput {
  explicit SentenceInput(Heap heap)
      : phonemes(heap), frozen_units(heap), no_reuse_biases(heap), prosody_biases(heap) {}

  size_t positions() const { return 2 * phonemes.size(); }
  const FeatVectorRecord& RecordAt(size_t position) const { return phonemes[PhonemeAt(position)]; }
  // The symbol `offset` phonemes away from the position's, or `outside` beyond the sentence.
  u8 SymbolNear(size_t position, int offset, u8 outside) const {
    const FeatVectorRecord* record = phonemes.GetElemAt(PhonemeAt(position) + offset);
    return record != nullptr ? record->symbol : outside;
  }

  Vector<FeatVectorRecord> phonemes;
  // These are empty, or have an element for each position.
  Vector<u32> frozen_units;
  Vector<NoReuseBias> no_reuse_biases;
  Vector<ProsodyBias> prosody_biases;
};

// The phonemes that are searched and written in one go, both ends included.
struct Block {
  size_t first_position() const { return PositionOf(first, Half::kLeft); }
  size_t phonemes() const { return last - first + 1; }
  size_t positions() const { return 2 * phonemes(); }

  size_t first = 0;
  size_t last = 0;
};

// What parameters can change at any time.
struct SearchSettings {
  // In `reduction`.
  static constexpr u8 kRemovedUnit = 255;

  explicit SearchSettings(Heap heap) : reduction(heap) {}

  bool use_triphone_cache = true;
  // All in percent.
  u32 no_reuse_weight = 0;
  u32 pitch_bias_weight = 0;
  u32 duration_bias_weight = 0;
  Vector<u8> reduction;  // a byte for each unit of the voice itself, or none
};

}  // namespace kx::uselect
