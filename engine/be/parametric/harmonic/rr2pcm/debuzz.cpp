/*
 * Pulls down the MVF of one frame, by its energy against the mean and by the balance of its high
 * and low bands. ProcessMvf works out both reductions from the incoming MVF and keeps the lower
 * result. The ring of earlier ratios is the only state between frames, and it advances only when a
 * frame gets as far as the ratio step.
 */
#include "be/parametric/harmonic/rr2pcm/debuzz.h"

namespace kx::harmonic {
namespace {

// Only an MVF strictly between these is touched.
constexpr i32 kLowerMvf = 800;
constexpr i32 kUpperMvf = 4000;
constexpr i64 kMaxRatioFactor = 768;  // Q10

// Maps `from`..kUpperMvf onto the whole range by a square law, times a Q10 factor.
i32 Reduce(i32 mvf, i64 from, i64 factor) {
  // With mvf 2400, from 800 and factor 768, t is 512, share is 192 and the result is 800 + 600 =
  // 1400 Hz.
  const i64 t = (mvf - from) * kOneQ10 / (kUpperMvf - from);
  const i64 share = (t * t * factor) >> (2 * kQ10);
  return Saturate32(kLowerMvf + share * (kUpperMvf - kLowerMvf) / kOneQ10);
}

i32 ReduceIfQuiet(const DebuzzSettings& settings, i32 mvf, i64 energy, i64 mean_energy) {
  if (energy <= 0 || mean_energy <= 0) return mvf;
  if (energy * kOneQ10 >= settings.low_en_thr * mean_energy) return mvf;
  // Below the threshold the difference in Reduce would be negative, and its square would raise the
  // MVF again. Passing this test also proves the threshold to be under kUpperMvf, so Reduce never
  // divides by zero.
  if (mvf < settings.low_en_mvf_thr) return kLowerMvf;
  return Reduce(mvf, settings.low_en_mvf_thr, energy * kOneQ10 / mean_energy);
}

// The summed amplitudes of the high band over those of the low band, Q10.
std::optional<i32> HighBandRatio(const Rr2PcmProps& props, const Frame& frame) {
  const RrInput& input = frame.input;
  const bool logarithmic = input.has_amplitudes && input.solved && props.use_log2;
  const i64 last_low = i64{props.debuzz.high_band_threshold} * (input.harmonic_count - 1) / kOneQ10;
  i64 low = 0;
  i64 high = 0;
  for (i32 number = 1; number < input.harmonic_count; ++number) {
    const i32 amplitude = input.amplitudes[number];
    (number <= last_low ? low : high) += logarithmic ? frame.Linear(amplitude) : amplitude;
  }
  if (low == 0) return std::nullopt;
  return Saturate32(high * kOneQ10 / low);
}

}  // namespace

Status Debuzzer::Init(const DebuzzSettings& settings) {
  ratios_seen_ = 0;
  return history_.Fill(std::max(0, settings.smooth_win), 0).ok() ? Status::kOk : Status::kNoMemory;
}

i32 Debuzzer::ProcessMvf(const Rr2PcmProps& props, const Frame& frame) {
  const DebuzzSettings& settings = props.debuzz;
  const i32 mvf = frame.input.max_voiced_frequency;
  if (mvf <= kLowerMvf || mvf >= kUpperMvf) return mvf;

  const i32 by_energy =
      settings.by_low_en ? ReduceIfQuiet(settings, mvf, frame.input.energy, props.en_mean) : mvf;
  if (by_energy == kLowerMvf && mvf < settings.low_en_mvf_thr) return kLowerMvf;
  if (!settings.by_ratio_en) return by_energy;

  const std::optional<i32> own_ratio = HighBandRatio(props, frame);
  if (!own_ratio) return by_energy;
  const i32 ratio = Smooth(*own_ratio);
  if (ratio <= std::max(0, settings.ratio_en_thr)) return std::min(by_energy, mvf);
  // The ratio is above 0 here. A ratio of 2.0 (2048) gives 512, and ratios up to about 1.33 hit
  // the cap.
  const i64 factor = std::min<i64>(kMaxRatioFactor, kOneQ10 * kOneQ10 / ratio);
  return std::min(by_energy, Reduce(mvf, kLowerMvf, factor));
}

// The mean of `ratio` and the history, which it then enters.
i32 Debuzzer::Smooth(i32 ratio) {
  if (history_.empty()) return ratio;
  i64 sum = ratio;
  for (const i32 earlier : history_) sum += earlier;
  // Slots not yet written hold 0 and are not counted, so the first ratios are not averaged towards
  // zero.
  const auto count = static_cast<i64>(std::min(ratios_seen_, history_.size()) + 1);
  history_[ratios_seen_++ % history_.size()] = ratio;
  return static_cast<i32>(sum / count);
}

}  // namespace kx::harmonic
