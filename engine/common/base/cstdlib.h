// Routines for NUL-terminated strings of 8-, 16- and 32-bit units, and for raw memory. Prefer views
// (strings.h) and mrblstring; these serve fixed fields and texts that arrive as bare pointers.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "common/base/types.h"

namespace kx {

inline int tts_kx_cstdlib_abs(int value) { return std::abs(value); }
inline long tts_kx_cstdlib_labs(long value) { return std::labs(value); }

// The ranges of a copy may overlap.
inline void* tts_kx_cstdlib_memcpy(void* to, const void* from, size_t n) {
  return std::memmove(to, from, n);
}
inline void* tts_kx_cstdlib_memmove(void* to, const void* from, size_t n) {
  return std::memmove(to, from, n);
}
inline void* tts_kx_cstdlib_memset(void* to, int byte, size_t n) {
  return std::memset(to, byte, n);
}
inline const void* tts_kx_cstdlib_memchr(const void* in, int byte, size_t n) {
  return std::memchr(in, byte, n);
}
inline int tts_kx_cstdlib_memcmp(const void* a, const void* b, size_t n) {
  return std::memcmp(a, b, n);
}

inline size_t tts_kx_cstdlib_strlen(const char* s) { return std::strlen(s); }
inline char* tts_kx_cstdlib_strcpy(char* to, const char* s) { return std::strcpy(to, s); }
inline char* tts_kx_cstdlib_strcat(char* to, const char* s) { return std::strcat(to, s); }
inline char* tts_kx_cstdlib_strncpy(char* to, const char* s, size_t n) {
  return std::strncpy(to, s, n);
}
inline char* tts_kx_cstdlib_strncat(char* to, const char* s, size_t n) {
  return std::strncat(to, s, n);
}
inline const char* tts_kx_cstdlib_strchr(const char* s, int ch) { return std::strchr(s, ch); }
inline const char* tts_kx_cstdlib_strrchr(const char* s, int ch) { return std::strrchr(s, ch); }
inline const char* tts_kx_cstdlib_strstr(const char* s, const char* part) {
  return std::strstr(s, part);
}
inline const char* tts_kx_cstdlib_strpbrk(const char* s, const char* set) {
  return std::strpbrk(s, set);
}
inline size_t tts_kx_cstdlib_strspn(const char* s, const char* set) { return std::strspn(s, set); }
inline size_t tts_kx_cstdlib_strcspn(const char* s, const char* set) {
  return std::strcspn(s, set);
}
inline int tts_kx_cstdlib_strncmp(const char* a, const char* b, size_t n) {
  return std::strncmp(a, b, n);
}

inline size_t tts_kx_extstdlib_wcslen(const wchar_t* s) { return std::wcslen(s); }
inline wchar_t* tts_kx_extstdlib_wcscpy(wchar_t* to, const wchar_t* s) {
  return std::wcscpy(to, s);
}
inline wchar_t* tts_kx_extstdlib_wcscat(wchar_t* to, const wchar_t* s) {
  return std::wcscat(to, s);
}
inline wchar_t* tts_kx_extstdlib_wcsncpy(wchar_t* to, const wchar_t* s, size_t n) {
  return std::wcsncpy(to, s, n);
}
inline wchar_t* tts_kx_extstdlib_wcsncat(wchar_t* to, const wchar_t* s, size_t n) {
  return std::wcsncat(to, s, n);
}
inline const wchar_t* tts_kx_extstdlib_wcschr(const wchar_t* s, wchar_t ch) {
  return std::wcschr(s, ch);
}
inline const wchar_t* tts_kx_extstdlib_wcsstr(const wchar_t* s, const wchar_t* part) {
  return std::wcsstr(s, part);
}

// Exactly -1, 0 or 1; units compare as unsigned values.
constexpr int tts_kx_cstdlib_strcmp(std::string_view a, std::string_view b) {
  return std::clamp(a.compare(b), -1, 1);
}
constexpr int tts_kx_extstdlib_wcscmp(std::u32string_view a, std::u32string_view b) {
  return std::clamp(a.compare(b), -1, 1);
}

// 16-bit strings go unit by unit, without regard to surrogates.

constexpr size_t tts_kx_QZ_wcslen(const char16_t* s) { return std::u16string_view(s).size(); }

// Offsets, or npos. The unit 0 is found at the end.
constexpr size_t tts_kx_QZ_wcschr(std::u16string_view s, char16_t unit) {
  return unit == 0 ? s.size() : s.find(unit);
}
constexpr size_t tts_kx_QZ_wcsstr(std::u16string_view s, std::u16string_view part) {
  return s.find(part);
}

// The difference of the first units that differ.
constexpr int tts_kx_QZ_wcscmp(std::u16string_view a, std::u16string_view b) {
  const auto [at_a, at_b] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  return (at_a != a.end() ? *at_a : 0) - (at_b != b.end() ? *at_b : 0);
}
constexpr int tts_kx_QZ_wcsncmp(std::u16string_view a, std::u16string_view b, size_t n) {
  return tts_kx_QZ_wcscmp(a.substr(0, n), b.substr(0, n));
}

// Copies between any two unit widths, cut to fit and terminated. Bytes widen as unsigned values; a
// unit that is too large for the destination becomes "?".
template <class To, class From>
constexpr void tts_kx_QZ_wcscpy(std::span<To> to, std::basic_string_view<From> from) {
  if (to.empty()) return;
  const size_t count = std::min(from.size(), to.size() - 1);
  for (size_t i = 0; i < count; ++i) {
    const u32 unit = std::make_unsigned_t<From>(from[i]);
    to[i] = To(unit == std::make_unsigned_t<To>(unit) ? unit : '?');
  }
  to[count] = 0;
}

// The same, behind the string that `to` holds.
template <class To, class From>
constexpr void tts_kx_QZ_wcscat(std::span<To> to, std::basic_string_view<From> from) {
  tts_kx_QZ_wcscpy(to.subspan(std::find(to.begin(), to.end(), 0) - to.begin()), from);
}

// Fills all of `to`: the string, then zeros. A unit that is too large loses its high bits.
template <class To, class From>
constexpr void tts_kx_QZ_wcsncpy(std::span<To> to, std::basic_string_view<From> from) {
  for (size_t i = 0; i < to.size(); ++i)
    to[i] = i < from.size() ? To(std::make_unsigned_t<From>(from[i])) : 0;
}

}  // namespace kx
