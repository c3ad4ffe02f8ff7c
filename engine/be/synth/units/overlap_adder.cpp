/*
 * Adds overlapping, windowed pieces of speech into wide sums and writes them out once a position
 * is passed. The first sum belongs to the sample at out.written(), `valid_` counts the sums in
 * use, and those behind them are zero. Add and Flush both rely on this, so whatever moves the
 * output on must shift the sums as well.
 */
#include "be/synth/units/overlap_adder.h"

#include "common/dsp/const_math.h"
#include "common/dsp/fxd.h"

namespace kx::synth {
namespace {

constexpr i32 kOneQ15 = 32768;
constexpr u32 kHanningSteps = 200;

constexpr auto HanningTab = [] {
  using namespace const_math;
  // One entry more than there are steps, so that interpolation can read the entry behind the last
  // step.
  std::array<i16, kHanningSteps + 1> table{};
  for (size_t k = 0; k < table.size(); ++k) {
    table[k] = i16(Round((kOneQ15 - 1) * (1 - Cos(kPi * k / kHanningSteps)) / 2));
  }
  return table;
}();

// Scales those of the samples, which start at `position`, that lie in the region.
void ApplyFadingPart(std::span<i16> samples, i64 position, FadeRegion fade,
                     OverlapAdder::Slope slope) {
  // An empty region has length 0, but then the loop does not run and nothing is divided by it.
  const auto length = i32(fade.end - fade.start);
  const i64 end = std::min(fade.end, position + std::ssize(samples));
  for (i64 t = std::max(fade.start, position); t < end; ++t) {
    // For a region from 100 to 104 the rising weights are 0, 1, 2, 3 and the falling ones 4, 3, 2,
    // 1, each over 4.
    const auto weight = i32(slope == OverlapAdder::Slope::kRising ? t - fade.start : fade.end - t);
    i16& sample = samples[size_t(t - position)];
    sample = i16(DivideTruncated(sample * weight, length));
  }
}

}  // namespace

void OverlapAdder::Reset() { std::fill_n(sums_.begin(), std::exchange(valid_, 0), 0); }

void OverlapAdder::ApplyHanning(std::span<i16> samples, Slope slope) {
  const auto length = u32(samples.size());
  // The window is kept for as long as pieces have the same length.
  if (std::exchange(window_length_, length) != length) {
    for (u32 k = 0; k < length; ++k) {
      const u32 i = k * kHanningSteps / length;
      const u32 rest = k * kHanningSteps % length;
      // Interpolates between table entries. With length 400 and k = 201, i is 100 and rest is 200,
      // half way from entry 100 to 101.
      window_[k] = i16(u32(HanningTab[i]) + u32(HanningTab[i + 1] - HanningTab[i]) * rest / length);
    }
  }
  for (size_t k = 0; k < length; ++k) {
    const i32 weight = slope == Slope::kRising ? window_[k] : kOneQ15 - 1 - window_[k];
    samples[k] = i16(samples[k] * weight / kOneQ15);
  }
}

ErrorCode OverlapAdder::Add(std::span<i16> samples, i64 position, Slope slope,
                            const UnitEnvelope& envelope, ClientBuffer& out) {
  // What lies outside the envelope or before the output's position is left out.
  const i64 start = std::max({position, envelope.in.start, out.written()});
  const i64 end = std::min(position + std::ssize(samples), envelope.out.end);
  if (start >= end) return kOk;
  if (end - out.written() > std::ssize(sums_)) {
    // Flushes no further than the start of the fade-out, so the sums behind it stay open to other
    // pieces.
    KX_TRY(Flush(std::min(start, envelope.out.start), out));
  }
  if (out.IsEndState()) return kOk;

  // The window covers the whole piece, including samples that are cut off below, so the cut does
  // not change its shape.
  ApplyHanning(samples, slope);
  ApplyFadingPart(samples, position, envelope.in, Slope::kRising);
  ApplyFadingPart(samples, position, envelope.out, Slope::kFalling);
  const auto heard = samples.subspan(size_t(start - position), size_t(end - start));
  // Taken after the flush, which moves out.written() and with it the index of each sum.
  const auto sums = std::span(sums_).subspan(size_t(start - out.written()), heard.size());
  for (size_t k = 0; k < heard.size(); ++k) sums[k] += heard[k];
  valid_ = std::max(valid_, size_t(end - out.written()));
  return kOk;
}

ErrorCode OverlapAdder::Flush(i64 position, ClientBuffer& out) {
  const i64 count = position - out.written();
  if (count <= 0) return kOk;
  // With 300 samples to go and 200 valid sums, 200 are written and 100 follow as silence.
  const size_t summed = std::min(size_t(count), valid_);
  std::span<const i32> unwritten = sums_;
  KX_TRY(out.Write(i64(summed), [&](std::span<i16> piece) {
    for (size_t k = 0; k < piece.size(); ++k) piece[k] = Saturate16(unwritten[k]);
    unwritten = unwritten.subspan(piece.size());
    return kOk;
  }));
  const auto valid = std::span(sums_).first(valid_);
  // Zeros the places that the shift frees. When all sums were written, shift_left returns the
  // beginning and everything is cleared.
  std::fill(std::shift_left(valid.begin(), valid.end(), i64(summed)), valid.end(), 0);
  valid_ -= summed;
  return out.InsertSilence(count - i64(summed));
}

}  // namespace kx::synth
