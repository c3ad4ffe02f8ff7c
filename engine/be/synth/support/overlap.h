// What the joiners of units and of polyphones have in common.
#pragma once

#include <algorithm>

#include "be/synth/support/phoneme_block.h"
#include "common/dsp/const_math.h"

namespace kx::synth {

// How a unit is joined to the one before it, and what its own end is prepared for.
enum class JoinKind : u8 { kSilence, kPlosiveAfterSilence, kMatch, kPlosive };
enum class TailKind : u8 { kPause, kCut, kMatch, kClosure };

// For a unit that starts, or ends, with this half of the phoneme. A pause, and the moment between
// the closure and the burst of a plosive, lie between the halves.
constexpr JoinKind JoinOf(const Phoneme& phoneme, bool is_first_half) {
  if (is_first_half) return JoinKind::kMatch;
  if (phoneme.pause_ms != 0) return JoinKind::kSilence;
  return phoneme.is_plosive() ? JoinKind::kPlosive : JoinKind::kMatch;
}
constexpr TailKind TailOf(const Phoneme& phoneme, bool is_first_half) {
  if (!is_first_half) return TailKind::kMatch;
  if (phoneme.pause_ms != 0) return TailKind::kPause;
  return phoneme.is_plosive() ? TailKind::kClosure : TailKind::kMatch;
}

// Samples that two units overlap at the highest sampling rate.
inline constexpr size_t kMaxOverlap = 220;
// A burst fades in along every fifth weight of the overlap window.
inline constexpr size_t kBurstFadeStep = 5;

// The samples on one side of a join, with zeros behind those that were decoded.
struct Piece {
  // Gives the room for as many of the wanted samples as are available.
  std::span<i16> Prepare(size_t wanted, i64 available) {
    count = size_t(std::clamp<i64>(available, 0, i64(wanted)));
    std::ranges::fill(first(wanted).subspan(count), 0);
    return first(count);
  }

  std::span<i16> first(size_t length) { return std::span(samples).first(length); }
  std::span<const i16> decoded_from(size_t start) const {
    return std::span(samples).first(count).subspan(std::min(start, count));
  }

  std::array<i16, 3 * kMaxOverlap> samples{};
  size_t count = 0;
};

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
