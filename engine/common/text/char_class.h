// Classes of characters, and lower case, for the Basic Multilingual Plane.
#pragma once

#include "common/text/utf8.h"

namespace kx {

// Data files name classes by these numbers. No character belongs to a number without a name.
enum class CharClass : u8 {
  kBlank = 0,
  kBlankOrUnderscore = 1,
  kBlankOrByteOrderMark = 2,
  kBlankOrEnd = 3,
  kBlankByteOrderMarkOrEnd = 4,
  kSpace = 5,
  kDigit = 6,
  kQuote = 7,
  kColon = 8,
  kWordChar = 9,
  kPunctuation = 10,
  kLatinPunctuation = 11,
  kGeneralPunctuation = 12,
  kCjkSymbolPunctuation = 13,
  kCjkCompatibilityForms = 14,
  kSmallFormVariants = 15,
  kHalfWidthFullWidthForms = 16,
  kBasicLatinCapital = 18,
  kLatinOneSupplementCapital = 21,
  kLatinExtendedACapital = 24,
  kGreekCapital = 27,
  kCyrillicCapital = 30,
  kChineseLetter = 32,
};

bool IsInClass(CharClass set, char16_t ch);

// Whether the character that holds `position` is in the class. The text's size is its end.
bool tts_kx_utf8_BelongsToSet(CharClass set, std::string_view text, size_t position);

// The text without the characters of the class at its two ends.
std::string_view TrimClass(std::string_view text, CharClass set);

inline bool tts_kx_utf8_IsChineseLetter(std::string_view text) {
  return tts_kx_utf8_BelongsToSet(CharClass::kChineseLetter, text, 0);
}

// Lower case for Latin, Greek and Cyrillic letters.
char16_t tts_kx_mrbl_towlower(char16_t ch);

// The character that holds `position`, in lower case. Returns whether that changed it.
bool tts_kx_utf8_ToLower(std::string_view text, size_t position, Utf8Char& out);

}  // namespace kx
