/*
 * Turns a frame's harmonics into the samples from the last frame's centre to its own. ProcessFrame
 * normalises pitch and levels, picks a geometry by the rate factor, lays out the lines, continues
 * their phases from the last frame and renders them. The rising half is then overlapped with the
 * falling half kept from the frame before. InitByProps must succeed first, and frames must come in
 * order, since each one builds on the geometry and phases left by its predecessor.
 */
#include "be/parametric/harmonic/rr2pcm/rr2pcm.h"

#include "be/parametric/harmonic/rr2pcm/amplitudes.h"

namespace kx::harmonic {
namespace {

constexpr i32 kMinF0 = kOneQ15 * kMinF0Hz / kMaxF0Hz;  // Q15 of kMaxF0Hz
constexpr i32 kStrongestLevel = 19 * kOneQ12;          // log2
constexpr i32 kLevelFloor = -50;

i32 F0FromFrequency(i64 pitch) {
  if (pitch < kMinF0Hz * kPitchUnitsPerHz) return kMinF0;
  const i64 f0 = DivideRounded(pitch * kOneQ15, kMaxF0Hz * kPitchUnitsPerHz);
  return static_cast<i32>(std::min<i64>(f0, kOneQ15));
}

// By way of the period in Q15 of the longest one.
i32 F0FromPeriod(i64 pitch) {
  if (pitch * kMinF0Hz > kPitchUnitsPerSecond) return kMinF0;
  if (pitch * kMaxF0Hz < kPitchUnitsPerSecond) return kOneQ15;
  constexpr i64 kLastDivisor = 128;
  const i64 period =
      pitch * kOneQ15 / (kPitchUnitsPerSecond / kLastDivisor) * kMinF0Hz / kLastDivisor;
  // The limits above keep the divisor from being zero. Half the longest period is 16384, and 4291
  // * 32768 / 16384 gives 8582, which is 110 Hz.
  return static_cast<i32>(DivideRounded(kMinF0 * kOneQ15, period));
}

i32 NormalisedF0(const RrInput& in, i32 previous_f0) {
  // Zero must be caught here, because the conversions would hold it to 55 Hz as a frequency and to
  // 420 Hz as a period.
  if (in.pitch == 0) return 0;
  if (in.pitch_form == PitchForm::kFrequency) return F0FromFrequency(in.pitch);
  return in.pitch_form == PitchForm::kPeriod ? F0FromPeriod(in.pitch) : previous_f0;
}

}  // namespace

Status Rr2Pcm::InitByProps(const Rr2PcmProps& props) {
  const bool has_divisors = props.sample_rate > 0 && props.frame_size_mrcc > 0 &&
                            props.anal_fft_size > 0 && props.syn_auxnoise_res.hi > 0;
  if (!has_divisors) return Status::kUnsupported;
  props_ = props;
  KX_TRY_STATUS(windows_.Init(props));
  KX_TRY_STATUS(debuzzer_.Init(props.debuzz));
  KX_TRY_STATUS(lines_.Init(props));
  return relaid_lines_.Init(props);
}

void Rr2Pcm::Reset() {
  phases_.Reset();
  overlap_.Reset();
}

Status Rr2Pcm::ProcessFrame(const RrInput& in, PcmOutput& out) {
  const Frame frame = Describe(in);
  const Geometry& geometry = windows_.Select(in.rate_factor);
  lines_.PrepareHarmonicInfo(props_, geometry, frame, random_);
  KX_TRY_STATUS(SetHarmonicInfo(props_, geometry, frame, lines_));

  if (previous_ == nullptr) previous_ = &geometry;
  phases_.ProcessPhases(props_, geometry, *previous_, frame.f0, lines_, random_);
  signal_.Render(props_, geometry, frame.voiced(), lines_);
  overlap_.Add(props_, RenderRisingHalf(frame, geometry), signal_.falling(), out);
  previous_ = &geometry;
  return Status::kOk;
}

Frame Rr2Pcm::Describe(const RrInput& in) {
  Frame frame{in};
  frame.f0 = f0_ = NormalisedF0(in, f0_);

  i32 level = kLevelFloor;
  for (i32 i = 0; i < in.harmonic_count; ++i) level = std::max(level, in.amplitudes[i]);
  // Whole octaves, cut towards zero: a level of 10.5 gives a shift of 8, which brings the
  // strongest harmonic to 18.5. A frame without harmonics has the floor as its level and gets 19.
  frame.amplitude_shift = (kStrongestLevel - level) / kOneQ12;
  frame.strongest = frame.Linear(level);

  if (props_.syn_debuzz_process_mvf) {
    mvf_ = debuzzer_.ProcessMvf(props_, frame);
  } else {
    mvf_ = frame.voiced() ? std::min(props_.syn_noise_freq_th, in.max_voiced_frequency) : 0;
  }
  frame.mvf = mvf_;
  return frame;
}

// A frame must rise under the window that the last one falls under. After a change of length that
// takes a second rendering, in the last frame's geometry.
std::span<i32> Rr2Pcm::RenderRisingHalf(const Frame& frame, const Geometry& geometry) {
  const bool same_fft = previous_->fft_size == geometry.fft_size;
  if (same_fft && previous_->frame_size == geometry.frame_size) return signal_.rising();
  if (!same_fft) {
    // Line positions are in sixteenths of a bin, so they hold for one FFT size only. With the same
    // FFT, `lines_` can be rendered again under the other window.
    relaid_lines_.PrepareHarmonicInfo(props_, *previous_, frame, random_);
    relaid_lines_.CarryOver(lines_, frame.voiced());
  }
  second_signal_.Render(props_, *previous_, frame.voiced(), same_fft ? lines_ : relaid_lines_);
  return second_signal_.rising();
}

}  // namespace kx::harmonic
