// The small regular expressions of feature patterns:
//
//   .  \a \d \l \p \s \u \w    any character; letter, digit, lower case, punctuation, white space,
//                              upper case, letter or digit (a capital gives the opposite class)
//   x?  x*                     one or none; as few as will do
//   ^  $                       at the very start and end of the expression only
#pragma once

#include "fe/core/crf/common.h"

namespace kx::crf {

// The first match in `text`. An expression that needs too much backtracking has none.
std::optional<std::string_view> rex_match(std::string_view expression, std::string_view text,
                                          const Log& log);

}  // namespace kx::crf
