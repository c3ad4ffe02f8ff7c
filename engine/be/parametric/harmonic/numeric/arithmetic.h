// The harmonic vocoder's scalar operations. Products are formed in 64 bits and saturate where they
// are narrowed, so no voice setting or model value can make them wrap.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <limits>
#include <span>
#include <string_view>

#include "be/parametric/harmonic/units.h"
#include "common/dsp/fxd.h"

namespace kx::harmonic {

// x / 2^shift, rounded half away from zero; shift is at least 1.
constexpr i64 ShiftRoundAway(i64 x, int shift) { return ShiftRound(x - (x < 0), shift); }

// x * 2^shift for a shift of either sign, rounded down.
constexpr i64 Shift(i64 x, int shift) { return shift >= 0 ? x << shift : x >> -shift; }

// The same, rounded half up.
constexpr i64 ShiftRounded(i64 x, int shift) {
  return shift >= 0 ? x << shift : ShiftRound(x, -shift);
}

// a / b, rounded half up; a >= 0, b > 0.
constexpr i64 DivideRounded(i64 a, i64 b) { return (2 * a + b) / (2 * b); }

constexpr i32 QMul31(i32 a, i32 b) { return static_cast<i32>(i64{a} * b / (i64{1} << 31)); }

constexpr i32 MulQ15(i32 a, i32 b) { return Saturate32(ShiftRoundAway(i64{a} * b, kQ15)); }

// floor(log2 x), or 0 below 2.
constexpr int PositiveShortLog2(i16 x) {
  return x < 2 ? 0 : static_cast<int>(std::bit_width(static_cast<u16>(x))) - 1;
}

// Row r holds 2^(n * 16^r / 4096) in Q15: one factor for each nibble of a Q12 fraction.
extern const std::array<std::array<u16, 16>, 3> ipow2Table;

// 2^x for a Q12 x.
inline i32 ipow2(i32 x) {
  if (x < 0) return x < -kOneQ12 ? 0 : 1;
  const int whole = x >> kQ12;
  if (whole >= 31) return std::numeric_limits<i32>::max();
  i64 mantissa = ipow2Table[0][x & 15];
  mantissa = ShiftRound(mantissa * ipow2Table[1][(x >> 4) & 15], kQ15);
  mantissa = ShiftRound(mantissa * ipow2Table[2][(x >> 8) & 15], kQ15);
  return static_cast<i32>((mantissa << whole) >> kQ15);
}

// 16 sqrt(x) in 1024 steps, up to x = 2^23.
i32 sqroot5(i64 x);

// sqrt(x) in the same steps, up to x = 2^31.
inline i32 TableSqrt(i64 x) { return sqroot5(x >> 8); }

// Reads `values`, which lie on an even grid, at a Q12 index. The ends hold beyond the grid.
template <class T>
constexpr i32 GetInterpolatedValue(std::span<const T> values, i32 position) {
  if (position < 0) return values.front();
  const size_t index = position >> kQ12;
  if (index + 1 >= values.size()) return values.back();
  const i64 t = position & (kOneQ12 - 1);
  return static_cast<i32>((values[index + 1] * t + values[index] * (kOneQ12 - t)) / kOneQ12);
}

// The left shift, negative for a right shift, that brings `largest` to 16384..32767. 0 for 0.
constexpr int ShiftTo16BitRange(i64 largest) {
  return largest == 0 ? 0 : kQ15 - static_cast<int>(std::bit_width(static_cast<u64>(largest)));
}

// Scales `values` by the power of two that makes them fill 16 bits, and returns its exponent.
template <class T>
int ScaleTo16BitSignedRange(std::span<T> values) {
  i64 largest = 0;
  for (const i64 value : values) largest = std::max(largest, std::abs(value));
  const int shift = ShiftTo16BitRange(largest);
  for (T& value : values) value = static_cast<T>(Shift(value, shift));
  return shift;
}

// The same for one field of `items`, with rounding. The caller knows the largest magnitude.
template <class T>
int ScaleTo16BitSignedRangeWithSkip(std::span<T> items, i32 T::*field, i32 largest) {
  const int shift = ShiftTo16BitRange(largest);
  for (T& item : items) item.*field = Saturate32(ShiftRounded(item.*field, shift));
  return shift;
}

struct SquareNorm {
  i64 sum = 0;    // of the squares of the values after the shift
  int shift = 0;  // to the right, with rounding
};

// The sum of the squares of one field of `items`, which is never negative. When a value exceeds
// `threshold`, all are shifted so that the sum fits 31 bits; without `keep` they stay shifted.
template <class T>
SquareNorm CalcSquareNormWthSkip(std::span<T> items, i32 T::*field, i32 threshold, bool keep) {
  constexpr i32 kLargestSquarable = 46340;
  constexpr i64 kSumLimit = i64{1} << 31;
  i32 largest = 0;
  for (const T& item : items) largest = std::max(largest, item.*field);

  SquareNorm norm;
  if (largest > threshold) {
    while ((largest >> norm.shift) > kLargestSquarable) ++norm.shift;
    i64 estimate = 0;
    for (const T& item : items) {
      const i64 value = item.*field >> norm.shift;
      estimate += value * value;
      if (estimate < kSumLimit) continue;
      estimate = (estimate / 4) | (kSumLimit / 2);
      ++norm.shift;
    }
  }
  for (T& item : items) {
    const i64 value = ShiftRound(item.*field, norm.shift);
    norm.sum += value * value;
    if (!keep) item.*field = static_cast<i32>(value);
  }
  return norm;
}

// Reads the first word of `text` as a decimal without an exponent, times `scale`.
Status string2fixed(std::string_view text, i32 scale, i32& value);

}  // namespace kx::harmonic
