/*
 * Multiplies samples by a gain that follows the volume parameter, then passes the same buffer to
 * the target. ScaleBlock splits a block at volume markers: it scales up to the marker, applies it,
 * and has FollowParameter choose a jump or a ramp before the rest is scaled. What is left of a
 * ramp stays in ramp_ and carries on in the next block. ObjOpen must come first, as it picks the
 * ramps for the sample rate.
 */
#include "be/synth/output/volume_stage.h"

#include <optional>

#include "common/dsp/const_math.h"

namespace kx::synth {
namespace {

using const_math::Real;

constexpr i32 kPeak = 32767;

constexpr Real FadeInCurve(Real u) { return (const_math::Exp(u) - 1) / (const_math::Exp(1) - 1); }
constexpr Real FadeOutCurve(Real u) { return const_math::Log10(1 + 9 * u); }

// The curve between 1 and 0, without these two.
template <size_t kSteps, Real (*kCurve)(Real)>
constexpr std::array<i16, kSteps> kRamp = [] {
  std::array<i16, kSteps> weights{};
  for (size_t i = 0; i < kSteps; ++i) {
    // For 255 steps the curve's argument falls from 255/256 to 1/256, so reading from the end
    // climbs towards the target gain.
    weights[i] = i16(const_math::Trunc(kPeak * kCurve(Real(kSteps - i) / (kSteps + 1))));
  }
  return weights;
}();

template <size_t kSteps>
constexpr VolumeStage::Ramps kRamps{kRamp<kSteps, FadeInCurve>, kRamp<kSteps, FadeOutCurve>};

std::optional<VolumeStage::Ramps> RampsFor(u32 sample_rate) {
  switch (sample_rate) {
    case 8000:
      return kRamps<255>;
    case 11025:
      return kRamps<345>;
    case 16000:
      return kRamps<495>;
    case 22050:
      return kRamps<676>;
    default:
      return std::nullopt;
  }
}

}  // namespace

ErrorCode VolumeStage::ObjOpen(u32 sample_rate) {
  const std::optional<Ramps> ramps = RampsFor(sample_rate);
  if (!ramps) return kSynthModule.Error(Reason::kValueRefused);
  ramps_ = *ramps;
  return guard_.OpenForRange<control::kVolume>();
}

ErrorCode VolumeStage::Break() {
  if (task_ == Task::kIdle) return kSynthModule.Error(Reason::kWrongState);
  // Earlier changes are taken in first, so that after this a new change of level clears is_broken_
  // and is kept for the next task.
  FollowParameter();
  is_broken_ = true;
  return kOk;
}

ErrorCode VolumeStage::Process(ChainMode mode, std::span<i16>& buffer, std::span<MarkerT> markers) {
  ErrorCode result = mode == ChainMode::kGetBuffer ? StartTask() : ScaleBlock(buffer, markers);
  if (result.ok()) result = target_.Process(mode, buffer, markers);
  if (result.failed()) buffer = {};
  if (buffer.empty()) task_ = Task::kIdle;
  return result;
}

ErrorCode VolumeStage::StartTask() {
  task_ = Task::kStarting;
  FollowParameter();
  return std::exchange(is_broken_, false) ? ResetParams() : kOk;
}

ErrorCode VolumeStage::ScaleBlock(std::span<i16> samples, std::span<const MarkerT> markers) {
  FollowParameter();
  size_t done = 0;
  for (const MarkerT& marker : markers) {
    const bool resets = marker.type == MARKER_SET_DEFAULT;
    if (!resets && marker.type != MARKER_SET_VOLUME_100) continue;
    const size_t position = std::clamp<size_t>(marker.cur_pos, done, samples.size());
    Scale(samples.subspan(done, position - done));
    done = position;
    KX_TRY(resets ? ResetParams()
                  : control::kVolume.Propose(params_, control::kVolume.Clamp(marker.value())));
    FollowParameter();
  }
  Scale(samples.subspan(done));
  return kOk;
}

// Before the first sample of a task the gain jumps.
void VolumeStage::FollowParameter() {
  const u32 level = control::kVolume.Get(params_);
  const bool has_changed = std::exchange(level_, level) != level;
  if (has_changed) is_broken_ = false;
  const i32 target = aVolPar2Amplif[level];
  if (task_ != Task::kRunning || (has_changed && target == gain_)) {
    gain_ = target;
    ramp_ = {};
  } else if (has_changed) {
    // A change in mid-ramp starts from the gain reached so far, so the loudness does not leap.
    start_gain_ = gain_;
    ramp_ = target > gain_ ? ramps_.fade_in : ramps_.fade_out;
  }
}

void VolumeStage::Scale(std::span<i16> samples) {
  if (samples.empty()) return;
  task_ = Task::kRunning;
  const i32 target = aVolPar2Amplif[level_];
  const size_t steps = std::min(ramp_.size(), samples.size());
  for (size_t i = 0; i < steps; ++i) {
    // From 10000 towards 20000, a weight of 16384 gives 10000 + 5000 = 15000.
    gain_ = start_gain_ + ((ramp_[ramp_.size() - 1 - i] * (target - start_gain_)) >> 15);
    samples[i] = i16(std::clamp((samples[i] * gain_) >> 15, -kPeak, kPeak));
  }
  // After 100 samples of a 255-step ramp the first 155 weights are left, and the next call goes on
  // from index 154.
  ramp_ = ramp_.first(ramp_.size() - steps);
  // The weights stop short of 1, so the gain is set to the exact target here.
  if (ramp_.empty()) gain_ = target;
  tts_kx_vol_ScaleToLevel(samples.subspan(steps), level_);
}

}  // namespace kx::synth
