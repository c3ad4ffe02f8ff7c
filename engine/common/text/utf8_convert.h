// Conversions between UTF-8, UTF-16, UTF-32 and "depes", the 8-bit code page of phoneme strings.
#pragma once

#include <array>

#include "common/base/mrblstring.h"

namespace kx {

inline constexpr ModuleInfo kUtf8Module{"UTF8", "5.0", 0xbc};
inline constexpr char32_t kMaxCodePoint = 0x10ffff;
inline constexpr size_t kMaxUtf8Length = 4;

// One character as UTF-8, held by value. A view of it lasts as long as the object.
class Utf8Char {
 public:
  Utf8Char() = default;
  // Empty for a value above U+10FFFF.
  explicit Utf8Char(char32_t code_point);
  // The first bytes of `text`, whatever they are.
  explicit Utf8Char(std::string_view text) : size_(u8(text.copy(bytes_.data(), kMaxUtf8Length))) {}

  size_t size() const { return size_; }
  const char* CStr() const { return bytes_.data(); }
  std::string_view view() const { return {bytes_.data(), size_}; }
  operator std::string_view() const { return view(); }

 private:
  std::array<char, kMaxUtf8Length + 1> bytes_{};
  u8 size_ = 0;
};

// A character read from the front of a text. `code` is kMalformedText, or kBadArgument when the
// text ends inside the character (or is empty); the length is then 0.
struct DecodedChar {
  ErrorCode code;
  char32_t value = 0;
  u32 length = 0;  // in units of the text
};

// Strict: overlong forms, surrogates and values above U+10FFFF are malformed.
DecodedChar DecodeUtf8(std::string_view text);
// `text` is not empty.
DecodedChar DecodeUtf16(std::u16string_view text);
// Stores one or two units and returns their number.
size_t EncodeUtf16(char32_t value, char16_t* out);

constexpr bool IsHighSurrogate(char32_t unit) { return unit >= 0xd800 && unit <= 0xdbff; }
constexpr bool IsLowSurrogate(char32_t unit) { return unit >= 0xdc00 && unit <= 0xdfff; }

// How far a conversion came. It stops before the first character that is malformed or cut (codes as
// above; a NUL is then stored behind the output if there is room) or that does not fit (kNoRoom).
// On success no terminator is added.
struct [[nodiscard]] Conversion {
  ErrorCode code;
  size_t consumed = 0;  // bytes of the source; units for UTF-32
  size_t produced = 0;  // units of the destination
};

// `offsets`, unless empty, receives for each byte of output the source's byte offset of the
// character that gave it. The output ends where `offsets` is full.
Conversion tts_kx_utf8_Utf8ToUtf16(std::string_view source, std::span<char16_t> out,
                                   std::span<u32> offsets = {});
Conversion tts_kx_utf8_Utf16ToUtf8(std::u16string_view source, std::span<char> out,
                                   std::span<u32> offsets = {});
Conversion tts_kx_utf8_Utf8ToUtf32(std::string_view source, std::span<char32_t> out);
Conversion tts_kx_utf8_Utf32ToUtf8(std::u32string_view source, std::span<char> out);
// Both drop what the code page lacks.
Conversion tts_kx_utf8_Utf8ToDepes(std::string_view source, std::span<char> out);
Conversion tts_kx_utf8_DepesToUtf8(std::string_view source, std::span<char> out);

// Never fails: a stray byte is a character of its own, and missing bytes count as 0. Returns the
// number of characters stored.
size_t tts_kx_utf8_Utf8ToUtf32_Tolerant(std::string_view source, std::span<char32_t> out);

inline ErrorCode tts_kx_Utf32SymToUtf8Sym(char32_t code_point, Utf8Char& out) {
  out = Utf8Char(code_point);
  return out.size() > 0 ? kOk : kUtf8Module.Error(Reason::kMalformedText);
}

// The first character as one 16-bit unit. Returns its length in bytes, or 0 when it is malformed or
// lies outside the Basic Multilingual Plane.
size_t tts_kx_utf8_Utf8CharTo16bit(std::string_view text, char16_t& unit);

// Whole texts into growable ones, which hold what came before a failure. The first two replace the
// content, the others add to it; `source` must not lie in `out`.
ErrorCode tts_kx_utf8_Utf8To16bit(std::string_view source, Vector<char16_t>& out);
ErrorCode tts_kx_utf8_utf8sto_u32(std::string_view source, Vector<char32_t>& out);
ErrorCode AppendUtf16AsUtf8(std::u16string_view source, mrblstring& out);
ErrorCode AppendUtf32AsUtf8(std::u32string_view source, mrblstring& out);
ErrorCode AppendDepesAsUtf8(std::string_view source, mrblstring& out);
ErrorCode AppendUtf8AsDepes(std::string_view source, mrblstring& out);

inline ErrorCode tts_kx_utf8_16bitToUtf8(std::u16string_view source, mrblstring& out) {
  out.Clear();
  return AppendUtf16AsUtf8(source, out);
}

// Enough bytes for the text as UTF-8 with a terminator.
size_t tts_kx_utf8_16BitNbrOfUtf8Chars(std::u16string_view text);
// The bytes of a depes text as UTF-8.
size_t tts_kx_Utf8_DepesLengthInBytesUtf8(std::string_view depes);

}  // namespace kx
