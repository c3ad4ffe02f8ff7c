// What the joiners of units and of polyphones have in common.
#pragma once

#include <algorithm>

#include "common/dsp/const_math.h"

namespace kx::synth {

// Weight `index` of a window that falls from one to zero in `length` steps.
constexpr const_math::Real FallingHann(size_t index, size_t length) {
  return (1 + const_math::Cos(const_math::kPi * (index + 0.5L) / length)) / 2;
}

// Moves samples that were decoded ahead to the start of `out`, and gives the room behind them.
inline std::span<i16> TakePending(std::span<const i16>& pending, std::span<i16> out) {
  const size_t count = std::min(pending.size(), out.size());
  std::copy_n(pending.begin(), count, out.begin());
  pending = pending.subspan(count);
  return out.subspan(count);
}

}  // namespace kx::synth
