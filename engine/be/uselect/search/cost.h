// The arithmetic of costs. It saturates: a sum that wrapped would make the worst unit the best.
#pragma once

#include <algorithm>

#include "common/base/types.h"

namespace kx::uselect {

using Cost = u32;

inline constexpr Cost kMaxCost = UINT32_MAX;
// The cost of reaching a candidate that no predecessor may be joined to.
inline constexpr Cost kUnreachable = 4'000'000'000;

constexpr Cost Saturated(u64 cost) { return Cost(std::min<u64>(cost, kMaxCost)); }
constexpr Cost Plus(Cost a, Cost b) { return Saturated(u64{a} + b); }
constexpr Cost Times(Cost a, u32 factor) { return Saturated(u64{a} * factor); }
constexpr Cost Percent(Cost cost, u32 percent) { return Times(cost, percent) / 100; }

constexpr u32 Difference(i32 a, i32 b) { return u32(a > b ? a - b : b - a); }

// A difference beyond its knee counts tenfold.
inline constexpr u32 kTenfold = 10;
constexpr u32 KneeFactor(u32 difference, u32 knee) { return difference > knee ? kTenfold : 1; }

}  // namespace kx::uselect
