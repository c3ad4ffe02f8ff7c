#include "be/parametric/harmonic/rr2pcm/waveform.h"

#include "be/parametric/harmonic/numeric/fft.h"

namespace kx::harmonic {
namespace {

constexpr int kSpreadShift = 14;       // taken off the products of amplitudes and taps
constexpr i32 kSampleLimit = 1 << 28;  // far beyond clipping, and sums of a few still fit
constexpr int kLargestShift = 31;
constexpr i32 kNegligibleEdge = 5;

i32 WeakestAudible(i32 skip_ratio, std::span<const Line> lines) {
  if (skip_ratio <= 0) return 1;
  i32 largest = 0;
  for (const Line& line : lines) largest = std::max(largest, line.amplitude);
  return std::max(1, MulQ15(skip_ratio, largest));
}

void RestoreScale(std::span<i32> samples, int fraction_bits) {
  const int shift = std::clamp(-fraction_bits, -kLargestShift, kLargestShift);
  for (i32& sample : samples) {
    sample = static_cast<i32>(std::clamp<i64>(Shift(sample, shift), -kSampleLimit, kSampleLimit));
  }
}

// A kernel is only the main lobe, so a frame does not quite end at zero. This takes away the
// straight line between its ends.
void RemoveEdgeTrend(std::span<i32> rising, std::span<i32> falling) {
  const i64 first = rising.front();
  const i64 last = falling.back();
  if (std::abs(first) <= kNegligibleEdge && std::abs(last) <= kNegligibleEdge) return;
  const i64 slope = (last - first) * kOneQ10 / (std::ssize(rising) + std::ssize(falling) - 2);
  i64 trend = first * kOneQ10;
  for (const std::span<i32> half : {rising, falling}) {
    for (i32& sample : half) {
      sample -= static_cast<i32>(ShiftRound(trend, kQ10));
      trend += slope;
    }
  }
}

}  // namespace

void WindowedFrame::Render(const Rr2PcmProps& props, const Geometry& geometry, bool voiced,
                           const LineSet& set) {
  fft_size_ = geometry.fft_size;
  size_ = geometry.frame_size;
  const int fraction_bits =
      set.fraction_bits +
      (voiced ? SpreadLines(geometry.kernel, props.syn_skip_weak_harm_ratio, set.lines())
              : PackLines(set.lines()));

  CallCfsv fft({samples_.data(), fft_size_}, fraction_bits);
  fft.changeInputSampleOrder();
  fft.rifft();
  if (!voiced) ApplyWindow(geometry.window);  // a kernel has done that already
  RestoreScale(rising(), fft.scale());
  RestoreScale(falling(), fft.scale());
}

// Adds up the spectra of windowed sinusoids. Returns the fraction bits that this adds.
int WindowedFrame::SpreadLines(const Kernel& kernel, i32 skip_ratio, std::span<const Line> lines) {
  // Real and imaginary parts in turn, with room for the taps that overhang either end.
  constexpr i32 kMargin = 2 * kMaxKernelHalfWidth;
  std::array<i64, kMargin + kMaxFftSize + 2 * kMargin> padded;
  std::fill_n(padded.begin(), fft_size_ + 3 * kMargin, 0);
  i64* const sums = padded.data() + kMargin;

  const i32 weakest = WeakestAudible(skip_ratio, lines);
  for (const Line& line : lines) {
    const i32 first_bin = line.bin() - kernel.half_width;
    if (line.amplitude < weakest || 2 * first_bin >= static_cast<i32>(fft_size_)) continue;
    const Complex value = line.value();
    i64* sum = sums + 2 * first_bin;
    for (const i64 tap : kernel.Row(line.fraction())) {
      *sum++ += tap * value.re;
      *sum++ += tap * value.im;
    }
  }

  // What fell at or below DC comes back as the line's mirror image. Without it the lowest
  // harmonics would swell and fade with the phase of each frame.
  for (i32 bin = 0; bin <= kernel.half_width; ++bin) {
    sums[2 * bin] += sums[-2 * bin];
    sums[2 * bin + 1] -= sums[-2 * bin + 1];
  }

  const std::span<i64> spectrum(sums, fft_size_);
  for (i64& sum : spectrum) sum = ShiftRoundAway(sum, kSpreadShift);
  const int shift = ScaleTo16BitSignedRange(spectrum);
  std::copy(spectrum.begin(), spectrum.end(), samples_.begin());
  return shift + kernel.shift - kSpreadShift;
}

// One line to each bin from 1 on. Returns the fraction bits that this adds.
int WindowedFrame::PackLines(std::span<const Line> lines) {
  auto part = std::fill_n(samples_.begin(), 2, 0);
  for (const Line& line : lines) {
    const Complex value = line.value();
    *part++ = value.re;
    *part++ = value.im;
  }
  return ScaleTo16BitSignedRange(std::span(samples_).first(fft_size_));
}

void WindowedFrame::ApplyWindow(std::span<const i16> window) {
  for (size_t t = 1; t <= size_; ++t) {
    samples_[t] = (samples_[t] * window[size_ - t]) >> kQ15;
    samples_[fft_size_ - t] = (samples_[fft_size_ - t] * window[size_ - t]) >> kQ15;
  }
}

void OverlapAdder::Add(const Rr2PcmProps& props, std::span<i32> rising, std::span<i32> falling,
                       PcmOutput& out) {
  if (props.syn_fix_ola) RemoveEdgeTrend(rising, falling);
  const size_t count = rising.size();
  for (size_t i = 1; i < count; ++i) tail_[i] += rising[i];

  if (props.syn_apply_deemp) {
    for (size_t i = 0; i < count; ++i) {
      last_sample_ = ((last_sample_ * kDeemphasisCoefficient) >> kQ15) + tail_[i];
      out.buffer[i] = Saturate16(last_sample_);
    }
  } else {
    std::transform(tail_.begin(), tail_.begin() + count, out.buffer.begin(), Saturate16);
  }
  out.count = static_cast<i32>(count);
  std::copy(falling.begin(), falling.end() - 1, tail_.begin());
}

}  // namespace kx::harmonic
