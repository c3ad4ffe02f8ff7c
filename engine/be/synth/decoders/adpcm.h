// The predictor of the vssq5 coder, which its decoder and encoder step alike: 5-bit adaptive
// differential PCM on 14-bit samples, with a sign and a non-uniform 4-bit magnitude.
#pragma once

#include <algorithm>
#include <array>

#include "common/base/types.h"

namespace kx {

struct AdpcmState {
  // A group is a byte of signs, the first sample's in bit 0, and the magnitudes, high nibble first.
  static constexpr u32 kGroupSamples = 8;
  static constexpr u32 kGroupBytes = 5;
  static constexpr int kSampleShift = 2;
  static constexpr u32 kMaxMagnitude = 15;

  static constexpr std::array<i16, 89> stepsizeTable{
      7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
      25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
      88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
      307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
      1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
      3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
      12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
  static constexpr std::array<i8, kMaxMagnitude + 1> indexTable{-1, -1, -1, -1, -1, -1, -1, -1,
                                                                2,  4,  6,  8,  10, 12, 13, 18};
  static constexpr i32 kMaxStepIndex = stepsizeTable.size() - 1;

  // A magnitude stands for a cell of changes. Cells are an eighth of the step wide up to one step,
  // a quarter up to two steps, and a half up to four.
  static constexpr i32 RangeOf(u32 magnitude) { return magnitude < 8 ? 0 : magnitude < 12 ? 1 : 2; }

  constexpr i32 CellStart(u32 magnitude) const {
    const i32 step = stepsizeTable[step_index];
    const i32 range = RangeOf(magnitude);
    const auto if_bit = [&](u32 bit, i32 value) { return (magnitude >> bit & 1) != 0 ? value : 0; };
    const i32 base = range == 0 ? if_bit(2, step >> 1) : range * step;
    return base + if_bit(1, step << range >> 2) + if_bit(0, step << range >> 3);
  }

  constexpr i32 CellMiddle(u32 magnitude) const {
    return CellStart(magnitude) + (stepsizeTable[step_index] << RangeOf(magnitude) >> 4);
  }

  // Applies one code and gives the 16-bit sample.
  constexpr i16 Advance(bool negative, u32 magnitude);

  i32 predictor = 0;
  i32 step_index = 0;
};

// What a code does at a step index: the signed change it stands for and the step index that
// follows. Decoding looks them up rather than working them out for every sample.
struct AdpcmCode {
  i32 difference = 0;
  i32 next_step_index = 0;
};

// A code is its sign bit, then the magnitude's four bits.
inline constexpr u32 kAdpcmCodeCount = 2 * (AdpcmState::kMaxMagnitude + 1);

inline constexpr auto kAdpcmCodes = [] {
  std::array<std::array<AdpcmCode, kAdpcmCodeCount>, AdpcmState::kMaxStepIndex + 1> codes{};
  for (i32 index = 0; index <= AdpcmState::kMaxStepIndex; ++index) {
    const AdpcmState state{.step_index = index};
    for (u32 magnitude = 0; magnitude <= AdpcmState::kMaxMagnitude; ++magnitude) {
      const i32 difference = state.CellMiddle(magnitude);
      const i32 next =
          std::clamp(index + AdpcmState::indexTable[magnitude], 0, AdpcmState::kMaxStepIndex);
      codes[index][magnitude] = {difference, next};
      codes[index][AdpcmState::kMaxMagnitude + 1 + magnitude] = {-difference, next};
    }
  }
  return codes;
}();

constexpr i16 AdpcmState::Advance(bool negative, u32 magnitude) {
  const AdpcmCode& code = kAdpcmCodes[step_index][u32{negative} << 4 | magnitude];
  predictor = std::clamp(predictor + code.difference, -8192, 8191);
  step_index = code.next_step_index;
  return static_cast<i16>(predictor << kSampleShift);
}

}  // namespace kx
