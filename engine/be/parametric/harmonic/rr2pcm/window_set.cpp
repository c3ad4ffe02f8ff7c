/*
 * Builds the table of frame lengths and picks from it by speaking rate. Init adds the lengths in
 * rising order, shortest to nominal and then nominal to longest, and Add finds an FFT size for
 * each and has Geometry work out the constants that depend on both. Select relies on that order:
 * it counts steps away from the nominal entry, which sits at index `shorter_.steps`. The
 * references it gives point into the table, so they last only until the next Init.
 */
#include "be/parametric/harmonic/rr2pcm/window_set.h"

#include "be/parametric/harmonic/numeric/arithmetic.h"
#include "be/parametric/harmonic/numeric/fft.h"

namespace kx::harmonic {
namespace {

// More steps than this only repeat lengths, and a voice must not be able to ask for any number.
constexpr i32 kMaxSteps = 1024;

// A Hann window's main lobe, as far as it matters, reaches 440 / 256 of FFT size / window length.
i32 KernelHalfWidth(i32 fft_size, i32 window_length) {
  // The lobe widens as the window shortens: with an FFT of 512, a window of 220 samples gives 4
  // bins and one of 110 gives 8.
  return static_cast<i32>(DivideRounded(fft_size * 440, window_length * 256));
}

}  // namespace

Status Geometry::Init(const Rr2PcmProps& props, i32 new_frame_size, i32 new_fft_size) {
  frame_size = new_frame_size;
  fft_size = new_fft_size;
  KX_TRY_STATUS(Window_Create_Base(frame_size, window));
  if (!IsFftSize(fft_size) || fft_size > props.fft_size) return Status::kNoTable;
  KX_TRY_STATUS(WindowTrans_Create_Base(KernelHalfWidth(fft_size, 2 * frame_size), fft_size,
                                        2 * frame_size, kernel));
  const i32 rate = props.sample_rate;
  log2_fft_size = PositiveShortLog2(static_cast<i16>(fft_size));
  bin_width = rate * kOneHz / fft_size;
  bins_per_unit = (fft_size << 20) / (rate * kOneHz);
  max_f0_cycles = static_cast<i32>(DivideRounded(frame_size * kMaxF0Hz * kOneQ10, rate));
  // The bins of the spectrum over those of the analysis, times the rate over 47.4 Hz.
  noise_gain = static_cast<i32>(i64{fft_size} * rate * 10 / (i64{props.anal_fft_size} * 474));
  // Taking 1 off first keeps exact powers of two from rounding up: 256 gives 8 bits, while 257
  // gives 9.
  noise_gain_bits = static_cast<int>(std::bit_width(static_cast<u32>(std::max(noise_gain - 1, 0))));
  guards = GuardBands::Standard(rate, fft_size);
  return Status::kOk;
}

Status WindowSet::Init(const Rr2PcmProps& props) {
  const i32 nominal = nominal_frame_size_ = props.frame_size_mrcc;
  shorter_ = longer_ = {};
  entries_.Clear();
  Geometry only;
  KX_TRY_STATUS(only.Init(props, nominal, props.fft_size));
  if (i64{props.frame_size_inc_num} + props.frame_size_dec_num < 1) {
    only.guards = props.guards;
    return entries_.Add(only).ok() ? Status::kOk : Status::kNoMemory;
  }

  if (props.min_frame_size < nominal) {
    shorter_ = {props.frame_size_dec_num, nominal - props.min_frame_size};
  }
  if (props.max_frame_size > nominal) {
    longer_ = {props.frame_size_inc_num, props.max_frame_size - nominal};
  }
  if (shorter_.steps > kMaxSteps || longer_.steps > kMaxSteps) return Status::kNoTable;
  if (entries_.Reserve(shorter_.steps + 1 + longer_.steps).failed()) return Status::kNoMemory;

  // Stops one step short of the nominal length, which is added once below. With a nominal frame of
  // 80 and the default limits, this gives 27, 30 and so on up to 77.
  for (i64 step = 0; step < shorter_.steps; ++step) {
    KX_TRY_STATUS(
        Add(props, props.min_frame_size + DivideRounded(step * shorter_.samples, shorter_.steps)));
  }
  KX_TRY_STATUS(Add(props, nominal));
  for (i64 step = 1; step <= longer_.steps; ++step) {
    KX_TRY_STATUS(Add(props, nominal + DivideRounded(step * longer_.samples, longer_.steps)));
  }
  return Status::kOk;
}

// An entry takes the smallest FFT that holds its window.
Status WindowSet::Add(const Rr2PcmProps& props, i64 frame_size) {
  // Halving stops while two frames still fit: from 512, a frame of 80 gets 256, but one of 136
  // needs 272 samples and stays at 512. A minimum above the full size is turned down by
  // Geometry::Init.
  i32 fft_size = props.fft_size;
  while (fft_size > kMinFftSize && fft_size / 2 >= 2 * frame_size) fft_size /= 2;
  Geometry entry;
  KX_TRY_STATUS(entry.Init(props, Saturate32(frame_size), std::max(fft_size, props.min_fft_size)));
  return entries_.Add(entry).ok() ? Status::kOk : Status::kNoMemory;
}

i32 WindowSet::Range::StepsFor(i64 change_q10) const {
  // A range that was left unset has no samples either, and would divide by zero below.
  if (steps == 0) return 0;
  return static_cast<i32>(
      std::min<i64>(steps, DivideRounded(change_q10 * steps, i64{samples} * kOneQ10)));
}

const Geometry& WindowSet::Select(i32 rate_factor) const {
  const i64 change = (i64{rate_factor} - kOneQ10) * nominal_frame_size_;
  // With the defaults and a nominal frame of 80, a factor of 1536 asks for 40 samples more, which
  // is 2.86 steps of 14. That rounds to 3 and selects 122 samples. Factors beyond either end get
  // the last entry there.
  const i32 offset = change < 0 ? -shorter_.StepsFor(-change) : longer_.StepsFor(change);
  return entries_[shorter_.steps + offset];
}

}  // namespace kx::harmonic
