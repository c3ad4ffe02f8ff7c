// The language's letter-to-sound model, which reads the words that the dictionary lacks: a tree
// that gives each letter, from the letters around it, what it adds to the transcription: its
// phonemes, with the syllable boundary and stress mark before them, or nothing.
#pragma once

#include <ostream>

#include "datakit/byte_writer.h"
#include "samples/data/english/lexicon.h"

namespace kx::samples {

// Trained on the lexicon's words but one in every few, on which it is measured against the rules
// of the pronouncing dictionary's package; what it finds goes to `report`.
datakit::Bytes WriteLetterToSound(const Lexicon& lexicon, std::ostream& report);

}  // namespace kx::samples
