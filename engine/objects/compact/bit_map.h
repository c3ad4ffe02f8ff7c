// Reads bits and bit fields from bytes that stay the caller's. Bit address a is bit a % 8 of byte
// a / 8, counted from the least significant. Beyond the end it reads zeros and is no longer ok().
#pragma once

#include "common/base/types.h"

namespace kx::ooc {

class EBitMap {
 public:
  static constexpr u32 kMaxFieldWidth = 32;

  explicit EBitMap(ByteSpan bytes, u64 address = 0) : bytes_(bytes), address_(address) {}

  bool ok() const { return ok_; }
  void Fail() { ok_ = false; }
  u64 address() const { return address_; }
  void SetAddress(u64 address) { address_ = address; }

  bool GetBit() const { return ByteAt(address_) >> address_ % 8 & 1; }
  bool GetBitIncAddr() {
    const bool bit = GetBit();
    Advance(1);
    return bit;
  }

  // The first bit read is the result's least significant.
  u32 GetNBits(u32 count) {
    u64 window = 0;
    for (u32 bit = 0; bit < address_ % 8 + count; bit += 8)
      window |= u64{ByteAt(address_ + bit)} << bit;
    const u64 field = window >> address_ % 8 & ((u64{1} << count) - 1);
    Advance(count);
    return u32(field);
  }

  // The opposite numbering, most significant bit first. The address stays.
  u32 GetNBitAddress(u32 count) const {
    u32 field = 0;
    for (u64 at = address_; at < address_ + count; ++at)
      field = field << 1 | (ByteAt(at) >> (7 - at % 8) & 1);
    return field;
  }

  // Passes over `count` bits as if they were read.
  void Skip(u64 count) { Advance(count); }
  // The bytes that the bits read so far touch.
  u64 bytes_used() const { return (address_ + 7) / 8; }

  // Rounds the address up to a multiple of 2^shift.
  void AlignAddr(u32 shift) { address_ = (address_ + (u64{1} << shift) - 1) >> shift << shift; }

 private:
  u8 ByteAt(u64 address) const { return address / 8 < bytes_.size() ? bytes_[address / 8] : 0; }
  void Advance(u64 count) {
    address_ += count;
    if (address_ > u64{bytes_.size()} * 8) Fail();
  }

  ByteSpan bytes_;
  u64 address_;
  bool ok_ = true;
};

}  // namespace kx::ooc
