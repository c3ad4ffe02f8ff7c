// Packs fields of any width into bytes, by default the least significant bit first. The last byte
// is filled up with zeros.
#pragma once

#include <stdexcept>

#include "common/base/types.h"
#include "datakit/byte_writer.h"

namespace kx::datakit {

// The order of the bits both within a field and within a byte.
enum class BitOrder { kLeastSignificantFirst, kMostSignificantFirst };

class BitWriter {
 public:
  BitWriter() = default;
  explicit BitWriter(BitOrder order) : msb_first_(order == BitOrder::kMostSignificantFirst) {}

  // Throws std::out_of_range when the value does not fit the width, which is at most 32.
  BitWriter& PackU32(i64 value, u32 width) {
    if (value >> width != 0) throw std::out_of_range("a value does not fit its bit field");
    for (u32 i = 0; i < width; ++i, ++bits_) {
      if (bits_ % 8 == 0) bytes_.push_back(0);
      const bool bit = (value >> (msb_first_ ? width - 1 - i : i) & 1) != 0;
      bytes_.back() |= bit << (msb_first_ ? 7 - bits_ % 8 : bits_ % 8);
    }
    return *this;
  }

  // A sign bit, and the magnitude in the rest of the width.
  BitWriter& PackS32(i64 value, u32 width) {
    return PackU32(value < 0, 1).PackU32(value < 0 ? -value : value, width - 1);
  }

  void AlignTo(u32 bits) { PackU32(0, (bits - bits_ % bits) % bits); }

  u32 size() const { return u32(bits_); }  // in bits
  const Bytes& bytes() const { return bytes_; }

 private:
  bool msb_first_ = false;
  Bytes bytes_;
  size_t bits_ = 0;
};

}  // namespace kx::datakit
