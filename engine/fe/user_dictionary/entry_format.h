// The value of a user dictionary's key: kind, language and content, with a separator between them.
#pragma once

#include <cstddef>

namespace kx::udct {

inline constexpr char kSeparator = '\t';
inline constexpr char kText = 'T';
inline constexpr char kTranscription = 'P';

}  // namespace kx::udct
