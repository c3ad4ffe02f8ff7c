// The cepstrum solver: evaluates a mel-warped cepstrum c at a grid of frequencies w, giving the log
// amplitude 2 sum c(n) cos(n w) and the minimum phase -2 sum c(n) sin(n w).
#pragma once

#include <array>
#include <span>

#include "be/parametric/harmonic/frames.h"
#include "be/parametric/harmonic/mrcc2rr/mel_table.h"
#include "be/parametric/harmonic/mrcc2rr/props.h"

namespace kx::harmonic {

class Mrcc {
 public:
  Status Init(const Mrcc2RrProps& props, const MelTable& mel);

  // A frame takes one of these three grids; frequencies are Q15 fractions of the sample rate.
  // The multiples of F0 from DC on.
  void PutHarmonics(i32 f0);
  // The FFT bins, which makes the frame an unvoiced one. Those above `limit` are left at 0.
  void PutBins(i32 limit = kNyquist);
  // Any ascending frequencies. Exactly as many as there are bins stand for the bins.
  void PutFrqs(std::span<const i32> frequencies, i32 limit, bool warp);

  // Then its energy terms and coefficients.
  Status PutCoefficients(std::span<const i32> values);

  // Applies the voice's lifter and gains.
  void Enhance(i32 frame_gain, i32 voiced_edge_distance);

  // Fills in the energy, the harmonic count, the amplitudes and, if asked, the phases.
  Status Solve(bool with_phases, RrInput& out);

 private:
  bool voiced() const { return count_ < props_.bin_count(); }
  std::span<i32> cepstrum() { return std::span(cepstrum_).first(cepstrum_size_); }
  i32 VoicingGain(i32 voiced_edge_distance) const;
  void SolveHarmonics(bool with_phases, RrInput& out);
  void SolveBins(RrInput& out);

  Mrcc2RrProps props_;
  MelTable mel_;
  i32 cepstrum_size_ = 0;
  std::array<i32, kMaxBinCount> warped_bins_{};

  // The frame in hand.
  i32 count_ = 0;         // frequencies in the grid
  i32 solved_count_ = 0;  // those of them that are evaluated
  std::array<i32, kMaxBinCount> warped_{};
  std::array<i32, kMaxFftSize> cepstrum_{};
  int fraction_bits_ = 0;  // of the cepstrum
  i32 log_energy_ = 0;     // Q12
  i32 gain_ = kOneQ15;
};

}  // namespace kx::harmonic
