// The mixed excitation, made a pitch period at a time. A voiced period is a pulse below the maximum
// voiced frequency (MVF) and noise above it; an unvoiced one is white noise.
#pragma once

#include <array>
#include <optional>

#include "be/parametric/mlsa/excitation_table.h"
#include "be/parametric/mlsa/units.h"

namespace kx::mlsa {

// The minimal standard generator of Park and Miller.
class ParkMiller {
 public:
  void rand_num_init() { state_ = 1; }
  u32 rand31pmc_seedi(u32 seed) { return state_ = std::max(seed, 1u); }
  u32 rand31pmc_next();
  // Uniform within a quarter of `gain` on either side of 0.
  void rand_num_qs(std::span<i16> out, i32 gain);

 private:
  u32 state_ = 1;
};

// A FIR filter with Q16 taps, whose products are cut one by one and summed in 16 bits. `in` has
// taps.size() - 1 earlier samples in front of those that `out` stands for, and is another array.
void tts_kx_zerflt_qs(std::span<const i16> in, std::span<const i16> taps, std::span<i16> out);

// A weighted mean over the last three frames, which starts anew after an unvoiced one.
class MvfSmoother {
 public:
  u32 Smooth(u16 mvf);

 private:
  std::array<u16, 3> history_{};  // the oldest first
};

// Both Q14.
struct ExcitationGains {
  u32 pulse = kOneQ14;
  u32 noise = kOneQ14;
};

class MVFExcitation {
 public:
  explicit MVFExcitation(Heap heap) : table_(heap), pulse_(heap), noise_(heap) {}

  ErrorCode createMVFExcitation(mrblriff_reader& riff, wave_t wave, u32 quality_level,
                                size_t max_period);
  void Reset();

  // The MVF to use for the next frame: smoothed, times the Q14 `boost`, and at most half the rate.
  u16 constructExcitationShapingFilter(u16 mvf, u32 boost);

  // Fills `period`, which is no longer than the maximum.
  void filterExcitationWithShapingFilter(u16 mvf, ExcitationGains gains, std::span<i16> period);

 private:
  void WriteShapedNoise(const ExcitationBand& band, u32 gain, std::span<i16> period);
  void AddPulse(const ExcitationBand& band, u32 gain, std::span<i16> period);

  ExcitationTable table_;
  wave_t wave_;
  std::optional<MvfSmoother> smoother_;
  ParkMiller generator_;
  // The last pulse, scaled. What its period had no room for, from `tail_start_` on, goes into the
  // next voiced period.
  Vector<i16> pulse_;
  size_t tail_start_ = 0;
  Vector<i16> noise_;  // as much of the last period's raw noise as the filter has taps, then room
};

}  // namespace kx::mlsa
