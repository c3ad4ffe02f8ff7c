// The Thai tables that are built into the program: letter names, consonant sounds and classes,
// and the syllable rules. Text is Windows-874.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "common/base/types.h"

namespace kx::thai {

constexpr bool IsConsonant(u8 byte) { return byte >= 0xa1 && byte <= 0xce; }
constexpr bool IsToneMark(u8 byte) { return byte >= 0xe8 && byte <= 0xeb; }
constexpr bool IsLeadingVowel(u8 byte) { return byte >= 0xe0 && byte <= 0xe4; }

enum class ConsonantClass : u8 { kNone, kHigh, kMid, kLow };
ConsonantClass ClassOf(u8 byte);

enum class SoundPosition : u8 { kInitial = 0, kFinal = 1 };
// The sound of a consonant in the output alphabet; "-" for one that cannot close a syllable, and
// empty for any other byte.
std::string_view contable(u8 byte, SoundPosition position);

// A letter's name, its syllables each behind a "*"; empty for a byte that has none.
std::string_view ReadThaiChar(u8 byte);
inline constexpr size_t tts_kx_cchar_dct = 87;

// A syllable pattern, and the transcription template that its match gives.
//
// Pattern letters consume one byte each: X any consonant; A, B, E, H any consonant but ร, ว, อ, ห;
// J any but ว and อ; C, G, K, L, M, N, P, Q, R the sets of thai_tables.cpp; D, F, S, Y, O, U, W,
// Z final consonants; T a tone mark, which may be absent when `tone_mark` is 'N'; a to j the marks
// ั ิ ี ึ ื ุ ู ำ ็ ์. Any other byte stands for itself. In the template a consonant letter of the
// pattern becomes its sound, "+" the tone of an unwritten first syllable, "'" a syllable break
// and "!" a silent syllable.
struct SyllableRule {
  std::array<char, 30> pattern;
  std::array<char, 30> templ;
  char tone_mark;

  std::string_view Pattern() const { return pattern.data(); }
  std::string_view Template() const { return templ.data(); }
};

// Those that begin with a consonant come first, up to tts_kx_csrulesc.
std::span<const SyllableRule> tts_kx_psrules();
u8 tts_kx_csrulesc();
u8 tts_kx_csrulesv();

// Texts whose syllables belong together, with the class of the whole: "P", "Q" or "S".
struct Morpheme {
  std::array<char, 10> text;
  char klass;
};
std::span<const Morpheme> pMorp_Dct();

// Whether the byte matches a pattern letter, or equals a literal pattern byte.
bool MatchesPatternLetter(char letter, u8 byte);
// Whether the whole text has the shape: X any consonant, C and R their sets, T an optional tone
// mark, any other byte itself.
bool patt_check(std::string_view text, std::string_view shape);

}  // namespace kx::thai
