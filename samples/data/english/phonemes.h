// The phonemes of American English, shared by the language and its voices.
//
// A transcription has one byte a phoneme, "-" between syllables, and a stress mark first in its
// syllable: h$-"lo. The accented syllable of a word has the primary mark; its other stressed
// syllables, and those of function words, have the secondary one.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace kx::samples {

inline constexpr char kSilence = '#';
inline constexpr char kSyllableBoundary = '-';
inline constexpr char kPrimaryStress = '"';
inline constexpr char kSecondaryStress = '\'';

enum class Manner { kSilence, kVowel, kPlosive, kAffricate, kFricative, kNasal, kLiquid, kGlide };

struct Phoneme {
  char code;                // in transcriptions and in the voices' alphabets
  std::string_view name;    // in the sources: the dictionary, the recordings and the models
  std::string_view symbol;  // in phonetic input and in markers
  Manner manner;
  bool voiced;

  constexpr bool is_vowel() const { return manner == Manner::kVowel; }
};

inline constexpr Phoneme kPhonemes[] = {
    {kSilence, "pau", "#", Manner::kSilence, false},
    {'A', "aa", "A", Manner::kVowel, true},    // father
    {'@', "ae", "@", Manner::kVowel, true},    // cat
    {'^', "ah", "^", Manner::kVowel, true},    // cut
    {'O', "ao", "O", Manner::kVowel, true},    // law
    {'W', "aw", "a&U", Manner::kVowel, true},  // how
    {'$', "ax", "$", Manner::kVowel, true},    // about
    {'Y', "ay", "a&I", Manner::kVowel, true},  // high
    {'E', "eh", "E", Manner::kVowel, true},    // bed
    {'R', "er", "E0", Manner::kVowel, true},   // bird
    {'e', "ey", "e&I", Manner::kVowel, true},  // day
    {'I', "ih", "I", Manner::kVowel, true},    // bit
    {'i', "iy", "i", Manner::kVowel, true},    // see
    {'o', "ow", "o&U", Manner::kVowel, true},  // go
    {'Q', "oy", "O&I", Manner::kVowel, true},  // boy
    {'U', "uh", "U", Manner::kVowel, true},    // book
    {'u', "uw", "u", Manner::kVowel, true},    // too
    {'p', "p", "p", Manner::kPlosive, false},
    {'b', "b", "b", Manner::kPlosive, true},
    {'t', "t", "t", Manner::kPlosive, false},
    {'d', "d", "d", Manner::kPlosive, true},
    {'k', "k", "k", Manner::kPlosive, false},
    {'g', "g", "g", Manner::kPlosive, true},
    {'C', "ch", "t&S", Manner::kAffricate, false},
    {'J', "jh", "d&Z", Manner::kAffricate, true},
    {'f', "f", "f", Manner::kFricative, false},
    {'v', "v", "v", Manner::kFricative, true},
    {'T', "th", "T", Manner::kFricative, false},
    {'D', "dh", "D", Manner::kFricative, true},
    {'s', "s", "s", Manner::kFricative, false},
    {'z', "z", "z", Manner::kFricative, true},
    {'S', "sh", "S", Manner::kFricative, false},
    {'Z', "zh", "Z", Manner::kFricative, true},
    {'h', "hh", "h", Manner::kFricative, false},
    {'m', "m", "m", Manner::kNasal, true},
    {'n', "n", "n", Manner::kNasal, true},
    {'N', "ng", "nK", Manner::kNasal, true},
    {'l', "l", "l", Manner::kLiquid, true},
    {'r', "r", "r", Manner::kLiquid, true},
    {'w', "w", "w", Manner::kGlide, true},
    {'j', "y", "j", Manner::kGlide, true},
};

// Null for a name that is not a phoneme's.
constexpr const Phoneme* FindPhoneme(std::string_view name) {
  for (const Phoneme& phoneme : kPhonemes) {
    if (phoneme.name == name) return &phoneme;
  }
  return nullptr;
}

inline const Phoneme& PhonemeOf(char code) {
  for (const Phoneme& phoneme : kPhonemes) {
    if (phoneme.code == code) return phoneme;
  }
  throw std::invalid_argument(std::string("no phoneme has the code ") + code);
}

// All codes, silence first.
inline std::string Alphabet() {
  std::string codes;
  for (const Phoneme& phoneme : kPhonemes) codes += phoneme.code;
  return codes;
}

}  // namespace kx::samples
