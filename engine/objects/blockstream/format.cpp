#include "objects/blockstream/format.h"

#include <algorithm>

namespace kx::ooc {

u32 tts_kx_adler3200(u32 running, ByteSpan bytes) {
  constexpr u32 kModulus = 65521;
  constexpr size_t kLongestRunWithoutOverflow = 5552;
  u32 low = running & 0xffff;
  u32 high = running >> 16;
  while (!bytes.empty()) {
    const size_t run = std::min(bytes.size(), kLongestRunWithoutOverflow);
    for (u8 byte : bytes.first(run)) high += low += byte;
    low %= kModulus;
    high %= kModulus;
    bytes = bytes.subspan(run);
  }
  return high << 16 | low;
}

}  // namespace kx::ooc
