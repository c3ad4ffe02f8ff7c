/*
 * Derives the renderer's settings from the sample rate and frame size, and reads some from text.
 * InitProps works on a fresh copy and assigns it at the end, so a rejected rate leaves the old
 * settings alone. Guard bands depend on the final rate and FFT size, so SetDerivedParams comes
 * last.
 */
#include "be/parametric/harmonic/rr2pcm/props.h"

#include "be/parametric/harmonic/numeric/arithmetic.h"
#include "common/base/numbers.h"

namespace kx::harmonic {

GuardBands GuardBands::Standard(i32 sample_rate, i32 fft_size) {
  const auto bins = [&](i32 hz) { return ToBins(hz * kOneHz, sample_rate, fft_size); };
  return {.dc_voiced = bins(40), .dc_unvoiced = bins(300), .nyquist = bins(100)};
}

Status DebuzzSettings::SetProperty(std::string_view key, std::string_view value) {
  constexpr std::string_view kPrefix = "SYN_DEBUZZ_PROCESS_MVF_";
  if (!key.starts_with(kPrefix)) return Status::kUnsupported;
  key.remove_prefix(kPrefix.size());
  // Both thresholds are Q10 fractions and must be parsed before the integer conversion below,
  // which would lose their decimals.
  if (key == "LOW_EN_THR") return string2fixed(value, kOneQ10, low_en_thr);
  if (key == "RATIO_EN_THR") return string2fixed(value, kOneQ10, ratio_en_thr);

  const i32 number = tts_kx_cstdlib_atoi(value);
  if (key == "SMOOTH_WIN") {
    smooth_win = number;
  } else if (key == "LOW_EN_MVF_THR") {
    low_en_mvf_thr = number;
  } else if (key == "BY_LOW_EN") {
    by_low_en = number != 0;
  } else if (key == "BY_RATIO_EN") {
    by_ratio_en = number != 0;
  } else {
    return Status::kUnsupported;
  }
  return Status::kOk;
}

void DebuzzSettings::SetHbThr(i32 frequency_hz, i32 sample_rate) {
  // The band edge as a Q10 share of Nyquist: 4000 Hz at 16000 Hz gives 512. The rate must not be
  // 0.
  high_band_threshold = Saturate32(i64{frequency_hz} * 2 * kOneQ10 / sample_rate);
}

Status Rr2PcmProps::InitProps(i32 rate, i32 frame_size) {
  Rr2PcmProps props;
  KX_TRY_STATUS(props.SetSampleRateDependentParams(rate, 0));
  // A negative size keeps the rate's default. Any other size that differs from it also resets the
  // upper limit and lowers the minimum to at most a quarter of the frame, 20 for a frame of 80.
  if (frame_size >= 0 && frame_size != props.frame_size_mrcc) {
    props.frame_size_mrcc = frame_size;
    props.max_frame_size = std::min(kMaxFrameSize, props.fft_size);
    props.min_frame_size = std::min(props.min_frame_size, frame_size / 4);
  }
  props.SetDerivedParams();
  *this = props;
  return Status::kOk;
}

Status Rr2PcmProps::SetSampleRateDependentParams(i32 rate, i32 new_fft_size) {
  const std::optional<RateDefaults> defaults = SetRateAndFftSize(*this, rate, new_fft_size);
  if (!defaults) return Status::kUnsupported;
  anal_fft_size = defaults->fft_size;
  frame_size_mrcc = defaults->frame_size;
  // These limits only shrink, so a later call with a larger FFT does not widen them again.
  max_frame_size = std::min(max_frame_size, fft_size / 2);
  min_frame_size = std::min(min_frame_size, frame_size_mrcc);
  if (fft_size > 0) min_fft_size = std::min(min_fft_size, fft_size);
  if (sample_rate != 0) debuzz.SetHbThr(syn_noise_freq_th, sample_rate);
  return Status::kOk;
}

void Rr2PcmProps::SetDerivedParams() {
  if (sample_rate != 0) guards = GuardBands::Standard(sample_rate, fft_size);
}

Status Rr2PcmProps::SetProperty(std::string_view key, std::string_view value) {
  // Other keys are ignored and still count as success.
  if (key != "PROD_CODE") return Status::kOk;
  return SetSampleRateDependentParams(tts_kx_cstdlib_atoi(value), fft_size);
}

}  // namespace kx::harmonic
