// Fits the markers of words to the text that the word parser writes out.
#pragma once

#include "fe/input/blocks/data_container.h"

namespace kx {

// Moves each marker that belongs to a word to that word's first byte, measures the words, sorts the
// markers, and makes one of the MARKER_WORDs that meet.
void tts_kx_wparser_InsertWordMarkers(DataContainer& data);

}  // namespace kx
