// Looks the words of a sentence up, longest group first.
#pragma once

#include "fe/wordparsers/arabic/sentence.h"

namespace kx::arabic {

// Its entries list pairs of a part of speech and a vowelled form.
inline constexpr std::string_view kPosDictionary = "arwpos";

// Whether the sentence has only one word, punctuation apart.
bool IsIsolatedWord(AraSentence& sentence);

// Each group that is found gets its form or, `with_pos`, its candidates.
ErrorCode LookUpWords(AraSentence& sentence, const Dictionaries& dictionaries, bool with_pos);

}  // namespace kx::arabic
