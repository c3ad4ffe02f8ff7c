/*
 * Makes the excitation signal one pitch period at a time, from filtered noise and a scaled pulse.
 * The caller first gets a frame's MVF from constructExcitationShapingFilter, then passes it on for
 * each period to be filled. That MVF selects a band of the table, whose filter shapes the noise
 * and whose pulse is added on top. The random state, the noise history and the pulse's tail carry
 * over between periods, so periods must be made in order, and Reset starts them all afresh.
 */
#include "be/parametric/mlsa/excitation.h"

namespace kx::mlsa {
namespace {

// Below this Q31 fraction of the sample rate, 0.00375, a period counts as unvoiced.
constexpr u32 kLowestVoicedMvf = 8053065;

// 1 / k in Q16, for the sums of the smoother's weights.
constexpr std::array<u32, 8> g_invDiv{0, 65536, 32768, 21845, 16384, 13107, 10923, 9362};

i32 MultiplyQ14(i64 a, i64 b) { return i32((a * b) >> kQ14); }

}  // namespace

// Times 16807 modulo 2^31 - 1, by folding the product's high bits back in.
u32 ParkMiller::rand31pmc_next() {
  constexpr int kBits = 31;
  constexpr u64 kMultiplier = 16807, kModulus = (u64{1} << kBits) - 1;
  const u64 product = kMultiplier * state_;
  // 2^31 leaves 1 modulo 2^31 - 1, so the high bits can simply be added to the low ones. The
  // second fold takes in the carry of the first. A state of 1 is followed by 16807 and then
  // 282475249.
  const u64 folded = (product & kModulus) + (product >> kBits);
  return state_ = u32((folded + (folded >> kBits)) & kModulus);
}

void ParkMiller::rand_num_qs(std::span<i16> out, i32 gain) {
  constexpr i32 kMiddle = 1 << 30;
  const i16 amplitude = Wrap16(gain >> 2);
  for (i16& sample : out) {
    // The shifted difference runs from -16384 to 16383, which is -1 to 1 in Q14. A gain of 16384
    // therefore gives samples within 4096 of zero.
    sample = Wrap16(MultiplyQ14((kMiddle - i32(rand31pmc_next())) >> kQ16, amplitude));
  }
}

void tts_kx_zerflt_qs(std::span<const i16> in, std::span<const i16> taps, std::span<i16> out) {
  tts_kx_v_set_qs(out, 0);
  for (size_t k = 0; k < taps.size(); ++k) {
    // Tap 0 meets the current sample and tap k the one k places earlier, so `in` must hold
    // taps.size() - 1 + out.size() samples.
    const std::span<const i16> delayed = in.subspan(taps.size() - 1 - k, out.size());
    const i16 tap = taps[k];
    for (size_t i = 0; i < out.size(); ++i) out[i] = Wrap16(out[i] + ((delayed[i] * tap) >> kQ16));
  }
}

u32 MvfSmoother::Smooth(u16 mvf) {
  history_ = {history_[1], history_[2], mvf};
  // Clearing everything makes the total weight 0, for which the table gives 0. The next voiced
  // value then stands alone with weight 4 and comes out unchanged; 4000 followed by 5000 gives
  // 28000 / 6, or 4666.
  if (mvf == 0) history_ = {};
  u64 sum = 0;
  u32 total_weight = 0;
  for (u32 weight = 1; const u16 value : history_) {
    sum += weight * value;
    if (value > 0) total_weight += weight;
    weight *= 2;
  }
  return u32((sum * g_invDiv[total_weight]) >> kQ16);
}

ErrorCode MVFExcitation::createMVFExcitation(mrblriff_reader& riff, wave_t wave, u32 quality_level,
                                             size_t max_period) {
  KX_TRY(table_.loadExcTable(riff));
  KX_TRY(pulse_.Resize(table_.pulse_length()));
  KX_TRY(noise_.Resize(table_.tap_count() + max_period));
  wave_ = wave;
  if (quality_level >= kSmoothingLevel) smoother_.emplace();
  Reset();
  return kOk;
}

void MVFExcitation::Reset() {
  if (smoother_) smoother_.emplace();
  generator_.rand_num_init();
  // Marks the tail as empty, so the old pulse need not be cleared. This needs `pulse_` to have its
  // final size.
  tail_start_ = pulse_.size();
  tts_kx_v_set_qs(noise_, 0);
}

u16 MVFExcitation::constructExcitationShapingFilter(u16 mvf, u32 boost) {
  const u32 smoothed = smoother_ ? smoother_->Smooth(mvf) : mvf;
  return u16(std::min<u32>(MultiplyQ14(smoothed, boost), wave_.nyquist()));
}

void MVFExcitation::filterExcitationWithShapingFilter(u16 mvf, ExcitationGains gains,
                                                      std::span<i16> period) {
  const u32 frequency = wave_.FractionOfRate(mvf);
  if (frequency < kLowestVoicedMvf) return generator_.rand_num_qs(period, gains.noise);
  const ExcitationBand& band = table_.BandFor(frequency);
  // The noise overwrites `period` and the pulse is added to it, so this has to come first.
  WriteShapedNoise(band, gains.noise, period);
  AddPulse(band, gains.pulse, period);
}

void MVFExcitation::WriteShapedNoise(const ExcitationBand& band, u32 gain, std::span<i16> period) {
  const size_t taps = band.noise_filter.size();
  const std::span<i16> raw = noise_.span().first(taps + period.size());
  generator_.rand_num_qs(raw.subspan(taps), MultiplyQ14(gain, band.noise_gain));
  tts_kx_zerflt_qs(raw.subspan(1), band.noise_filter, period);
  // Keeps the newest raw samples, as many as there are taps, at the front as the next period's
  // history.
  std::shift_left(raw.begin(), raw.end(), period.size());
}

void MVFExcitation::AddPulse(const ExcitationBand& band, u32 gain, std::span<i16> period) {
  constexpr int kAmplitudeBits = 7;
  // By the root of the period, so that the power is the same at every pitch.
  const u16 root = tts_kx_fxd_U16SqrtS32(i32(period.size() << kQ6));
  const i16 amplitude = Wrap16(MultiplyQ14(MultiplyQ14(gain, band.pulse_gain), root));

  // The old tail lies further on in `pulse_` than the new pulse has come.
  const size_t tail_length = pulse_.size() - tail_start_;
  // Runs over the whole pulse even when the period is shorter, because the rest becomes the next
  // tail. Each old sample is read before its place can be overwritten. For a pulse of 200 and a
  // period of 80, samples 80 to 199 are left for the next voiced period.
  for (size_t i = 0; i < pulse_.size(); ++i) {
    const i16 tail = i < tail_length ? pulse_[tail_start_ + i] : i16{0};
    pulse_[i] = Saturate16(tts_kx_fxd_S32ShMultRndS32S16(band.pulse[i], amplitude, kAmplitudeBits));
    if (i >= period.size()) continue;
    period[i] = tts_kx_fxd_S16SatAddS16S16(tts_kx_fxd_S16SatAddS16S16(pulse_[i], tail), period[i]);
  }
  tail_start_ = std::min(period.size(), pulse_.size());
}

}  // namespace kx::mlsa
