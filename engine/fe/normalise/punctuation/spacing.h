// The passes over the rewritten text of a sentence that settle where its words end.
#pragma once

#include "common/sentence/sentence.h"
#include "fe/support/dictionaries.h"

namespace kx::punctuation {

// Moves both ends of every region on to the start of a word, and pulls a punctuation mark that
// follows a region up to its last word. In a nested pipeline a region takes only one blank.
ErrorCode SettleRegionEnds(const Sentence& sentence, const Dictionaries& dictionaries, bool nested,
                           mrblstring& text);

// Leaves one separator between words and none around them. `kept_before` is room to work in.
ErrorCode NormaliseSpacing(const Sentence& sentence, mrblstring& text, Vector<u32>& kept_before);

// A marker on the last character of a longer word belongs behind the word.
void MoveMarkersOffWordEnds(std::span<MarkerT> markers, std::string_view text);

}  // namespace kx::punctuation
