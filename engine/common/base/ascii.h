// Character classes and case maps that never depend on a locale. Only an argument's low 8 bits are
// looked at, so a plain char can be passed; bytes from 0x80 belong to no class.
#pragma once

#include "common/base/types.h"

namespace kx {

constexpr bool InRange(u32 value, u32 first, u32 last) { return value >= first && value <= last; }

constexpr bool tts_kx_cstdlib_isupper(int ch) { return InRange(u8(ch), 'A', 'Z'); }
constexpr bool tts_kx_cstdlib_islower(int ch) { return InRange(u8(ch), 'a', 'z'); }
constexpr bool tts_kx_cstdlib_isdigit(int ch) { return InRange(u8(ch), '0', '9'); }
constexpr bool tts_kx_cstdlib_isgraph(int ch) { return InRange(u8(ch), '!', '~'); }
constexpr bool tts_kx_cstdlib_isprint(int ch) { return InRange(u8(ch), ' ', '~'); }
constexpr bool tts_kx_cstdlib_iscntrl(int ch) { return u8(ch) < ' ' || u8(ch) == 0x7f; }
constexpr bool tts_kx_cstdlib_isspace(int ch) {
  return u8(ch) == ' ' || InRange(u8(ch), '\t', '\r');
}
constexpr bool tts_kx_cstdlib_isalpha(int ch) {
  return tts_kx_cstdlib_isupper(ch) || tts_kx_cstdlib_islower(ch);
}
constexpr bool tts_kx_cstdlib_isalnum(int ch) {
  return tts_kx_cstdlib_isalpha(ch) || tts_kx_cstdlib_isdigit(ch);
}
constexpr bool tts_kx_cstdlib_ispunct(int ch) {
  return tts_kx_cstdlib_isgraph(ch) && !tts_kx_cstdlib_isalnum(ch);
}
constexpr bool tts_kx_cstdlib_isxdigit(int ch) {
  return tts_kx_cstdlib_isdigit(ch) || InRange(u8(ch), 'A', 'F') || InRange(u8(ch), 'a', 'f');
}

inline constexpr int kCaseDistance = 'a' - 'A';

template <class Char>
constexpr Char tts_kx_cstdlib_tolower(Char ch) {
  return tts_kx_cstdlib_isupper(int(ch)) ? Char(ch + kCaseDistance) : ch;
}

template <class Char>
constexpr Char tts_kx_cstdlib_toupper(Char ch) {
  return tts_kx_cstdlib_islower(int(ch)) ? Char(ch - kCaseDistance) : ch;
}

// Lower case in Windows-1252, which includes Latin-1.
constexpr u8 tts_kx_mrbl_tolower(int ch) {
  const u8 byte = u8(ch);
  switch (byte) {
    case 0x8a:
      return 0x9a;  // S with caron
    case 0x8c:
      return 0x9c;  // ligature OE
    case 0x9f:
      return 0xff;  // Y with diaeresis
    case 0xd7:
      return byte;  // the multiplication sign, amid the capitals
    default:
      return InRange(byte, 0xc0, 0xde) ? u8(byte + kCaseDistance) : tts_kx_cstdlib_tolower(byte);
  }
}

// Lower case in "depes", the engine's own 8-bit code page.
constexpr u8 tts_kx_depes_tolower(int ch) {
  constexpr u8 kPairs[][2] = {{0x80, 0x87}, {0x8e, 0x84}, {0x8f, 0x86}, {0x90, 0x82},
                              {0x92, 0x91}, {0x99, 0x94}, {0x9a, 0x81}, {0xa5, 0xa4}};
  for (const auto& [capital, small] : kPairs) {
    if (u8(ch) == capital) return small;
  }
  return tts_kx_cstdlib_tolower(u8(ch));
}

}  // namespace kx
