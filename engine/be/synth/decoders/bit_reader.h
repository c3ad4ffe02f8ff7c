// Reads fields that are packed least significant bit first, as in coded speech frames.
#pragma once

#include "common/base/types.h"

namespace kx {

class LsbBitReader {
 public:
  explicit LsbBitReader(ByteSpan bytes) : bytes_(bytes) {}

  // A field of up to 32 bits. Bits beyond the end are zeros, and fail the reader.
  u32 GetBits(u32 width) {
    const size_t first = position_ / 8;
    const size_t offset = position_ % 8;
    position_ += width;
    u64 window = 0;
    for (size_t i = first; i < bytes_used() && i < bytes_.size(); ++i) {
      window |= u64{bytes_[i]} << 8 * (i - first);
    }
    return static_cast<u32>(window >> offset & ((u64{1} << width) - 1));
  }

  void Skip(size_t bits) { position_ += bits; }

  size_t bytes_used() const { return (position_ + 7) / 8; }
  bool ok() const { return bytes_used() <= bytes_.size(); }

 private:
  ByteSpan bytes_;
  size_t position_ = 0;
};

}  // namespace kx
