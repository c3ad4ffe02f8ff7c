// Integers from and to text, independent of the locale. A reader stops at the first character that
// does not belong to the number, and gives 0 when there is no digit.
#pragma once

#include <array>

#include "common/base/types.h"

namespace kx {

// Decimal, after white space and a sign. These wrap around on overflow.
i64 tts_kx_cstdlib_atol(std::string_view text);
i64 tts_kx_QZ_wtol(std::u16string_view text);
inline i32 tts_kx_cstdlib_atoi(std::string_view text) { return i32(tts_kx_cstdlib_atol(text)); }
inline i32 tts_kx_QZ_wtoi(std::u16string_view text) { return i32(tts_kx_QZ_wtol(text)); }

// The same, but only blanks and tabs may come first; the unsigned reader knows no "-".
i32 tts_kx_QZ_atoi(std::string_view text);
u32 tts_kx_QZ_atou(std::string_view text);

// As C's strtol and strtoul: base 2 to 36, or 0 for "by prefix"; these clamp on overflow. `end`,
// unless null, receives the offset behind the last digit, or 0 when there is none.
i64 tts_kx_cstdlib_strtol(std::string_view text, size_t* end, int base);
u64 tts_kx_cstdlib_strtoul(std::string_view text, size_t* end, int base);
i64 tts_kx_QZ_wcstol(std::u16string_view text, size_t* end, int base);
u64 tts_kx_QZ_wcstoul(std::u16string_view text, size_t* end, int base);

// The digits of a number, held by value. A view of it lasts as long as the object.
class NumberText {
 public:
  NumberText(i64 value, int base);

  size_t size() const { return size_; }
  const char* CStr() const { return digits_.data(); }
  std::string_view view() const { return {digits_.data(), size_}; }
  operator std::string_view() const { return view(); }

 private:
  std::array<char, 66> digits_{};  // sign, 64 binary digits, terminator
  size_t size_;
};

// Base 2 to 36, with small letters.
inline NumberText tts_kx_QZ_itoa(i32 value, int base = 10) { return {value, base}; }
inline NumberText tts_kx_QZ_utoa(u32 value, int base = 10) { return {value, base}; }

}  // namespace kx
