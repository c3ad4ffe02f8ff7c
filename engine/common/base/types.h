// The sized integers and byte views that the whole engine uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kx {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using i8 = std::int8_t;
using i16 = std::int16_t;
using i32 = std::int32_t;
using i64 = std::int64_t;
using std::size_t;

using ByteSpan = std::span<const u8>;

inline ByteSpan AsBytes(std::string_view text) {
  return {reinterpret_cast<const u8*>(text.data()), text.size()};
}

inline std::string_view AsText(ByteSpan bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The four characters as the u32 whose bytes spell them in a file or in memory.
constexpr u32 FourCC(const char (&id)[5]) {
  return u32{u8(id[0])} | u32{u8(id[1])} << 8 | u32{u8(id[2])} << 16 | u32{u8(id[3])} << 24;
}

}  // namespace kx
