// What the two code-excited linear-prediction coders, 155mrf22 and 1175mrf22, have in common: the
// fields of a sub-frame, the excitation that they describe, and the synthesis filter.
//
// The excitation is the one of a pitch lag earlier, scaled, plus one or more sets of pulses.
#pragma once

#include <array>

#include "objects/compact/bit_map.h"

namespace kx::celp {

inline constexpr u32 kSubframeSamples = 80;
inline constexpr u32 kSubframes = 4;
inline constexpr u32 kFrameSamples = kSubframes * kSubframeSamples;
inline constexpr u32 kDelaySamples = 40;
inline constexpr u32 kOrder = 16;
inline constexpr u32 kLspStages = 5;
inline constexpr u32 kMaxPulseSets = 11;

using Subframe = std::span<i16, kSubframeSamples>;
using Frame = std::span<i16, kFrameSamples>;
using LspIndices = std::array<u32, kLspStages>;
using Lsp = std::array<i16, kOrder>;  // Q13 radians
using Lpc = std::array<i32, kOrder>;  // Q28

inline Subframe SubframeOf(Frame frame, u32 index) {
  return frame.subspan(index * kSubframeSamples).first<kSubframeSamples>();
}

// The LSPs of a flat spectrum.
Lsp EquallySpacedLsp();

// Damps the filter's resonances a little.
void ExpandBandwidth(Lpc& lpc);

// Which fields a sub-frame has: a lag, a pitch gain, and for each pulse set its signs, positions
// and perhaps a gain.
struct SubframeLayout {
  u32 pulse_sets = 1;
  u32 first_set_pulses = 5;
  u32 relative_lag_bits = 5;  // odd sub-frames code the change of the lag
  bool gain_per_set = false;  // else later sets have fixed fractions of the first one's gain

  u32 PulsesInSet(u32 set) const;
  u32 LagBits(u32 subframe) const;
  u32 Bits(u32 subframe) const;
};

// The size of an onset sub-frame, which has one pulse set and no pitch.
u32 OnsetBits();

// Predicts a pulse set's gain from the errors of its last four predictions.
class GainPredictor {
 public:
  // `energy` is that of the code vector, whose pulses are 1.0 in Q13, scaled down by 32.
  i16 DecodeCodeGain(u32 index, i32 energy);

 private:
  static constexpr i16 kInitialError = -7168;  // -14 dB in Q9
  std::array<i16, 4> errors_{kInitialError, kInitialError, kInitialError, kInitialError};
};

// The memories of a decoder; a new object is a reset one. A frame starts with silent excitation.
class Synthesis {
 public:
  // These read the fields of one sub-frame, in order, and build its excitation.
  void DecodeExcitation(ooc::EBitMap& fields, u32 subframe, const SubframeLayout& layout);
  void DecodeOnset(ooc::EBitMap& fields, u32 subframe);
  void SkipOnset() { previous_pitch_gain_ = 0; }

  Subframe Excitation(u32 subframe);
  void Filter(u32 subframe, const Lpc& lpc, Subframe out);
  void EndFrame();

 private:
  static constexpr u32 kHistorySamples = 397;

  u32 DecodeLag(ooc::EBitMap& fields, u32 subframe, const SubframeLayout& layout);
  void RepeatPitchPeriod(u32 subframe, u32 lag, i16 gain);

  std::array<i16, kHistorySamples + kFrameSamples> excitation_{};
  std::array<i32, kOrder + kSubframeSamples> filter_memory_{};
  std::array<GainPredictor, kMaxPulseSets> gain_predictors_;
  i32 previous_lag_ = 0;
  i16 previous_pitch_gain_ = 3276;  // 0.2 in Q14
};

}  // namespace kx::celp
