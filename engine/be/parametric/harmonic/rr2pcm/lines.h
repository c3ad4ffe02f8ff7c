// A frame as spectral lines: the harmonics of F0, and noise lines with random phases. This file
// places them; amplitudes.h and phases.h fill them in.
#pragma once

#include <span>

#include "be/parametric/harmonic/frames.h"
#include "be/parametric/harmonic/numeric/tables.h"
#include "be/parametric/harmonic/rr2pcm/window_set.h"
#include "common/base/vector.h"

namespace kx::harmonic {

// What the stage has worked out about the frame in hand.
struct Frame {
  bool voiced() const { return f0 != 0; }

  // The linear value of one of the input's log amplitudes, times 2^amplitude_shift.
  i32 Linear(i32 log_amplitude) const {
    return ipow2(Saturate32(i64{amplitude_shift} * kOneQ12 + log_amplitude));
  }

  const RrInput& input;
  i32 f0 = 0;               // Q15 of kMaxF0Hz; 0 in an unvoiced frame
  i32 amplitude_shift = 0;  // brings the strongest amplitude to about 2^19
  i32 strongest = 0;        // its linear value
  i32 mvf = 0;              // the maximum voiced frequency, Hz
};

struct Line {
  i32 bin() const { return (position + kOneBin / 2) / kOneBin; }
  // Sixteenths of a bin, 8 being on the bin. Noise lines always sound on their bin.
  i32 fraction() const { return harmonic ? (position + kOneBin / 2) % kOneBin : kOneBin / 2; }
  Complex value() const { return Polar(amplitude, phase); }

  i32 amplitude = 0;
  u32 phase = 0;     // modulo kPhaseCycle
  u16 position = 0;  // sixteenths of a bin
  bool harmonic = false;
};

// A BandSetting as a function of frequency (Q5 Hz), for one frame.
class BandCurve {
 public:
  // `start` is where the frame's noise starts, `top` is SYN_NOISE_FREQ_TH.
  BandCurve(BandSetting setting, i64 start, i64 top, i32 below_start)
      : setting_(setting), start_(std::min(start, top)), top_(top), below_start_(below_start) {}

  i32 At(i32 frequency) const {
    if (frequency >= top_) return setting_.hi;
    if (frequency < start_) return below_start_;
    const i64 t = (frequency - start_) * kOneQ10 / (top_ - start_);
    return static_cast<i32>((setting_.hi * t + setting_.lo * (kOneQ10 - t)) / kOneQ10);
  }

 private:
  BandSetting setting_;
  i64 start_;
  i64 top_;
  i32 below_start_;
};

// Where a voiced frame turns noisy, and how. Frequencies are in Q5 Hz.
struct NoiseBand {
  NoiseBand(const Rr2PcmProps& props, i32 mvf);

  i64 top;
  i64 jitter_start;
  i64 start;  // of the noise lines
  BandCurve jitter_depth;
  BandCurve spacing;
  BandCurve harmonic_gain;
  BandCurve total_gain;
};

class LineSet {
 public:
  explicit LineSet(Heap heap) : storage_(heap) {}

  Status Init(const Rr2PcmProps& props);

  // Lays the frame's lines out by rising frequency.
  void PrepareHarmonicInfo(const Rr2PcmProps& props, const Geometry& geometry, const Frame& frame,
                           Random& random);

  // Takes the amplitudes and phases of the same frame, laid out for another FFT size.
  void CarryOver(const LineSet& source, bool voiced);

  std::span<Line> lines() { return storage_.span().first(count_); }
  std::span<const Line> lines() const { return storage_.span().first(count_); }
  bool has_noise_lines() const { return count_ != harmonic_count_; }

  int fraction_bits = 0;  // of the amplitudes

 private:
  class VoicedLayout;

  bool full() const { return count_ == storage_.size(); }
  void Add(i32 position, bool harmonic, i32 amplitude);
  void CarryOverBins(std::span<const Line> source);
  void CarryOverByKind(std::span<const Line> source);

  Vector<Line> storage_;
  size_t count_ = 0;
  size_t harmonic_count_ = 0;
};

}  // namespace kx::harmonic
