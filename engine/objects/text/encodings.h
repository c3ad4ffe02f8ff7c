// The object library's own converters, for dictionary keys and transcriptions. Unlike those of
// common/text they accept overlong UTF-8, and come in two flavours: Plane::kBasic converts between
// UCS-2 and UTF-8 of up to three bytes, Plane::kFull between UTF-16 and all of UTF-8.
#pragma once

#include <optional>

#include "common/base/mrblstring.h"
#include "objects/model/status.h"

namespace kx::ooc {

enum class Plane { kBasic, kFull };

// The other routines for 16-bit strings are those of common/base/cstdlib.h. These give an offset,
// or npos.
constexpr size_t tts_kx_ucs2rchr(std::u16string_view text, char16_t unit) {
  return unit == 0 ? text.size() : text.rfind(unit);
}
constexpr size_t tts_kx_ucs2str(std::u16string_view text, std::u16string_view part) {
  return part.empty() ? text.npos : text.find(part);
}
// Finds the first character of `character`, which may be a surrogate pair.
size_t tts_kx_utf16chr(std::u16string_view text, std::u16string_view character);

enum class Converted { kDone = 0, kIllegal = 1, kSourceCut = 2, kTargetFull = 3 };

// These take what they convert off the front of `source`, and what they fill off the front of
// `target`; a null target only validates. After a bad continuation byte Plane::kFull stops at that
// byte; every other stop is before the whole character.
Converted tts_kx_utf8_letter_to_utf16(Plane plane, std::string_view& source,
                                      std::span<char16_t>* target);
Converted tts_kx_utf8_to_utf16(Plane plane, std::string_view& source, std::span<char16_t>* target);
Converted tts_kx_utf16_to_utf8(Plane plane, std::u16string_view& source, std::span<char>* target);

// The bytes of the character that this byte or unit starts; 0 when it starts none.
size_t tts_kx_utf8_letter_byte_count(Plane plane, char first);
size_t tts_kx_utf16_letter_byte_count(char16_t first);

// Those counters that take `text` by reference leave it empty, or at the character that failed
// them. UTF-8 is counted by its first bytes alone.
std::optional<size_t> tts_kx_utf8_char_count(Plane plane, std::string_view& text);
std::optional<size_t> tts_kx_utf8_utf16_byte_count(std::string_view& text);
std::optional<size_t> tts_kx_utf16_utf8_byte_count(Plane plane, std::u16string_view& text);
std::optional<size_t> tts_kx_utf16_char_count(std::u16string_view text);
size_t tts_kx_utf16_byte_count(std::u16string_view text);

// The offset of the first place where a character can start; the size when there is none.
size_t tts_kx_utf8_sync(Plane plane, std::string_view text);
size_t tts_kx_utf16_sync(Plane plane, std::u16string_view text);

bool tts_kx_string_is_utf8(std::string_view text);
// An argument error that carries `name`, a constant, unless the text (or its first `count`
// characters) is UTF-8.
Status tts_kx_utf8_check_named_string(std::string_view text, std::string_view name);
Status tts_kx_utf8_check_named_letters(std::string_view text, size_t count, std::string_view name);

// Whole strings, into a buffer that grows as needed or into a fixed one, which gets a terminator.
Status tts_kx_utf8_str_to_utf16(Plane plane, std::string_view text, Vector<char16_t>& out);
Status tts_kx_utf8_str_to_utf16(Plane plane, std::string_view text, std::span<char16_t> out);
Status tts_kx_utf16_str_to_utf8(Plane plane, std::u16string_view text, mrblstring& out);
Status tts_kx_utf16_str_to_utf8(Plane plane, std::u16string_view text, std::span<char> out);

}  // namespace kx::ooc
