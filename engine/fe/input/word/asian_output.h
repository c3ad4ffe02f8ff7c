// Writes a sentence whose words the Asian parser has found. Its text comes with tags and framed
// words, and goes out like any other: with blanks between words, and markers for the rest.
#pragma once

#include "fe/input/word/word_output.h"

namespace kx {

// Sorts the markers behind the sync marker by position.
void AlignInputMarkers(MarkerBlock& markers);

ErrorCode WriteAsianSentence(const Log& log, Heap heap, DataContainer& data, WordOutput& output);

}  // namespace kx
