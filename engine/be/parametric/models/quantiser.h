// Model values are stored as small codes: value = offset + code * step.
#pragma once

#include "common/base/byte_reader.h"

namespace kx {

// Each number comes with its count of fractional bits.
struct Quantiser {
  i32 offset = 0;
  u16 offset_q = 0;
  u16 step_q = 0;
  u16 step = 0;
};

// The value with `q` fractional bits; 0x7fffffff when the offset does not fit.
i32 dequantValueToS32(u16 code, const Quantiser& quantiser, int q);
u32 dequantValueToU32(u16 code, const Quantiser& quantiser, int q);

// Reads the rules of several values: their steps, the format of their offsets, and the offsets,
// which are stored as an Offset each. The reader must stand at a multiple of four.
template <class Offset>
void ReadQuantisers(ByteReader& in, std::span<Quantiser> quantisers) {
  for (Quantiser& quantiser : quantisers) {
    quantiser.step_q = in.U16();
    quantiser.step = in.U16();
  }
  const u16 offset_q = in.U16();
  in.Align(sizeof(u32));
  for (Quantiser& quantiser : quantisers) {
    quantiser.offset = in.Read<Offset>();
    quantiser.offset_q = offset_q;
  }
}

// Gives the offset `q` fractional bits.
void ConvertOffset(Quantiser& quantiser, u16 q);

constexpr bool IsCodeWidth(u16 bytes) { return bytes == 1 || bytes == 2; }

// Codes of one or two bytes each.
class Codes {
 public:
  Codes() = default;
  Codes(ByteSpan bytes, u16 width) : bytes_(bytes), width_(width) {}

  u16 operator[](size_t index) const {
    return width_ == 1 ? PackedArray<u8>(bytes_)[index] : PackedArray<u16>(bytes_)[index];
  }

 private:
  ByteSpan bytes_;
  u16 width_ = 1;
};

}  // namespace kx
