// Signed Q16.16 arithmetic: a value v stands for v / 65536. The plain operations answer
// kFix16Overflow when the result does not fit; those with an "s" saturate instead.
#pragma once

#include <array>
#include <bit>
#include <limits>

#include "common/base/types.h"

namespace kx {

using fix16 = i32;

inline constexpr int kFix16Bits = 16;
inline constexpr fix16 kFix16One = 1 << kFix16Bits;
inline constexpr fix16 kFix16Max = std::numeric_limits<i32>::max();
inline constexpr fix16 kFix16Min = std::numeric_limits<i32>::min();
inline constexpr fix16 kFix16Overflow = kFix16Min;

namespace fix16_detail {

constexpr fix16 Checked(i64 exact) { return exact == fix16(exact) ? fix16(exact) : kFix16Overflow; }

constexpr fix16 Saturated(fix16 checked, bool positive) {
  return checked == kFix16Overflow && positive ? kFix16Max : checked;
}

}  // namespace fix16_detail

constexpr fix16 tts_kx_fix16_add(fix16 a, fix16 b) { return fix16_detail::Checked(i64{a} + b); }
constexpr fix16 tts_kx_fix16_sub(fix16 a, fix16 b) { return fix16_detail::Checked(i64{a} - b); }
// Rounds down.
constexpr fix16 tts_kx_fix16_mul(fix16 a, fix16 b) {
  return fix16_detail::Checked((i64{a} * b) >> kFix16Bits);
}
// Rounds toward zero; for divisors from 16.0 up the result can be one unit off.
fix16 tts_kx_fix16_div(fix16 a, fix16 b);

constexpr fix16 tts_kx_fix16_sadd(fix16 a, fix16 b) {
  return fix16_detail::Saturated(tts_kx_fix16_add(a, b), a > 0);
}
constexpr fix16 tts_kx_fix16_ssub(fix16 a, fix16 b) {
  return fix16_detail::Saturated(tts_kx_fix16_sub(a, b), a >= 0);
}
constexpr fix16 tts_kx_fix16_smul(fix16 a, fix16 b) {
  return fix16_detail::Saturated(tts_kx_fix16_mul(a, b), (a < 0) == (b < 0));
}
inline fix16 tts_kx_fix16_sdiv(fix16 a, fix16 b) {
  return fix16_detail::Saturated(tts_kx_fix16_div(a, b), (a < 0) == (b < 0));
}

// The power series of e^x up to x^11. It is far from e^x below about -3.5, and stays so because
// stored models are trained against it.
fix16 tts_kx_fix16_exp(fix16 x);

// Remembers recent results of the series. It starts out empty.
struct Fix16ExpCache {
  static constexpr size_t kSlots = 4096;
  std::array<fix16, kSlots> keys{};
  std::array<fix16, kSlots> results{};
};

fix16 tts_kx_fix16_exp_cache(fix16 x, Fix16ExpCache& cache);

// Left for a positive count, right for a negative one; more than 31 places give 0. All other 64-bit
// arithmetic is the language's own.
constexpr i64 tts_kx_int64_shift(i64 value, i8 count) {
  if (count > 31 || count < -31) return 0;
  return count >= 0 ? i64(u64(value) << count) : value >> -count;
}

// The position of the highest set bit; 0 for 0.
constexpr u32 tts_kx_uint32_log2(u32 x) { return std::bit_width(x | 1) - 1; }

}  // namespace kx
