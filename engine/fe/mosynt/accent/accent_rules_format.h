// The values of the accent rules' file that the programs that write it share: the mark that ends a
// list, how nodes match and of what kind they are, and the room for a scenario's name. The file
// ends with the lexicons' end mark.
#pragma once

#include "common/base/types.h"

namespace kx::mosynt {

// Ends every list of records.
inline constexpr u32 kAccNil = 0xffffffff;

// How a node is matched.
enum AccMatch : u32 {
  kMatchOwnNode = 1,  // the references of the edge itself
  kMatchRelated = 2,  // neighbours, parents or children
  kMatchRecursive = 4,
};

enum class AccNodeKind : u32 { kAny = 0, kRuleSet = 1, kConsFeat = 2, kProperty = 3 };

// A scenario's record begins with its name, NUL-padded.
inline constexpr size_t kAccScenarioNameWords = 13;

}  // namespace kx::mosynt
