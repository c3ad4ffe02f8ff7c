// Builds little-endian binary data in memory. Every data-format writer is written on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace kx::datakit {

using Bytes = std::vector<std::uint8_t>;

// Calls chain: out.U16(count).StringZ(name).AlignTo(4).
// A number or text that does not fit its field throws std::out_of_range, so that a writer can pass
// sizes and counts as they are and still never produce a silently wrong file.
class ByteWriter {
 public:
  ByteWriter() = default;
  // Every byte of a FourCC or a string is XOR-ed with `mask`, as in a scrambled RIFF file.
  explicit ByteWriter(std::uint8_t mask) : mask_(mask) {}

  ByteWriter& U8(std::int64_t value) { return Number<std::uint8_t>(value); }
  ByteWriter& U16(std::int64_t value) { return Number<std::uint16_t>(value); }
  ByteWriter& U32(std::int64_t value) { return Number<std::uint32_t>(value); }
  ByteWriter& U64(std::uint64_t value);
  ByteWriter& I8(std::int64_t value) { return Number<std::int8_t>(value); }
  ByteWriter& I16(std::int64_t value) { return Number<std::int16_t>(value); }
  ByteWriter& I32(std::int64_t value) { return Number<std::int32_t>(value); }
  ByteWriter& F32(float value);

  // Each element of a range as a number of type T: out.Array<std::uint16_t>(offsets).
  template <typename T, typename Range>
  ByteWriter& Array(const Range& values) {
    for (const auto& value : values) Number<T>(static_cast<std::int64_t>(value));
    return *this;
  }

  // Bytes as they are: no terminator, never masked.
  ByteWriter& Append(std::span<const std::uint8_t> bytes);
  ByteWriter& Text(std::string_view text);
  ByteWriter& Zeros(std::size_t count);
  // The text in a zero-padded field of `width` bytes; never masked.
  ByteWriter& Field(std::string_view text, std::size_t width);
  // Zeros up to the next multiple of `alignment`, counted from this writer's first byte.
  ByteWriter& AlignTo(std::size_t alignment);

  // Ids and strings, masked. "Z": with a terminator; "W": behind a (plain) u16 length.
  ByteWriter& FourCC(std::string_view id);
  ByteWriter& StringZ(std::string_view text);
  ByteWriter& StringW(std::string_view text);
  ByteWriter& WStringZ(std::u16string_view text);
  ByteWriter& WStringW(std::u16string_view text);

  // Overwrite a number written earlier, once it is known.
  void PatchU16(std::size_t offset, std::int64_t value);
  void PatchU32(std::size_t offset, std::int64_t value);

  std::size_t size() const { return bytes_.size(); }
  const Bytes& bytes() const { return bytes_; }
  Bytes Take() { return std::exchange(bytes_, {}); }

 private:
  template <typename T>
  ByteWriter& Number(std::int64_t value) {
    if (!std::in_range<T>(value)) ThrowDoesNotFit(value, sizeof(T));
    return LittleEndian(static_cast<std::uint64_t>(value), sizeof(T));
  }
  [[noreturn]] static void ThrowDoesNotFit(std::int64_t value, std::size_t width);
  ByteWriter& LittleEndian(std::uint64_t value, std::size_t width);
  ByteWriter& Masked(std::string_view text);
  ByteWriter& Masked(std::u16string_view text);
  void Patch(std::size_t offset, const Bytes& replacement);

  Bytes bytes_;
  std::uint8_t mask_ = 0;
};

Bytes ToBytes(std::string_view text);

// Whole files. WriteFile creates missing directories. Both throw std::runtime_error on failure.
void WriteFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
void WriteFile(const std::filesystem::path& path, std::string_view text);
Bytes ReadFile(const std::filesystem::path& path);

}  // namespace kx::datakit
