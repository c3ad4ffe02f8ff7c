// Gives lines the phases that make one frame join the last. Noise lines get random ones. Harmonics
// get a common time shift that continues the fundamental, corrected by correlating this frame's
// waveform with the last one's, and a polarity that keeps the waveform from turning over.
//
// Time shifts are u16 fractions of a pitch period, and wrap.
#pragma once

#include <array>
#include <optional>

#include "be/parametric/harmonic/rr2pcm/lines.h"

namespace kx::harmonic {

// Harmonic p of the previous frame continues as harmonic q of this one.
struct RationalFactor {
  bool operator==(const RationalFactor&) const = default;

  i32 p = 1;
  i32 q = 1;
};

RationalFactor FindBestRationalFactor(i32 previous_f0, i32 f0);

class PhaseTracker {
 public:
  // For a new utterance: there is no waveform to continue.
  void Reset();

  // `previous` is the last frame's geometry, and so the time since its centre.
  void ProcessPhases(const Rr2PcmProps& props, const Geometry& geometry, const Geometry& previous,
                     i32 f0, LineSet& set, Random& random);

 private:
  // A frame's harmonics up to the alignment cutoff, before the time shift, scaled to 16 bits.
  struct Harmonics {
    void Collect(const LineSet& set, i32 cutoff_bin);
    void Negate();

    std::array<Complex, kMaxFftSize / 2> values{};
    std::array<u16, kMaxFftSize / 2> bins{};
    i32 count = 0;
  };

  u16 NextShift(const Rr2PcmProps& props, const Geometry& geometry, const Geometry& previous,
                i32 f0, const LineSet& set);
  std::optional<u16> FindPhaseAlignment(const Rr2PcmProps& props, const Geometry& geometry,
                                        RationalFactor factor, const LineSet& set);
  std::span<i32> Correlate(const Rr2PcmProps& props, RationalFactor factor,
                           std::span<i32, kMaxFftSize> buffer) const;
  i32 ChooseLagAndPolarity(std::span<const i32> correlation, i32 threshold);

  i32 previous_f0_ = 0;
  u16 shift_ = 0;
  bool flipped_ = false;
  std::array<Harmonics, 2> harmonics_;  // of this frame and the one before, in turn
  size_t current_ = 0;
};

}  // namespace kx::harmonic
