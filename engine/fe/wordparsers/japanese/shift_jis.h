// Code page 932 (Shift-JIS) from UTF-16: its single-byte ranges and its JIS X 0208 rows, with
// extra pairs that the language's data may add. What has no code is dropped.
#pragma once

#include "common/base/mrblstring.h"
#include "common/base/vector.h"

namespace kx {

// Failures of the transcoder are those of the word parser itself.
inline constexpr ModuleInfo kShiftJisModule{"PP_WORD_PARSER", "5.0", 213};

class ShiftJis {
 public:
  // `extensions`: pairs {u16 code high byte first, u16 code point}, ended by code point 0. They
  // serve code points outside the ideographs that the built-in mapping lacks.
  explicit ShiftJis(ByteSpan extensions = {}) : extensions_(extensions) {}

  // Writes 0, 1 or 2 bytes and returns their number.
  size_t Encode(u16 unit, char (&out)[2]) const;

  // `length` is the room of `out` on entry and the number of bytes written on return. A unit
  // whose bytes do not fit gives kNoRoom; what was written stays, `length` does not change.
  ErrorCode Transcode(std::span<const char16_t> units, char* out, u16& length) const;

  // Where a character of the Shift-JIS text came from in the UTF-8 text.
  struct Source {
    u16 offset = 0;
    u16 length = 0;
  };
  // Converts UTF-8 character by character, within `capacity` bytes, and records each Shift-JIS
  // character's source. A malformed byte is dropped like an unmapped character.
  ErrorCode FromUtf8(std::string_view text, size_t capacity, mrblstring& out,
                     Vector<Source>& sources) const;

 private:
  bool FindExtension(u16 unit, u16& code) const;

  ByteSpan extensions_;
};

}  // namespace kx
