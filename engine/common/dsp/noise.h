// White noise from an additive lagged-Fibonacci generator over five 16-bit words.
#pragma once

#include <array>
#include <span>

#include "common/dsp/fxd.h"

namespace kx {

class NoiseGenerator {
 public:
  // Starts the sequence again.
  void InitRandom() { *this = {}; }

  // The next value, within plus and minus `amplitude`.
  i16 RandomQZ_S16(i16 amplitude) {
    const i16 sum = Wrap16(words_[read_] + words_[write_]);
    words_[write_] = static_cast<u16>(sum);
    read_ = Previous(read_);
    write_ = Previous(write_);
    return Wrap16((amplitude * sum) >> 15);
  }

  void RandomQZ_S16Vector(std::span<i16> out, i16 amplitude) {
    for (i16& value : out) value = RandomQZ_S16(amplitude);
  }

 private:
  static constexpr u32 kWords = 5;
  static u32 Previous(u32 index) { return index == 0 ? kWords - 1 : index - 1; }

  std::array<u16, kWords> words_{0xad57, 0xdee2, 0x78ac, 0xd818, 0x4236};
  u32 read_ = 1;
  u32 write_ = 4;
};

}  // namespace kx
