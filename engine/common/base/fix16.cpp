#include "common/base/fix16.h"

#include <algorithm>

namespace kx {
namespace {

constexpr fix16 kE = 178145;
constexpr fix16 kLargestExponent = 681391;    // ln 32768
constexpr fix16 kSmallestExponent = -726817;  // ln (1 / 65536)
constexpr int kLastPower = 11;

u32 Magnitude(fix16 value) { return value < 0 ? 0 - u32(value) : u32(value); }

}  // namespace

// Long division of the magnitudes, to one bit more than the result has.
fix16 tts_kx_fix16_div(fix16 a, fix16 b) {
  constexpr int kQuotientBits = kFix16Bits + 1;
  constexpr u32 kLargeDivisor = 16 * kFix16One;
  u32 remainder = Magnitude(a);
  u32 divisor = Magnitude(b);
  if (divisor == 0 || (u64{remainder} << kFix16Bits) / divisor > u64{kFix16Max})
    return kFix16Overflow;

  u32 quotient = 0;
  if (divisor >= kLargeDivisor) {
    quotient = remainder / ((divisor >> kQuotientBits) + 1);
    remainder -= u32((u64{quotient} * divisor) >> kQuotientBits);
  }
  int bit = kQuotientBits;
  for (; divisor % 16 == 0 && bit >= 4; bit -= 4) divisor /= 16;
  for (; remainder != 0 && bit >= 0; --bit) {
    const int shift = std::min(std::countl_zero(remainder), bit);
    remainder <<= shift;
    bit -= shift;
    quotient += (remainder / divisor) << bit;
    remainder = remainder % divisor * 2;
  }
  const fix16 result = fix16(quotient >> 1);
  return (a < 0) == (b < 0) ? result : -result;
}

fix16 tts_kx_fix16_exp(fix16 x) {
  if (x == 0) return kFix16One;
  if (x == kFix16One) return kE;
  if (x > kLargestExponent) return kFix16Max;
  if (x < kSmallestExponent) return 0;

  i64 sum = kFix16One + x;
  i64 power = x;
  i64 factorial = 1;
  for (int k = 2; k <= kLastPower; ++k) {
    // Large powers wrap around in 64 bits.
    power = i64(u64(power) * u64(i64{x})) >> kFix16Bits;
    factorial *= k;
    sum += power / factorial;
  }
  return fix16(sum);
}

fix16 tts_kx_fix16_exp_cache(fix16 x, Fix16ExpCache& cache) {
  if (x == 0) return kFix16One;  // 0 marks an empty slot
  const size_t slot = u32((x >> 4) ^ x) % Fix16ExpCache::kSlots;
  if (cache.keys[slot] != x) {
    cache.keys[slot] = x;
    cache.results[slot] = tts_kx_fix16_exp(x);
  }
  return cache.results[slot];
}

}  // namespace kx
