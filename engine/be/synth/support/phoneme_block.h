// A block of phonemes as unit selection describes it, together with the markers that go with them.
#pragma once

#include <array>

#include "common/runtime/log.h"
#include "interfaces/markers.h"
#include "interfaces/unit_layers.h"

namespace kx::synth {

enum class SynthEvent { kMarkersMissing = 45000, kPitchIgnored = 45002, kAddonNotOpened = 45003 };

struct MarkerRange {
  u32 end() const { return first + count; }

  // Those of the range that the list has.
  std::span<const MarkerT> Of(std::span<const MarkerT> list) const {
    return list.first(std::min<size_t>(end(), list.size()))
        .subspan(std::min<size_t>(first, list.size()));
  }
  // The end of the range in a list of `total` markers. A range that does not fit is reported.
  u32 EndWithin(size_t total, const Log& log) const;

  u32 first = 0;
  u32 count = 0;
};

struct Phoneme {
  static constexpr char kSilence = '#';
  static constexpr char kPlosive = 'P';

  constexpr bool is_silence() const { return symbol == kSilence; }
  constexpr bool is_plosive() const { return plosive_class == kPlosive; }

  char symbol = 0;
  char plosive_class = 0;
  u16 pause_ms = 0;
  // Of the first and the second half.
  std::array<u32, 2> unit_ids{};
  std::array<PitchRatios, 2> pitch;
  MarkerRange markers;
};

class PhonemeBlock {
 public:
  explicit PhonemeBlock(Heap heap) : phonemes(heap), markers(heap) {}

  bool starts_sentence() const { return (state & BlockState::kStartsSentence) != 0; }
  bool ends_sentence() const { return (state & BlockState::kEndsSentence) != 0; }

  // Gives each phoneme the next markers of `input`, as many as its range counts, and adds those
  // that announce a phoneme and the end of a pause. `taken` is how many of `input` that needed.
  ErrorCode MergeMarkers(std::span<const MarkerT> input, size_t& taken);

  u8 state = 0;
  Vector<Phoneme> phonemes;
  Vector<MarkerT> markers;  // their strings belong to the input stream

 private:
  void MoveOpeningMarkers();
};

}  // namespace kx::synth
