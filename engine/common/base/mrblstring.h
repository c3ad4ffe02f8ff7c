// A growable byte string on the application's heap. It is always NUL-terminated, may hold NULs, and
// converts to std::string_view. An operation that fails leaves it as it was. Any argument may be a
// view of the string itself, except those of AppendAll, AssignAll and AppendFormat.
#pragma once

#include <compare>
#include <cstdarg>
#include <initializer_list>

#include "common/base/vector.h"

namespace kx {

class mrblstring {
 public:
  static constexpr ModuleInfo kModule{"MRBLSTRING", "5.0", 0xa4};

  explicit mrblstring(Heap heap) : bytes_(heap) {}

  size_t size() const { return bytes_.empty() ? 0 : bytes_.size() - 1; }
  bool empty() const { return size() == 0; }
  Heap heap() const { return bytes_.heap(); }

  // Never null.
  const char* CStr() const { return bytes_.empty() ? "" : bytes_.data(); }
  std::string_view view() const { return {CStr(), size()}; }
  operator std::string_view() const { return view(); }

  // The bytes before the terminator, for editing in place.
  std::span<char> span() { return {bytes_.data(), size()}; }
  char* begin() { return bytes_.data(); }
  char* end() { return bytes_.data() + size(); }
  const char* begin() const { return CStr(); }
  const char* end() const { return CStr() + size(); }

  char& operator[](size_t index) { return bytes_[index]; }
  // The terminator can be read too.
  char operator[](size_t index) const {
    assert(index <= size());
    return CStr()[index];
  }
  char back() const { return view().back(); }

  // Makes room for `length` bytes and the terminator.
  ErrorCode Reserve(size_t length);
  ErrorCode Resize(size_t length, char fill = '\0');

  ErrorCode Assign(std::string_view text);
  ErrorCode Append(std::string_view text) { return Replace(size(), 0, text); }
  ErrorCode AppendChar(char ch) {
    if (bytes_.empty() || bytes_.size() == bytes_.capacity()) KX_TRY(Reserve(size() + 1));
    bytes_.back() = ch;
    return bytes_.Add('\0');
  }
  ErrorCode AppendRepeated(char ch, size_t count) { return Resize(size() + count, ch); }

  // Several pieces at once: `name.AssignAll({prefix, "clm/", language})`.
  ErrorCode AssignAll(std::initializer_list<std::string_view> pieces);
  ErrorCode AppendAll(std::initializer_list<std::string_view> pieces);

  [[gnu::format(printf, 2, 3)]] ErrorCode AppendFormat(const char* format, ...);
  [[gnu::format(printf, 2, 0)]] ErrorCode AppendVFormat(const char* format, std::va_list args);

  // Positions and counts are cut to the string.
  ErrorCode Replace(size_t position, size_t count, std::string_view text);
  ErrorCode Insert(size_t position, std::string_view text) { return Replace(position, 0, text); }
  void Remove(size_t position, size_t count);

  // These keep the capacity.
  void Truncate(size_t length) { Remove(length, size()); }
  void Clear() { Truncate(0); }

  void Swap(mrblstring& other) { bytes_.Swap(other.bytes_); }

  // Bytes compare as unsigned values.
  bool operator==(std::string_view other) const { return view() == other; }
  bool operator==(const mrblstring& other) const { return view() == other.view(); }
  std::strong_ordering operator<=>(std::string_view other) const { return view() <=> other; }
  std::strong_ordering operator<=>(const mrblstring& other) const {
    return view() <=> other.view();
  }

 private:
  ErrorCode ReplaceTail(size_t position, std::initializer_list<std::string_view> pieces);

  Vector<char> bytes_;  // empty, or the text and its terminator
};

}  // namespace kx
