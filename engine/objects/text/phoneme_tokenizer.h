// Splits a phonetic string into its symbols. A symbol is a letter with modifiers and "%" items,
// several of them joined by "&", or a boundary such as "*." .
#pragma once

#include "common/base/types.h"

namespace kx::ooc {

// Takes the next symbol off the front of `rest`. The result is empty at the end, and at a character
// that starts no symbol; that character is then taken off too.
std::string_view tts_kx_str2qzps(std::string_view& rest);

}  // namespace kx::ooc
