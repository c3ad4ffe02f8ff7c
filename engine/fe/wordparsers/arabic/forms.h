// Working on a vowelled form: making it agree with the marks that the input had, and correcting it.
#pragma once

#include "fe/wordparsers/arabic/sentence.h"

namespace kx::arabic {

// Merges into `form` the input's vowel marks and letter variants of the stripped text from `start`
// to `end`. `agrees` is false, and the form of no use, when their letters differ.
ErrorCode Reconcile(const AraSentence& sentence, size_t start, size_t end, mrblstring& form,
                    bool& agrees);

// Applies the configured post-correction rules or, without any, the built-in ones for Arabic.
ErrorCode PostCorrect(const Settings& settings, mrblstring& form);

}  // namespace kx::arabic
