// The surrogate of a broker string: the form of it that can name a file or an archive member.
#pragma once

#include "common/base/ascii.h"

namespace kx {

constexpr void MakeSurrogate(std::span<char> name) {
  for (char& ch : name) {
    if (!tts_kx_cstdlib_isalnum(ch)) ch = ch == '/' || ch == '_' ? '_' : '-';
  }
}

}  // namespace kx
