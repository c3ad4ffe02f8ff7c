// Measuring and walking UTF-8 text. The text may be damaged: nothing here reads outside the view.
// Where a limit applies, pass a shorter view.
#pragma once

#include "common/base/strings.h"
#include "common/text/utf8_convert.h"

namespace kx {

inline constexpr std::string_view kUtf8ByteOrderMark = "\xef\xbb\xbf";

constexpr bool IsUtf8Continuation(char byte) { return InRange(u8(byte), 0x80, 0xbf); }

// The length that a first byte announces: 1 to 6, valid or not.
constexpr size_t AnnouncedUtf8Length(u8 lead) {
  return lead < 0xc0   ? 1
         : lead < 0xe0 ? 2
         : lead < 0xf0 ? 3
         : lead < 0xf8 ? 4
         : lead < 0xfc ? 5
                       : 6;
}

// 1 to 4, or 0 for 0xC0, 0xC1 and the bytes above 0xF5.
constexpr size_t tts_kx_utf8_determineUTF8CharLength(u8 lead) {
  return lead == 0xc0 || lead == 0xc1 || lead > 0xf5 ? 0 : AnnouncedUtf8Length(lead);
}

// Whether the text, up to a NUL if it holds one, is well-formed.
bool tts_kx_utf8_CheckValid(std::string_view text);
// The same for all of the text, NULs and what follows them included.
inline bool IsValidUtf8(std::string_view text) {
  while (!text.empty()) {
    if (!tts_kx_utf8_CheckValid(TakeField(text, '\0'))) return false;
  }
  return true;
}

// The counters step by lead bytes, and stop at the text's end or at a NUL.
size_t tts_kx_Utf8_LengthInUtf8chars(std::string_view text);
// The bytes that the first `characters` characters take.
size_t tts_kx_Utf8_LengthInBytes(std::string_view text, size_t characters);
// The characters and the terminator.
inline size_t tts_kx_Utf8_Utf8NbrOfSymbols(std::string_view text) {
  return tts_kx_Utf8_LengthInUtf8chars(text) + 1;
}

// The start of the next character; the text's size when there is none.
constexpr size_t tts_kx_utf8_GetNextUtf8Offset(std::string_view text, size_t offset) {
  if (offset >= text.size()) return text.size();
  do {
    ++offset;
  } while (IsUtf8Continuation(CharAt(text, offset)));
  return offset;
}

// Takes the first character off `rest`; empty when there is none.
constexpr std::string_view TakeCharacter(std::string_view& rest) {
  return TakeBytes(rest, tts_kx_utf8_GetNextUtf8Offset(rest, 0));
}

// The start of the character that holds `offset`; an offset at or beyond the end stays.
constexpr size_t tts_kx_utf8_GetPreviousValidUtf8Offset(std::string_view text, size_t offset) {
  while (offset > 0 && IsUtf8Continuation(CharAt(text, offset))) --offset;
  return offset;
}

// The same, but an offset beyond the end gives the text's size.
constexpr size_t tts_kx_utf8_GetCurrentUtf8Offset(std::string_view text, size_t offset) {
  return tts_kx_utf8_GetPreviousValidUtf8Offset(text, std::min(offset, text.size()));
}

inline constexpr size_t kNoOffset = std::string_view::npos;

// The start of the character before the one that holds `offset`: kNoOffset in the first character,
// and 0 for an empty text.
constexpr size_t tts_kx_utf8_GetPreviousUtf8Offset(std::string_view text, size_t offset) {
  if (text.empty()) return 0;
  const size_t current = tts_kx_utf8_GetCurrentUtf8Offset(text, offset);
  return current == 0 ? kNoOffset : tts_kx_utf8_GetPreviousValidUtf8Offset(text, current - 1);
}

// The character that starts at `position`, by its lead byte; kMalformedText for one of length 0.
ErrorCode tts_kx_utf8_getUTF8Char(std::string_view text, size_t position,
                                  std::string_view& character);

// The character that holds `position`; empty when there is none. A malformed one runs on for up to
// nine bytes.
std::string_view tts_kx_utf8_GetUtf8Symbol(std::string_view text, size_t position);

// That character as a 16-bit unit; 0 when it is malformed or outside the Basic Multilingual Plane.
char16_t tts_kx_utf8_GetWCharFromUtf8(std::string_view text, size_t position);

// Where the first character of `character` occurs in `text`, or kNoOffset; 0 for a bad lead byte.
size_t tts_kx_utf8_strchr(std::string_view text, std::string_view character);

// The words of a phoneme string, which "#" and "_" separate, and its range without outer blanks.
struct PhonWords {
  size_t count = 0;
  size_t start = 0;
  size_t end = 0;
};
PhonWords tts_kx_utf8_countNbrOfPhonWords(std::string_view phonemes);

}  // namespace kx
