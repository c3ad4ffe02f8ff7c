// The number formats, conversions and small helpers that all of the MLSA vocoder shares.
#pragma once

#include <numeric>

#include "common/base/result.h"
#include "common/base/strings.h"
#include "common/dsp/fxd.h"

namespace kx::mlsa {

inline constexpr int kQ6 = 6;    // F0 in Hz, and periods in samples
inline constexpr int kQ14 = 14;  // gains and the duration factor
inline constexpr int kQ16 = 16;  // the pitch level, and fractions of a frame
inline constexpr u32 kOneQ14 = 1 << kQ14;
inline constexpr u32 kOneQ16 = 1 << kQ16;

// The quality level, 0 to 4, sets the filter's cost. From this one on, pitch and maximum voiced
// frequency (MVF) are smoothed as well.
inline constexpr u32 kSmoothingLevel = 3;
inline constexpr u32 kQualityLevelCount = 5;

// The vocoder's one failure, other than a refused allocation. It never logs.
inline constexpr ErrorCode kFailed{0xffffffff};

constexpr u16 HzToQ6(u32 hz) { return u16(hz << kQ6); }

// A sample rate and what follows from it.
class wave_t {
 public:
  constexpr wave_t() = default;
  constexpr explicit wave_t(u32 rate) { setSampleRateHz(rate); }

  // Ignores 0.
  constexpr void setSampleRateHz(u32 rate) {
    if (rate == 0) return;
    rate_ = rate;
    one_hz_q31_ = u32(((u64{1} << 31) + rate / 2) / rate);
  }
  constexpr u32 sampleRateHz() const { return rate_; }
  constexpr u32 nyquist() const { return rate_ / 2; }
  // A frequency of up to the rate as a Q31 fraction of it.
  constexpr u32 FractionOfRate(u32 hz) const { return hz * one_hz_q31_; }

  // Between F0 and period, both Q6. 0 gives 0.
  static constexpr u16 convertFromF0ToTp_SR(u16 f0, u32 rate) {
    return f0 == 0 ? 0 : u16((rate << 2 * kQ6) / f0);
  }
  constexpr u16 convertFromF0ToTp(u16 f0) const { return convertFromF0ToTp_SR(f0, rate_); }
  constexpr u16 convertFromTpToF0(u16 period) const { return convertFromF0ToTp(period); }

  // To samples, Q6.
  constexpr u64 convertFromMsecToTp(u32 ms) const {
    constexpr u64 kOneMsQ20 = 1049;
    return (kOneMsQ20 * ms * rate_) >> (20 - kQ6);
  }

 private:
  u32 rate_ = 0;
  u32 one_hz_q31_ = 0;
};

// The value that is `weight` (Q16, below 1) of the way from one to the other.
constexpr u16 Interpolate(u16 from, u16 to, u32 weight) {
  return u16((from * (kOneQ16 - weight) + to * weight) >> kQ16);
}

inline void tts_kx_v_set_qs(std::span<i16> values, i16 value) {
  std::fill(values.begin(), values.end(), value);
}
inline i16 tts_kx_v_sum_qs(std::span<const i16> values) {
  return Wrap16(std::accumulate(values.begin(), values.end(), i64{0}));
}
inline void tts_kx_mlsa_strcpy(std::span<char> to, const char* text) { CopyCut(ViewOf(text), to); }
inline size_t tts_kx_mlsa_strlen(const char* text) { return ViewOf(text).size(); }

}  // namespace kx::mlsa
