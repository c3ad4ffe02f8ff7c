// The numbers of phrasing rules: non-negative decimals, computed with integers only.
//
// The fraction is the digits behind the point read as an integer, so it cannot begin with a zero:
// 1.25 + 1.8 gives 3.5. Comparisons take the two fields as they are, so {1, 5} is less than
// {1, 25}. Rule files are tuned to both.
#pragma once

#include <compare>

#include "common/base/types.h"

namespace kx::prosody::pandp {

struct FLOATSUR {
  u16 integer = 0;
  u16 fraction = 0;

  auto operator<=>(const FLOATSUR&) const = default;

  // With a fraction of two digits, or 0.
  FLOATSUR Normalized() const;
};

// These normalise their operands, and all but the sum their result. None is associative.
FLOATSUR operator+(FLOATSUR a, FLOATSUR b);
FLOATSUR operator-(FLOATSUR a, FLOATSUR b);  // never below 0
FLOATSUR operator*(FLOATSUR a, FLOATSUR b);  // never above 65535
FLOATSUR operator/(FLOATSUR a, FLOATSUR b);  // 0 for a divisor of 0

inline FLOATSUR& operator+=(FLOATSUR& a, FLOATSUR b) { return a = a + b; }

}  // namespace kx::prosody::pandp

// The two arguments with which "%d.%d" prints a FLOATSUR.
#define KX_DECIMAL(number) (number).integer, (number).fraction
