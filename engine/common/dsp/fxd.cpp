/*
 * Computes two-word sums, Q16.16 products, roots and cosines with integers alone, and reads
 * logarithms and powers from tables built at compile time. The signed and fractional roots go
 * through the unsigned one, and the cosine is a polynomial in Q16.16 products. No state is kept
 * between calls.
 */
#include "common/dsp/fxd.h"

#include <array>
#include <cstdlib>

#include "common/dsp/const_math.h"

namespace kx {
namespace {

// Both lookups take the top bits of their argument as the index.
constexpr int kLookupShift = 5;
constexpr int kLastLookupStep = 1023;

// Entry i stands for x = 32 i, so that 128 * 20 log10(x / 4096) becomes 2560 log10(i / 128). Entry
// 0, which has no logarithm, holds the lowest i16.
constexpr auto s16LogTable = []() consteval {
  std::array<i16, kLastLookupStep + 1> table{std::numeric_limits<i16>::min()};
  for (int i = 1; i <= kLastLookupStep; ++i) {
    table[i] = Wrap16(const_math::Trunc(2560 * const_math::Log10(i / 128.0L)));
  }
  return table;
}
();

// Ends in a zero, toward which the arguments just above 32768 are interpolated.
constexpr auto u16PowTable = []() consteval {
  std::array<u16, kLastLookupStep + 3> table{};
  for (int i = 0; i <= kLastLookupStep + 1; ++i) {
    table[i] = static_cast<u16>(const_math::Trunc(4 * const_math::Pow10(i / 256.0L)));
  }
  return table;
}
();

}  // namespace

void tts_kx_fxd_S64SatAddS32S32(i32& hi, i32& lo, i32 x) {
  constexpr i64 kHighUnit = i64{1} << 31;
  const i64 sum = i64{lo} + x;
  // The carry moves 2^31 between the words when the sum leaves 32 bits or its sign differs from
  // that of hi: hi = 1, lo = 5 and x = -10 give hi = 0, lo = 2^31 - 5.
  int carry = 0;
  if (sum >= kHighUnit) {
    carry = 1;
  } else if (sum < -kHighUnit || (hi > 0 && sum < 0)) {
    carry = -1;
  } else if (hi < 0 && sum > 0) {
    carry = 1;
  }
  hi = tts_kx_fxd_S32SatAddS32S32(hi, carry);
  lo = Wrap32(sum - carry * kHighUnit);
}

i32 tts_kx_fxd_S32Q1616MultS32S32(i32 a, i32 b) {
  i16 a_high = 0, a_low = 0, b_high = 0, b_low = 0;
  tts_kx_fxd_DPFExtractS32S16S16(a, a_high, a_low);
  tts_kx_fxd_DPFExtractS32S16S16(b, b_high, b_low);
  // With a = 65536 a_high + 2 a_low, and b alike, the partial products are added from the smallest
  // up: 1.5 * 1.5 gives 16384 + 32768 + 32768 + 65536 = 147456, or 2.25.
  i32 sum = (a_low * b_low) >> 14;
  sum = tts_kx_fxd_S32SatAddS32S32(sum, 2 * a_high * b_low);
  sum = tts_kx_fxd_S32SatAddS32S32(sum, 2 * b_high * a_low);
  return tts_kx_fxd_S32SatAddS32S32(sum, WrapShl(a_high * b_high, 16));
}

u16 tts_kx_fxd_U16SqrtU32(u32 x) {
  u32 root = 0;
  // Keeps root * root <= x from the top bit down. The largest trial, 65535, still squares within
  // 32 bits.
  for (u32 bit = 0x8000; bit != 0; bit >>= 1) {
    const u32 trial = root | bit;
    if (trial * trial <= x) root = trial;
  }
  return static_cast<u16>(root);
}

u16 tts_kx_fxd_U16SqrtS32(i32 x) {
  if (x < 0) return 0;
  const bool rounds_up = x == 1408 || x == 2560 || x == 5120 || x == 7040;
  return static_cast<u16>(tts_kx_fxd_U16SqrtU32(static_cast<u32>(x)) + rounds_up);
}

u16 tts_kx_fxd_U16FractSqrtS32(i32 x) {
  // sqrt(x / 2^31) * 2^15 equals sqrt(x / 2): 2^30, or 0.5, gives 23170.
  return tts_kx_fxd_U16SqrtU32(static_cast<u32>(std::max(x, 0)) / 2);
}

i32 tts_kx_fxd_S32CosS32(i32 angle) {
  constexpr i32 kHalfPi = 102944, kPi = 205887, kThreeHalvesPi = 308831, kTwoPi = 411774;
  constexpr i32 kOne = 65536, kSquareTerm = -32551, kFourthPowerTerm = 2328;

  // The cosine is even, so the sign is dropped, in 64 bits because the lowest i32 has no positive
  // counterpart. The angle is then folded to a t within a quarter turn: pi gives t = 0 and the
  // result -65536.
  const i32 turn = Wrap32(std::abs(i64{angle}) % kTwoPi);
  const bool negative = turn >= kHalfPi && turn < kThreeHalvesPi;
  const i32 t = negative ? std::abs(turn - kPi) : std::min(turn, kTwoPi - turn);
  const i32 square = tts_kx_fxd_S32Q1616MultS32S32(t, t);
  const i32 inner = tts_kx_fxd_S32Q1616MultS32S32(kFourthPowerTerm, square) + kSquareTerm;
  const i32 cosine = tts_kx_fxd_S32Q1616MultS32S32(inner, square) + kOne;
  return negative ? -cosine : cosine;
}

i16 tts_kx_fxd_S16Lookup10Log10S16S16(i16 x) {
  // The cast makes a negative x a step of 1024 or more, so that one test covers both ranges that
  // give 0.
  const int step = static_cast<u16>(x) >> kLookupShift;
  return step < kLastLookupStep ? s16LogTable[step] : i16{0};
}

u16 tts_kx_fxd_U16LookupPow10U16U16(u16 x) {
  int step = x >> kLookupShift;
  if (step > kLastLookupStep + 1) step = kLastLookupStep;
  // For x = 32752, step 1023 holds 39641, the rise is 359 and 16 of 32 lie beyond: 39641 + 180 =
  // 39821.
  const int rise = u16PowTable[step + 1] - u16PowTable[step];
  const int beyond = x - (step << kLookupShift);
  return static_cast<u16>(u16PowTable[step] + ShiftRound(beyond * rise, kLookupShift));
}

}  // namespace kx
