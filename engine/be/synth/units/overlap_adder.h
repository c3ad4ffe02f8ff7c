// Sums PSOLA's windowed half-periods, and writes out what no later one can reach. Positions are
// samples from the start of the block.
#pragma once

#include "be/synth/output/client_buffer.h"
#include "be/synth/units/period_plan.h"

namespace kx::synth {

struct FadeRegion {
  i64 start = 0;
  i64 end = 0;
};

// `dividend / divisor`, as an integer division gives it, for dividends below 2^53 in magnitude. A
// double holds both exactly, and its correctly rounded quotient never reaches the next integer, so
// truncating it gives the same result; unlike an integer division, the loops that use it vectorise.
constexpr i32 DivideTruncated(i64 dividend, i32 divisor) {
  return static_cast<i32>(static_cast<double>(dividend) / divisor);
}

// A unit is heard from the start of one linear fade to the end of the other.
struct UnitEnvelope {
  FadeRegion in;
  FadeRegion out;
};

class OverlapAdder {
 public:
  static constexpr i32 kMaxFadeLength = 4410;
  enum class Slope { kRising, kFalling };

  void Reset();

  // Windows `samples`, at most kMaxPeriod, in place and adds them. Within a unit they come in the
  // order of their positions; the next unit starts no earlier than this one's fade-out.
  ErrorCode Add(std::span<i16> samples, i64 position, Slope slope, const UnitEnvelope& envelope,
                ClientBuffer& out);
  // Writes all that lies before `position`.
  ErrorCode Flush(i64 position, ClientBuffer& out);

 private:
  void ApplyHanning(std::span<i16> samples, Slope slope);

  // From the output's position on; zeros behind the valid ones.
  std::array<i32, kMaxFadeLength + 3 * kMaxPeriod> sums_{};
  size_t valid_ = 0;
  std::array<i16, kMaxPeriod> window_{};
  size_t window_length_ = 0;
};

}  // namespace kx::synth
