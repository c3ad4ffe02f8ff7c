// Real functions for building tables at compile time, which <cmath> cannot do in C++20. They keep
// the tables the same under every compiler and C library, and are too slow for use at run time.
#pragma once

#include "common/base/types.h"

namespace kx::const_math {

using Real = long double;

inline constexpr Real kPi = 3.141592653589793238462643383279502884L;
inline constexpr Real kLn2 = 0.693147180559945309417232121458176568L;
inline constexpr Real kLn10 = 2.302585092994045684017991454684364208L;

// Rounds half away from zero.
constexpr i64 Round(Real x) { return static_cast<i64>(x < 0 ? x - 0.5L : x + 0.5L); }

// Rounds toward zero. A value that misses a whole number by a rounding error counts as that number.
constexpr i64 Trunc(Real x) { return static_cast<i64>(x * (1 + 1e-14L)); }

constexpr Real Exp(Real x) {
  if (x < 0) return 1 / Exp(-x);
  Real sum = 0;
  Real term = 1;
  for (int n = 1; sum + term != sum; term *= x / n++) sum += term;
  return sum;
}

// The natural logarithm; x > 0.
constexpr Real Log(Real x) {
  int exponent = 0;
  for (; x > 1.5L; x /= 2) ++exponent;
  for (; x < 0.75L; x *= 2) --exponent;
  const Real z = (x - 1) / (x + 1);
  Real sum = 0;
  Real power = z;
  for (int n = 1; sum + power != sum; n += 2, power *= z * z) sum += power / n;
  return 2 * sum + exponent * kLn2;
}

constexpr Real Log10(Real x) { return Log(x) / kLn10; }
constexpr Real Pow10(Real x) { return Exp(x * kLn10); }

// For |x| up to a few pi.
constexpr Real Cos(Real x) {
  Real sum = 0;
  Real term = 1;
  for (int n = 2; 1 + term != 1; term *= -x * x / (n * (n - 1)), n += 2) sum += term;
  return sum;
}

constexpr Real Sin(Real x) { return Cos(x - kPi / 2); }

}  // namespace kx::const_math
