// The numbers that rule files of the form "PANP" hold; see docs/formats/phrasing-rules.md.
#pragma once

#include "common/base/types.h"

namespace kx::prosody::pandp {

// Of the last four only one counts: kMoveToNext, else the lowest.
enum ItemFlag : u8 {
  kNegate = 1,
  kHasComma = 2,
  kMoveToNext = 4,  // the following items of the context look one step further
  kIsLastInPhr = 8,
  kIsFirstInPhr = 16,
};

enum class Operator : u16 { kIncrement = 0, kAdd = 1, kDecrement = 2, kSubtract = 3 };

// The type of a map entry whose key is a pattern; with any other the key is a string.
inline constexpr u16 kPatternEntry = 1;

}  // namespace kx::prosody::pandp
