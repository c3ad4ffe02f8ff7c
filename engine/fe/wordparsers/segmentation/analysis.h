// The first step: finds what may be segmented, collects its words with their syllables, and takes
// the word parser's annotations ("word\part of speech\attribute") out of the text.
#pragma once

#include "fe/wordparsers/segmentation/sentence.h"

namespace kx::wordseg {

// Fills the sentence anew from the stage's input, which must outlast its words. A sentence that is
// not `segmentable` is left as it came.
ErrorCode Analyse(std::string_view text, std::span<const MarkerT> markers, SegSentence& sentence,
                  bool& segmentable);

}  // namespace kx::wordseg
