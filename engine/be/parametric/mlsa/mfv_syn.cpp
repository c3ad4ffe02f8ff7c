/*
 * Renders speech frame by frame: it lays excitation periods end to end until the frame is covered,
 * then filters that stretch with the frame's cepstrum. Periods do not stop at frame borders, so
 * the unfiltered rest and the frame's source values are carried to the next call. The setters
 * change factors that later frames read, and the initialisation sizes the buffers for the longest
 * frame these factors allow.
 */
#include "be/parametric/mlsa/mfv_syn.h"

namespace kx {

using namespace mlsa;

namespace {

constexpr u32 kLowestPitchHz = 40;
constexpr u32 kHighestPitchHz = 700;
// Noise is made in periods too.
constexpr u32 kUnvoicedPitchHz = 250;
// A period that changes by as much as the period of this pitch jumps instead of gliding.
constexpr u32 kPitchJumpHz = 60;

constexpr u32 kFullPercent = 100;
constexpr u32 kMaxPercent = 200;
constexpr u32 kMinPitchPercent = 50;
constexpr u32 kMinDurationPercent = 11;
constexpr u32 kMinReducedOrder = 10;

bool IsSupportedRate(u32 rate) {
  return rate == 8000 || rate == 11025 || rate == 16000 || rate == 22050;
}

ErrorCode SetBoost(u32 percent, u32& boost) {
  // This is 163.84 rounded up, so that Percent, which rounds down, gives the same percentage back:
  // 50 becomes 8200, and 8200 * 100 >> 14 is 50. At 100 the factor is set to exactly one instead
  // of 16400.
  constexpr u32 kOnePercent = 164;
  if (percent > kMaxPercent) return kFailed;
  boost = percent == kFullPercent ? kOneQ14 : percent * kOnePercent;
  return kOk;
}

}  // namespace

ErrorCode MFVSyn::init_MVF_Synthesis(mrblriff_reader& excitation_data, const MlsaSetup& setup) {
  const u32 rate = setup.sample_rate;
  if (!IsSupportedRate(rate) || setup.quality_level >= kQualityLevelCount) return kFailed;
  // PeriodOf below depends on this rate.
  wave_.setSampleRateHz(rate);
  const u64 frame_q6 = wave_.convertFromMsecToTp(setup.frame_ms);
  if (frame_q6 == 0 || !std::in_range<u16>(frame_q6)) return kFailed;

  frame_length_ = u32(frame_q6 >> kQ6);
  min_period_ = PeriodOf(kHighestPitchHz) >> kQ6;
  max_period_ = PeriodOf(kLowestPitchHz) >> kQ6;
  max_order_ = setup.order;
  glides_pitch_ = setup.quality_level >= kSmoothingLevel;

  const auto config = mlsa_filter_consult(setup.quality_level, rate, setup.filter_settings);
  KX_TRY(config ? filter_.mlsa_filter_init(rate, setup.order, *config) : kFailed);
  KX_TRY(source_.createMVFExcitation(excitation_data, wave_, setup.quality_level, max_period_));
  KX_TRY(output_.Resize(frame_length_ * kMaxPercent / kFullPercent));
  // The last period starts before the frame's end, so it can reach at most one longest period
  // beyond it.
  return excitation_.Resize(output_.size() + max_period_);
}

void MFVSyn::reset_MVF_Synthesis() {
  // An unvoiced previous frame with an MVF of 0 keeps the next frame from gliding out of the old
  // utterance.
  previous_ = {};
  pending_ = 0;
  source_.Reset();
  filter_.Reset();
}

std::span<const i16> MFVSyn::SynthesisOneFrame(u16 f0, std::span<const i32> cepstrum, u16 mvf) {
  const size_t length = ShiftRound(duration_factor_ * frame_length_, kQ14);
  const Source target{.voiced = f0 != 0,
                      .period = f0 != 0 ? PeriodAtPitchLevel(f0) : PeriodOf(kUnvoicedPitchHz),
                      .mvf = source_.constructExcitationShapingFilter(mvf, mvf_boost_)};
  ExciteUpTo(length, target);
  previous_ = target;

  const std::span<i16> samples = output_.span().first(length);
  filter_.mlsa_filter(cepstrum, excitation_.span().first(length), samples);
  // A period that straddles the frame's end goes on in the next frame.
  std::shift_left(excitation_.begin(), excitation_.begin() + pending_, length);
  // With a length of 80, 10 samples pending and periods of 50, excitation reaches 110, and 30
  // samples remain for the next frame.
  pending_ -= length;
  return samples;
}

u16 MFVSyn::PeriodAtPitchLevel(u16 f0) const {
  // Q6 times Q16, shifted by 16, is Q6 again. The upper clamp only makes the value fit 16 bits;
  // ExciteUpTo limits the period itself.
  const u64 shifted = (u64{f0} * pitch_level_) >> kQ16;
  return wave_.convertFromF0ToTp(
      u16(std::clamp<u64>(shifted, HzToQ6(kLowestPitchHz), std::numeric_limits<u16>::max())));
}

// The previous frame's values, as far as it makes sense to glide from them.
MFVSyn::Source MFVSyn::GlideStart(const Source& target) const {
  // Starting at the target means no glide; pitch and MVF are then decided separately.
  Source start = target;
  if (glides_pitch_ && target.voiced && previous_.voiced &&
      std::abs(target.period - previous_.period) < PeriodOf(kPitchJumpHz)) {
    start.period = previous_.period;
  }
  if (target.mvf != 0 && previous_.mvf != 0) start.mvf = previous_.mvf;
  return start;
}

void MFVSyn::ExciteUpTo(size_t length, const Source& target) {
  const Source start = GlideStart(target);
  const u32 per_sample = kOneQ16 / length;
  // Pitch and MVF are taken at the point where a period starts and hold for all of it. If the
  // carried samples already cover a short frame, no period is added.
  while (pending_ < length) {
    const u32 elapsed = u32(pending_) * per_sample;
    const u32 period = std::clamp<u32>(Interpolate(start.period, target.period, elapsed) >> kQ6,
                                       min_period_, max_period_);
    source_.filterExcitationWithShapingFilter(Interpolate(start.mvf, target.mvf, elapsed), gains_,
                                              excitation_.span().subspan(pending_, period));
    pending_ += period;
  }
}

ErrorCode MFVSyn::setVolumeBoost(u32 percent) {
  KX_TRY(SetBoost(percent, gains_.pulse));
  // The noise gain is the product of both boosts, so it has to be worked out again when either
  // changes. With both at 50 %, 8200 * 8200 in Q14 gives 4104.
  gains_.noise = u32(ShiftRound(i64{gains_.pulse} * unvoiced_boost_, kQ14));
  return kOk;
}

ErrorCode MFVSyn::setRelativeUVBoost(u32 percent) {
  KX_TRY(SetBoost(percent, unvoiced_boost_));
  // Setting the volume to its present value refreshes the noise gain.
  return setVolumeBoost(getVolumeBoost());
}

ErrorCode MFVSyn::setMVFBoost(u32 percent) { return SetBoost(percent, mvf_boost_); }

ErrorCode MFVSyn::setPitchLevelPercent(u32 percent) {
  if (percent < kMinPitchPercent || percent > kMaxPercent) return kFailed;
  // 150 % gives 98304, which is 1.5 in Q16.
  pitch_level_ = percent * kOneQ16 / kFullPercent;
  return kOk;
}

ErrorCode MFVSyn::setRate(u32 duration_percent) {
  constexpr i64 kOnePercentQ30 = 10737418;
  if (duration_percent < kMinDurationPercent || duration_percent > kMaxPercent) return kFailed;
  // The finer Q30 step keeps the rounding error small: 50 % comes to exactly 8192, half of one in
  // Q14.
  duration_factor_ = u32(ShiftRound(kOnePercentQ30 * duration_percent, kQ16));
  return kOk;
}

ErrorCode MFVSyn::setSpectralOrder(u32 order) {
  // The order may be raised again, up to that of the set-up. The next cepstrum needs one value
  // more than the new order.
  if (order < kMinReducedOrder || order > max_order_) return kFailed;
  filter_.set_order(order);
  return kOk;
}

}  // namespace kx
