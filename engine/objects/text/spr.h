// Formats one value at a time into a bounded buffer, without the C library. A specifier is that of
// printf without its "%": a blank or "0" to fill with, a width, and the type.
//
// The result is the number of characters, or one of the three failures. A destination without data
// only measures; one that is too small for the text and its terminator is left untouched.
#pragma once

#include "objects/model/status.h"

namespace kx::ooc {

inline constexpr u32 kSprBadSpecifier = 0xffffffff;
inline constexpr u32 kSprTooSmall = 0xfffffffe;
inline constexpr u32 kSprBadCharacter = 0xfffffffd;

// Types "d", "x", "X", and "c" for an ASCII character.
u32 tts_kx_spr_lcat(std::span<char> out, std::string_view specifier, i64 value);
u32 tts_kx_spr_ulcat(std::span<char> out, std::string_view specifier, u64 value);
// Types "s" for a C string and "p" for the pointer itself.
u32 tts_kx_spr_pcat(std::span<char> out, std::string_view specifier, const void* pointer);

// Two other ways to take any of those results: "too small" as no characters, or as an error.
constexpr u32 tts_kx_spr_noerr(u32 result) { return result == kSprTooSmall ? 0 : result; }
constexpr Status tts_kx_spr_err(u32 result) {
  return result == kSprTooSmall ? Code::kInternal : Code::kOk;
}

// Any type; for the integer types `value` points at an i32. Every failure gives 0.
u32 tts_kx_spr_cat_noerr(std::span<char> out, std::string_view specifier, const void* value);

// The length of the specifier at the front of `text`; 0 when there is none.
size_t tts_kx_spr_parse_formatspecifier(std::string_view text);

}  // namespace kx::ooc
