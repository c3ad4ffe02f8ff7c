// From lines to samples: a frame's spectrum, its inverse FFT, and the overlap with the frame
// before.
#pragma once

#include <array>

#include "be/parametric/harmonic/rr2pcm/lines.h"

namespace kx::harmonic {

// One frame under its window: the samples from one frame before its centre to one frame after.
class WindowedFrame {
 public:
  void Render(const Rr2PcmProps& props, const Geometry& geometry, bool voiced, const LineSet& set);

  std::span<i32> rising() { return std::span(samples_).subspan(fft_size_ - size_, size_); }
  std::span<i32> falling() { return std::span(samples_).first(size_ + 1); }

 private:
  int SpreadLines(const Kernel& kernel, i32 skip_ratio, std::span<const Line> lines);
  int PackLines(std::span<const Line> lines);
  void ApplyWindow(std::span<const i16> window);

  // First the spectrum in packed order; then time 0 onwards, with the times before at the end.
  std::array<i32, kMaxFftSize> samples_{};
  size_t fft_size_ = 0;
  size_t size_ = 0;
};

class OverlapAdder {
 public:
  // Clears the de-emphasis memory. The last frame's tail still sounds.
  void Reset() { last_sample_ = 0; }

  // Writes the samples from the last frame's centre to this one's, which are as many as `rising`.
  void Add(const Rr2PcmProps& props, std::span<i32> rising, std::span<i32> falling, PcmOutput& out);

 private:
  std::array<i32, kMaxFrameSize> tail_{};
  i64 last_sample_ = 0;
};

}  // namespace kx::harmonic
