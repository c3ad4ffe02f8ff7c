// The byte format of a block stream: a header, a table of contents, and sections, each of which is
// a payload or a nested block stream. The table and every payload may be cut into blocks, each
// followed by its Adler-32.
#pragma once

#include <array>
#include <bit>

#include "common/base/types.h"

namespace kx::ooc {

inline constexpr u32 kAdlerStart = 1;
// The checksum of RFC 1950, continued from `running`.
u32 tts_kx_adler3200(u32 running, ByteSpan bytes);

inline constexpr u32 kChecksumSize = sizeof(u32);
// The only block size that is written, and the least that a reader lends at a time.
inline constexpr u32 kStandardBlockSize = 16384;

// How a payload is stored. A block size of 0 means no checksums.
struct Framing {
  u32 block_size = 0;

  // The header's field holds multiples of 65536 in a short form.
  static constexpr Framing FromHeaderField(u16 field) {
    constexpr u16 kShortFormMark = 0x8001;
    const u32 large = u32(field & ~kShortFormMark) << 15;
    return {(field & kShortFormMark) == kShortFormMark && large != 0 ? large : field};
  }

  constexpr bool has_checksums() const { return block_size != 0; }

  // Where the payload's byte `offset` is stored.
  constexpr u64 StoredOffset(u64 offset) const {
    return has_checksums() ? offset + offset / block_size * kChecksumSize : offset;
  }
  constexpr u64 StoredSize(u64 payload) const {
    return has_checksums() && payload > 0 ? StoredOffset(payload - 1) + 1 + kChecksumSize : payload;
  }
  constexpr u32 PayloadSize(u32 stored) const {
    if (!has_checksums()) return stored;
    const u64 stride = u64{block_size} + kChecksumSize;
    const u64 checksums = (stored + stride - 1) / stride * kChecksumSize;
    return checksums < stored ? u32(stored - checksums) : 0;
  }
};

struct StreamHeader {
  static constexpr u16 kLittleEndian = 1;
  static constexpr u32 kMagic = 0x10181018;
  static constexpr u32 kFormatVersion = 0x10000;

  u32 type = 0;
  u32 version = 0;
  u32 size = 0;  // of the whole block stream; 0 until it is closed
  u16 alignment = 4;
  u16 byte_order = kLittleEndian;
  u16 block_size_field = 0;
  u16 toc_size = 0;  // as stored
  u32 reserved = 0;
  u32 sum = 0;  // 0: the header has none
  u32 magic = kMagic;
  u32 wide_toc_size = 0;
  u32 format_version = kFormatVersion;

  constexpr u32 ComputeSum() const {
    return type + version + size + alignment + byte_order + block_size_field + toc_size + reserved;
  }
};

// The table of contents is a u32 count and these entries. Offsets count from the header's start.
struct TocEntry {
  u32 id, size, offset;
};

struct SectionHeader {
  static constexpr u32 kNestedStream = 0xffffffff;

  u32 id, size;
  u32 value;  // the payload's version, or kNestedStream
};

static_assert(sizeof(StreamHeader) == 40 && sizeof(TocEntry) == 12 && sizeof(SectionHeader) == 12);

// These records have no padding, so their bytes in memory are their bytes in the stream.
template <class Record>
constexpr auto ToBytes(const Record& record) {
  return std::bit_cast<std::array<u8, sizeof(Record)>>(record);
}

inline constexpr u32 kUnclosedCount = 0xffffffff;
constexpr u32 TocPayloadSize(u32 sections) { return sizeof(u32) + sections * sizeof(TocEntry); }
// The table of contents must be shorter than one block.
inline constexpr u32 kMaxSections = 1364;

inline constexpr u32 kVersion1 = 0x10000;
inline constexpr u32 kParameterSection = 0x3ad73e35;
inline constexpr u32 kDependencySection = 0x1018dddd;

// The one parameter of the parameter section.
inline constexpr u32 kInterruptibleParam = 0x3ad83a01;
enum InterruptibleStatus : u32 {
  kStatusUnknown = 0,
  kStatusNotInterruptible = 1,
  kStatusInterruptible = 2
};
constexpr bool IsInterruptibleStatus(u32 value) { return value <= kStatusInterruptible; }

// A version is major (16 bits), minor and patch (8 bits each). The patch makes no difference.
constexpr bool tts_kx_BinBlockStreamReader_IsVersionAccepted(u32 actual, u32 supported) {
  return actual >> 16 == supported >> 16 && u8(actual >> 8) <= u8(supported >> 8);
}

}  // namespace kx::ooc
