// Conversions and arithmetic between the models' fixed-point formats. Qm_n has n fractional bits.
// Nothing rounds or saturates; a division by 0 gives 0.
//
// The routines that scale durations work in the width of their arguments: 32 bits wrap around at
// 128 frames, so the generator calls them with 64.
#pragma once

#include <concepts>
#include <type_traits>

#include "common/dsp/fxd.h"

namespace kx {

template <std::signed_integral T>
constexpr T WrappingProduct(T a, T b) {
  return T(std::make_unsigned_t<T>(a) * std::make_unsigned_t<T>(b));
}

template <std::signed_integral T>
constexpr T Quotient(T a, T b) {
  return b == 0 || b == -1 ? WrappingProduct(a, b) : a / b;
}

template <std::signed_integral T>
constexpr T tts_kx_mul_int32_Q8_24_to_Q8_24(T a, T b) {
  return WrappingProduct(a, b);
}
template <std::signed_integral T>
constexpr T tts_kx_mul_int32_Q8_24_to_int32(T a, T b) {
  return WrappingProduct(a, b) >> 24;
}
template <std::signed_integral T>
constexpr T tts_kx_div_int32_int32_to_Q8_24(T a, T b) {
  return Quotient<T>(a << 16, b) << 8;
}
template <std::signed_integral T>
constexpr T tts_kx_div_Q8_24_Q12_20_to_Q8_24(T a, T b) {
  return Quotient<T>(a, b >> 8) << 12;
}
constexpr auto tts_kx_Q8_24_to_int32(std::signed_integral auto a) { return a >> 24; }
constexpr auto tts_kx_int32_to_Q8_24(std::signed_integral auto a) { return a << 24; }
constexpr auto tts_kx_int32_to_Q12_20(std::signed_integral auto a) { return a << 20; }

// The largest Q1.15 value stands for 1.
constexpr i32 tts_kx_mul_Q18_14_Q1_15_to_Q18_14(i32 a, i16 b) {
  return b == INT16_MAX ? a : Wrap32(i64{a} * b >> 15);
}
constexpr i32 tts_kx_div_Q18_14_Q18_14_to_Q18_14(i32 a, i32 b) {
  return Quotient(a << 4, b >> 4) << 6;
}
constexpr i32 tts_kx_Q10_22_to_Q8_24(i32 a) { return a << 2; }
constexpr i32 tts_kx_int32_to_Q18_14(i32 a) { return a << 14; }
constexpr i16 tts_kx_Q18_14_to_Q1_15(i32 a) { return Wrap16(a << 1); }

}  // namespace kx
