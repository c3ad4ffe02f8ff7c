/*
 * Appends numbers, strings and padding to one growing byte vector, and moves whole files between
 * memory and disk. Integers pass the header's range check before LittleEndian splits them, except
 * in U64, where every value fits. Ids and strings go through Masked, which XORs them with the
 * writer's mask. Appending calls return the writer, so a chain reads in output order, and a number
 * not yet known can be written as a placeholder and patched later.
 */
#include "datakit/byte_writer.h"

#include <bit>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace kx::datakit {

ByteWriter& ByteWriter::U64(std::uint64_t value) { return LittleEndian(value, sizeof value); }

ByteWriter& ByteWriter::F32(float value) { return U32(std::bit_cast<std::uint32_t>(value)); }

ByteWriter& ByteWriter::Append(std::span<const std::uint8_t> bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

ByteWriter& ByteWriter::Text(std::string_view text) {
  bytes_.insert(bytes_.end(), text.begin(), text.end());
  return *this;
}

ByteWriter& ByteWriter::Zeros(std::size_t count) {
  bytes_.resize(size() + count);
  return *this;
}

ByteWriter& ByteWriter::Field(std::string_view text, std::size_t width) {
  if (text.size() > width) throw std::out_of_range("too long for its field: " + std::string(text));
  return Text(text).Zeros(width - text.size());
}

// With 5 bytes written and an alignment of 4 this adds (4 - 1) % 4 = 3 zeros. The outer remainder
// gives 0 instead of 4 when the size is already a multiple. The alignment must not be 0.
ByteWriter& ByteWriter::AlignTo(std::size_t alignment) {
  return Zeros((alignment - size() % alignment) % alignment);
}

ByteWriter& ByteWriter::FourCC(std::string_view id) {
  if (id.size() != 4) throw std::out_of_range("not four characters: " + std::string(id));
  return Masked(id);
}

// The terminator is masked too: 0 ^ mask_ is mask_, which unmasking turns back into 0.
ByteWriter& ByteWriter::StringZ(std::string_view text) { return Masked(text).U8(mask_); }

ByteWriter& ByteWriter::StringW(std::string_view text) { return U16(text.size()).Masked(text); }

ByteWriter& ByteWriter::WStringZ(std::u16string_view text) {
  return Masked(text).U8(mask_).U8(mask_);
}

ByteWriter& ByteWriter::WStringW(std::u16string_view text) { return U16(text.size()).Masked(text); }

void ByteWriter::PatchU16(std::size_t offset, std::int64_t value) {
  Patch(offset, ByteWriter().U16(value).bytes());
}

void ByteWriter::PatchU32(std::size_t offset, std::int64_t value) {
  Patch(offset, ByteWriter().U32(value).bytes());
}

void ByteWriter::ThrowDoesNotFit(std::int64_t value, std::size_t width) {
  throw std::out_of_range(std::to_string(value) + " does not fit its field of " +
                          std::to_string(width) + " bytes");
}

// Takes the low byte first and drops what lies above the width, so a negative number comes out in
// two's complement: -2 in two bytes is FE FF.
ByteWriter& ByteWriter::LittleEndian(std::uint64_t value, std::size_t width) {
  for (; width > 0; --width, value >>= 8) bytes_.push_back(static_cast<std::uint8_t>(value));
  return *this;
}

ByteWriter& ByteWriter::Masked(std::string_view text) {
  // Without the cast a byte from 0x80 up could be a negative char, which U8 would refuse.
  for (const char c : text) U8(static_cast<std::uint8_t>(c) ^ mask_);
  return *this;
}

ByteWriter& ByteWriter::Masked(std::u16string_view text) {
  for (const char16_t unit : text) U16(unit ^ (mask_ << 8 | mask_));
  return *this;
}

void ByteWriter::Patch(std::size_t offset, const Bytes& replacement) {
  // at() throws std::out_of_range past the end, so a patch only replaces bytes already written.
  for (const std::uint8_t byte : replacement) bytes_.at(offset++) = byte;
}

Bytes ToBytes(std::string_view text) { return {text.begin(), text.end()}; }

void WriteFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  WriteFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void WriteFile(const std::filesystem::path& path, std::string_view text) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary);
  file << text;
  // Closing flushes the buffer, so the check below also sees a write that fails only then.
  file.close();
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace kx::datakit
