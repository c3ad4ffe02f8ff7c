// Builds the phoneme string of a sentence, such as "#[300]a1%#[200]b1-*c1#[50]": the words between
// two silences "#", divided by "-*" or by a pause, with the lengths of pauses in brackets.
#pragma once

#include "common/base/mrblstring.h"
#include "common/sentence/sentence.h"

namespace kx {

// Replaces `out`, and moves the sentence's markers from the text into it. Unless `keep_inner_words`
// is set, a word boundary "*" inside a transcription becomes "-", in the database too.
ErrorCode BuildPhonemeString(const Sentence& sentence, bool keep_inner_words, mrblstring& out);

// The string for markers without text: only their pauses. Empty when there are none.
ErrorCode BuildPauseString(std::span<const MarkerT> markers, mrblstring& out);

}  // namespace kx
