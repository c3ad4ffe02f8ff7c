// The numbers that a token rule file holds. docs/token-rules.md describes the file.
#pragma once

#include "common/base/types.h"

namespace kx::tokentn {

// Which chunks follow a block's "HEAD". A block of any other kind has none.
enum class BlockKind : u16 {
  kRules = 0,
  kDomains = 1,
  kRulesAndDomains = 2,
  kRemapsAndRules = 3,
  kRemapsAndDomains = 4,
  kAll = 5,
};

// The types of basic token at which a rule may start. Any other value admits none.
enum class Trigger : u16 {
  kAny = 0,
  kPunct = 1,
  kDigit = 2,
  kAlpha = 3,
  kAlphaOrDigit = 4,
  kAlphaOrPunct = 5,
  kDigitOrPunct = 6,
};

// What a node of an expansion tree or of a check tree does.
enum class Function : u16 {
  kSequence = 0,
  kString = 1,
  kMatch = 2,
  kRuleModule = 3,
  kLessThan = 4,
  kGreaterThan = 5,
  kEqualTo = 6,
  kIsToken = 7,
  kAnd = 8,
  kOr = 9,
  kNotNull = 10,
  kIsExactToken = 11,
};

inline constexpr size_t kMaxSubmatches = 10;

// The variants of the layout that the chunk "CFIG" selects.
struct Layout {
  bool wide_offsets = false;
  bool compact_domains = false;
};

}  // namespace kx::tokentn
