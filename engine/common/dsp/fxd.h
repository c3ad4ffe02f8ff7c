// The fixed-point operators of the back ends. Every result is defined to the bit.
//
// A name spells its types: S32ShMultRndS32S16 gives a signed 32-bit result from a signed 32-bit and
// a signed 16-bit operand. Arithmetic wraps around unless the name says "Sat"; right shifts are
// arithmetic; rounding adds half the divisor first.
#pragma once

#include <algorithm>
#include <bit>
#include <limits>

#include "common/base/types.h"

namespace kx {

// ---- Narrowing and intended wrap-around ----

constexpr i16 Saturate16(i64 x) {
  using Limits = std::numeric_limits<i16>;
  return static_cast<i16>(std::clamp<i64>(x, Limits::min(), Limits::max()));
}
constexpr i32 Saturate32(i64 x) {
  using Limits = std::numeric_limits<i32>;
  return static_cast<i32>(std::clamp<i64>(x, Limits::min(), Limits::max()));
}

constexpr i16 Wrap16(i64 x) { return static_cast<i16>(x); }
constexpr i32 Wrap32(i64 x) { return static_cast<i32>(x); }

constexpr i32 WrapAdd(i32 a, i32 b) { return Wrap32(static_cast<u32>(a) + static_cast<u32>(b)); }
constexpr i32 WrapSub(i32 a, i32 b) { return Wrap32(static_cast<u32>(a) - static_cast<u32>(b)); }
constexpr i32 WrapMul(i32 a, i32 b) { return Wrap32(static_cast<u32>(a) * static_cast<u32>(b)); }
constexpr i32 WrapShl(i32 a, int shift) { return Wrap32(static_cast<u32>(a) << shift); }

// x / 2^shift, rounded half up.
constexpr i64 ShiftRound(i64 x, int shift) { return (x + ((i64{1} << shift) >> 1)) >> shift; }

// ---- Saturating add and subtract ----

constexpr i16 tts_kx_fxd_S16SatAddS16S16(i32 a, i32 b) { return Saturate16(i64{a} + b); }
constexpr i16 tts_kx_fxd_S16SatSubS16S16(i32 a, i32 b) { return Saturate16(i64{a} - b); }
constexpr i32 tts_kx_fxd_S32SatAddS32S32(i32 a, i32 b) { return Saturate32(i64{a} + b); }
constexpr i32 tts_kx_fxd_S32SatSubS32S32(i32 a, i32 b) { return Saturate32(i64{a} - b); }

// Adds x to the two-word value hi * 2^31 + lo, in which lo has the sign of hi.
void tts_kx_fxd_S64SatAddS32S32(i32& hi, i32& lo, i32 x);

// ---- Double-precision pairs: a 32-bit value as its high half and the 15 bits below ----

constexpr i32 tts_kx_S32ComposeDPFS16S16(i16 hi, i16 lo) { return WrapAdd(hi * 65536, 2 * lo); }

constexpr void tts_kx_fxd_DPFExtractS32S16S16(i32 x, i16& hi, i16& lo) {
  hi = Wrap16(x >> 16);
  lo = Wrap16((x & 0xffff) >> 1);
}

// ---- Multiplies ----

// Q15 x Q15 to Q31.
constexpr i32 tts_kx_fxd_S32FractMultS32S32(i16 a, i16 b) { return Saturate32(i64{a} * b * 2); }

// a * b / 2^shift, rounded; shift is 1..16.
constexpr i32 tts_kx_fxd_S32ShMultRndS32S16(i32 a, i16 b, int shift) {
  return Wrap32(ShiftRound(i64{a} * b, shift));
}

// a * b / 2^shift for a shift of 16..31. It rounds twice, and its cross terms are summed in 32
// bits, so it is not the same as rounding the 64-bit product.
constexpr i32 tts_kx_fxd_S32ShMultRndS32S32(i32 a, i32 b, int shift) {
  const i32 a_low = a & 0xffff, a_high = a >> 16;
  const i32 b_low = b & 0xffff, b_high = b >> 16;
  const int rest = shift - 16;
  const u32 low = (static_cast<u32>(a_low) * static_cast<u32>(b_low) + 0x8000) >> 16;
  const i32 cross = WrapAdd(WrapAdd(static_cast<i32>(low), a_high * b_low), a_low * b_high);
  return WrapAdd(WrapAdd(cross, (1 << rest) >> 1) >> rest, WrapShl(a_high * b_high, 16 - rest));
}

// A double-precision pair times a Q15 factor.
constexpr i32 tts_kx_fxd_S32ShDPFMultS32S16(i16 hi, i16 lo, i16 b) {
  return WrapShl(hi * b + Wrap16((lo * b) >> 15), 1);
}

// a * b / 2^32: the product is scaled down by 2^16 twice.
constexpr i32 tts_kx_fxd_S32MultIntS32FractS16(i32 a, i16 b) {
  return tts_kx_fxd_S32ShMultRndS32S16(a, b, 16) >> 16;
}

// The Q16.16 product, from operands that have lost their lowest bit.
i32 tts_kx_fxd_S32Q1616MultS32S32(i32 a, i32 b);

// ---- Divides ----

// a / b in Q15; b is not 0.
constexpr i32 tts_kx_fxd_S32FractDivS32S16(i32 a, i16 b) { return Wrap32(i64{a} * 32768 / b); }

// a / b in Q15, rounded toward zero; |a| < |b|.
constexpr i16 tts_kx_fxd_S16FractDivS32S32(i32 a, i32 b) { return Wrap16(i64{a} * 32768 / b); }

// ---- Normalisation: the left shifts that x bears without overflow, or 0 for 0 ----

constexpr i16 tts_kx_fxd_S16NormS32(i32 x) {
  return x == 0 ? i16{0} : Wrap16(std::countl_zero(static_cast<u32>(x ^ (x >> 31))) - 1);
}
constexpr i16 tts_kx_fxd_S16NormS16(i16 x) {
  return x == 0 ? i16{0} : Wrap16(tts_kx_fxd_S16NormS32(x) - 16);
}

// ---- Square roots, rounded down ----

u16 tts_kx_fxd_U16SqrtU32(u32 x);
inline i32 tts_kx_fxd_S32SqrtS32_sys32(u32 x) { return tts_kx_fxd_U16SqrtU32(x); }
// 0 for a negative x. A few common window lengths are rounded to nearest instead.
u16 tts_kx_fxd_U16SqrtS32(i32 x);
// The Q15 root of a Q31 value.
u16 tts_kx_fxd_U16FractSqrtS32(i32 x);

// ---- Transcendental functions ----

// The cosine of an angle in radians, both Q16, by a polynomial that is good to about 0.01.
i32 tts_kx_fxd_S32CosS32(i32 angle);

// 20 log10(x / 4096) in 1/128 dB, in steps of 32 of x. Gives 0 from 32736 up and below 0.
i16 tts_kx_fxd_S16Lookup10Log10S16S16(i16 x);

// About 4 * 10^(x / 8192), for x up to 32768.
u16 tts_kx_fxd_U16LookupPow10U16U16(u16 x);

}  // namespace kx
