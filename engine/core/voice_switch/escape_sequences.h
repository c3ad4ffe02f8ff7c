// The escape sequences in a piece of UTF-8 text, as far as the voice-switch stage must know them:
// where they end, and which of them belong to the word before.
#pragma once

#include "common/base/types.h"

namespace kx {

inline constexpr char kEscapeChar = '\x1b';
// What may stand between the parts of a sequence.
inline constexpr std::string_view kEscapeBlanks = " \t\r\n";

// The length of the sequence at the front of `text`, which begins with ESC; 0 if it is incomplete.
// An ESC that starts none of the known forms is a sequence by itself.
size_t findLengthOfEscapeSequence(std::string_view text);

// How much of a text that will go on can be passed on. The last character that is no blank stays,
// so that a sentence-final sequence can still be moved to it, and so does an incomplete sequence.
size_t LengthSafeToPass(std::string_view text);

// Moves each sequence with the key "new" or "end" back to the word that it follows: behind the
// sequences that touch that word, but ahead of one that ends the sentence. It stays behind a
// bookmark, pause or wait, whose place would move with it.
void MoveSentenceFinalSequences(std::span<char> text);

}  // namespace kx
