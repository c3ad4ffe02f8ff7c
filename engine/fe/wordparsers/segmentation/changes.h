// The last steps: carry what the grammar changed into the text, then give the changed stretches new
// word and hex markers.
#pragma once

#include "fe/wordparsers/segmentation/layers.h"

namespace kx::wordseg {

// A result that cannot be applied is reported, and leaves text and markers as they were.
ErrorCode ApplyChanges(LayerPair before, LayerPair after, SegSentence& sentence);

// Deals the hex groups of the old words in each changed stretch out to the new ones.
ErrorCode RebuildMarkers(SegSentence& sentence);

}  // namespace kx::wordseg
