// The numbers of an active-prompt database that its reader and the data kit's writer share; the
// layout is in docs/formats/active-prompts.md.
#pragma once

#include <cstdint>
#include <string_view>

namespace kx::prompts {

// The value of the attribute "Format" that the reader takes.
inline constexpr std::string_view kSupportedFormat = "7.1.0";

// A prompt's boundary conditions, by their number in its entry.
enum class Condition : std::uint8_t {
  kAny = 0,               // "[*]"
  kSentence = 1,          // "[S]"
  kPhrase = 2,            // "[P]"
  kSentenceOrPhrase = 3,  // "[S|P]"
  kInside = 4,            // "[...]"
  kPunctuation = 5,       // "[p]": the prompt's own punctuation character
  kPhraseOrInside = 6,    // "[P|...]"
  kPhonemeGroup = 7,      // "[PG]": the prompt's punctuation byte names a phoneme group
};
inline constexpr Condition kLastCondition = Condition::kPhonemeGroup;

// An entry's distance of a text behind the prompt's name, for a text that the prompt lacks.
inline constexpr std::uint16_t kNoText = 0xFFFF;
// A word's boundary value, for a word that gives none.
inline constexpr std::uint16_t kNoBoundary = 0xFFFF;
// The alignment offset of a prompt that has no alignment.
inline constexpr std::uint32_t kNoAlignment = 0xFFFFFFFF;

}  // namespace kx::prompts
