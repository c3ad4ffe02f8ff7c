// The records that one frame of speech passes through: cepstrum, harmonics, samples.
#pragma once

#include <array>
#include <span>

#include "be/parametric/harmonic/units.h"

namespace kx {

enum class PitchForm : i32 {
  kFrequency = 0,  // F0 in Hz x 128
  kPeriod = 1,     // milliseconds x 1024
};

inline constexpr i32 kPitchUnitsPerHz = 128;
inline constexpr i32 kPitchUnitsPerSecond = 1000 * 1024;

// What the vocoder is given for each frame.
struct MrccInput {
  // The energy terms, then the mel-warped cepstrum: base-2 logarithms with AMPPAR_BITS fraction
  // bits. The caller owns them.
  std::span<const i32> coefficients;
  i32 pitch = 0;  // 0 in an unvoiced frame
  PitchForm pitch_form = PitchForm::kPeriod;
  i32 max_voiced_frequency = 0;         // Hz
  i32 rate_factor = harmonic::kOneQ10;  // the frame's length over the nominal one
  i32 frame_gain = harmonic::kOneQ15;   // gives way to AMPPAR_ATTENUATE_UV when that is set
  i32 voiced_edge_distance = 0;         // frames to the nearer end of the voiced run; 0 outside
  bool suppress_phases = false;
};

namespace harmonic {

// A frame as harmonics of F0 or, when it is unvoiced, as FFT bins. Index 0 is DC.
struct RrInput {
  static constexpr i32 kEnergyNotSet = -1;

  // Forgets the frame. The arrays are left alone: no entry past the count is read.
  void Reset() {
    has_amplitudes = true;
    has_phases = false;
    harmonic_count = pitch = max_voiced_frequency = 0;
    pitch_form = PitchForm::kPeriod;
    energy = kEnergyNotSet;
    voiced_edge_distance = -1;
    rate_factor = kOneQ10;
  }

  bool has_amplitudes = true;
  bool has_phases = false;
  bool solved = false;
  std::array<i32, kMaxBinCount> amplitudes{};  // log2, Q12, without the frame's energy
  std::array<i32, kMaxBinCount> phases{};      // minimum phase, kPhaseCycle to the cycle
  i32 harmonic_count = 0;
  i32 pitch = 0;
  PitchForm pitch_form = PitchForm::kPeriod;
  i32 max_voiced_frequency = 0;
  i32 energy = kEnergyNotSet;  // the root of the sum of the squared amplitudes to come
  i32 voiced_edge_distance = -1;
  i32 rate_factor = kOneQ10;
};

struct PcmOutput {
  std::span<const i16> samples() const { return std::span(buffer).first(count); }

  std::array<i16, kMaxFrameSize> buffer{};
  i32 count = 0;
};

}  // namespace harmonic
}  // namespace kx
