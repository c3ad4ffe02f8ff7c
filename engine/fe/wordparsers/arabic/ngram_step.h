// Vowels, letter by letter, the words that still have no form. Each window of letters around a
// letter is a key of an n-gram dictionary, whose entry is a count and variants; a variant lists the
// marks behind each letter of the window, separated by ";". The marks with the highest sum of
// counts win, unless the input's own marks bind the choice.
#pragma once

#include "fe/wordparsers/arabic/sentence.h"

namespace kx::arabic {

ErrorCode ApplyNgrams(AraSentence& sentence, const Dictionaries& dictionaries);

}  // namespace kx::arabic
