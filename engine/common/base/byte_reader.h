// The one way to read a data file: a bounds-checked little-endian cursor over bytes of any
// alignment. A read beyond the end gives zeros or an empty view and fails the reader for good, so a
// loader reads a whole record and asks ok() once.
#pragma once

#include <bit>
#include <cassert>
#include <cstring>
#include <type_traits>

#include "common/base/types.h"

namespace kx {

static_assert(std::endian::native == std::endian::little);

// A view of little-endian numbers that stay where they are in the file.
template <class T>
class PackedArray {
  static_assert(std::is_arithmetic_v<T>);

 public:
  class Iterator {
   public:
    explicit Iterator(const u8* at) : at_(at) {}
    T operator*() const { return Load(at_); }
    Iterator& operator++() { return *this = Iterator(at_ + sizeof(T)); }
    bool operator==(const Iterator&) const = default;

   private:
    const u8* at_;
  };

  PackedArray() = default;
  explicit PackedArray(ByteSpan bytes) : data_(bytes.data()), size_(bytes.size() / sizeof(T)) {}

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  ByteSpan bytes() const { return {data_, size_ * sizeof(T)}; }
  Iterator begin() const { return Iterator(data_); }
  Iterator end() const { return Iterator(data_ + size_ * sizeof(T)); }

  T operator[](size_t index) const {
    assert(index < size_);
    return Load(data_ + index * sizeof(T));
  }
  // For an index that comes from data.
  T GetOr(size_t index, T fallback) const { return index < size_ ? (*this)[index] : fallback; }

  // The `count` numbers from `index` on; empty unless all of them are there.
  PackedArray Slice(size_t index, size_t count) const {
    if (index > size_ || count > size_ - index) return {};
    return PackedArray(bytes().subspan(index * sizeof(T), count * sizeof(T)));
  }

 private:
  static T Load(const u8* at) {
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
  }

  const u8* data_ = nullptr;
  size_t size_ = 0;
};

class ByteReader {
 public:
  ByteReader() = default;
  explicit ByteReader(ByteSpan bytes) : bytes_(bytes) {}

  bool ok() const { return ok_; }
  size_t size() const { return bytes_.size(); }
  size_t position() const { return position_; }
  size_t remaining() const { return size() - position_; }
  bool at_end() const { return remaining() == 0; }
  ByteSpan rest() const { return bytes_.subspan(position_); }

  // For a loader's own checks: fails the reader unless `condition` holds. Returns ok().
  bool Require(bool condition) {
    if (!condition) {
      ok_ = false;
      position_ = size();
    }
    return ok_;
  }

  // Requires room for `count` records of at least `record_size` bytes. Ask before reserving memory
  // for a count that comes from the file.
  bool RequireRoom(u64 count, size_t record_size) {
    return Require(record_size == 0 || count <= remaining() / record_size);
  }

  template <class T>
  T Read() {
    return Array<T>(1).GetOr(0, T{});
  }
  u8 U8() { return Read<u8>(); }
  u16 U16() { return Read<u16>(); }
  u32 U32() { return Read<u32>(); }
  u64 U64() { return Read<u64>(); }
  i8 I8() { return Read<i8>(); }
  i16 I16() { return Read<i16>(); }
  i32 I32() { return Read<i32>(); }
  float F32() { return Read<float>(); }

  template <class T>
  PackedArray<T> Array(u64 count) {
    return RequireRoom(count, sizeof(T)) ? PackedArray<T>(Bytes(count * sizeof(T)))
                                         : PackedArray<T>();
  }

  ByteSpan Bytes(u64 count) {
    if (!Require(count <= remaining())) return {};
    position_ += count;
    return bytes_.subspan(position_ - count, count);
  }

  // Exactly `count` bytes as text.
  std::string_view Text(u64 count) { return AsText(Bytes(count)); }

  // A field of `count` bytes, up to its first NUL if it has one.
  std::string_view FixedText(u64 count) {
    const std::string_view field = Text(count);
    return field.substr(0, field.find('\0'));
  }

  // A text that must end with a NUL. The NUL is consumed and stands behind the view.
  std::string_view CString() {
    const size_t length = AsText(rest()).find('\0');
    if (!Require(length != std::string_view::npos)) return "";
    return Text(length + 1).substr(0, length);
  }

  // A reader over the next `count` bytes; both fail when those are not there.
  ByteReader Sub(u64 count) {
    ByteReader sub(Bytes(count));
    sub.Require(ok_);
    return sub;
  }

  // A copy of this reader that stands at `position`; only the copy fails when that is outside.
  ByteReader At(u64 position) const {
    ByteReader copy = *this;
    copy.Seek(position);
    return copy;
  }

  void Skip(u64 count) { Bytes(count); }
  void Seek(u64 position) {
    if (Require(position <= size())) position_ = position;
  }
  // Skips to the next multiple of `alignment` from the reader's start.
  void Align(size_t alignment) { Skip((alignment - position_ % alignment) % alignment); }

 private:
  ByteSpan bytes_;
  size_t position_ = 0;
  bool ok_ = true;
};

}  // namespace kx
