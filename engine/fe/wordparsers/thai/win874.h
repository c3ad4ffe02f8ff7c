// Windows-874, the one-byte code page of Thai.
#pragma once

#include <optional>

#include "common/base/mrblstring.h"
#include "common/base/result.h"
#include "common/base/vector.h"

namespace kx {

// The byte of a UTF-16 unit, or none when the code page lacks it.
std::optional<u8> Win874Byte(char16_t unit);

// Converts unit by unit, dropping those that the code page lacks. `length` is the room on entry
// and the bytes written on return.
ErrorCode tts_kx_xcode_Utf16leToWin874(std::u16string_view text, std::span<char> out, u16& length);

// UTF-8 text in Windows-874, with the span of the source that each byte came from.
struct Win874Text {
  explicit Win874Text(Heap heap) : bytes(heap), begins(heap), ends(heap) {}

  ErrorCode Assign(std::string_view utf8);
  size_t size() const { return bytes.size(); }
  // The source of bytes [start, end); `end` may be the size.
  std::string_view Source(std::string_view utf8, size_t start, size_t end) const;
  // Where byte `index` begins in the source, or the source's end.
  u16 SourceOffset(size_t index) const { return index < size() ? begins[index] : source_size; }

  mrblstring bytes;
  Vector<u16> begins;
  Vector<u16> ends;
  u16 source_size = 0;
};

}  // namespace kx
