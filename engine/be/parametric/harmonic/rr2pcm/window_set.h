// The frame lengths that the vocoder can render, each with its FFT size, window and kernel.
// Choosing among them frame by frame is how the speaking rate is changed.
#pragma once

#include <span>

#include "be/parametric/harmonic/numeric/windows.h"
#include "be/parametric/harmonic/rr2pcm/props.h"
#include "common/base/vector.h"

namespace kx::harmonic {

// F0 is held to 55..420 Hz and kept in Q15 of the top of that range.
inline constexpr i32 kMinF0Hz = 55;
inline constexpr i32 kMaxF0Hz = 420;

struct Geometry {
  Status Init(const Rr2PcmProps& props, i32 new_frame_size, i32 new_fft_size);

  // Between a line's position, in sixteenths of a bin, and Q5 Hz.
  i32 ToFrequency(i32 position) const { return position * bin_width / kOneBin; }
  i32 ToPosition(i32 frequency) const { return (frequency * bins_per_unit) >> 16; }

  i32 frame_size = 0;  // the window spans two frames
  i32 fft_size = 0;
  int log2_fft_size = 0;
  i32 bin_width = 0;        // Q5 Hz
  i32 bins_per_unit = 0;    // per Q5 Hz, Q20
  i32 max_f0_cycles = 0;    // of kMaxF0Hz in one frame, Q10
  i32 noise_gain = 0;       // makes up for the inverse FFT's division in unvoiced frames
  int noise_gain_bits = 0;  // log2 of it, rounded up
  GuardBands guards;
  std::span<const i16> window;
  Kernel kernel;
};

class WindowSet {
 public:
  explicit WindowSet(Heap heap) : entries_(heap) {}

  // With no steps up or down configured, the set is the nominal frame on the full FFT.
  Status Init(const Rr2PcmProps& props);

  // The entry nearest to the nominal length times the Q10 factor.
  const Geometry& Select(i32 rate_factor) const;

 private:
  // The steps from the nominal frame size to the shortest or the longest one.
  struct Range {
    i32 StepsFor(i64 change_q10) const;

    i32 steps = 0;
    i32 samples = 0;
  };

  Status Add(const Rr2PcmProps& props, i64 frame_size);

  Vector<Geometry> entries_;  // by rising length
  i32 nominal_frame_size_ = 0;
  Range shorter_;
  Range longer_;
};

}  // namespace kx::harmonic
