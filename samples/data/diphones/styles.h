// Finch's prosody. The engine plays units as they are recorded, so the voice holds every half of a
// phoneme in a few styles, each with a length and a pitch, and a tree names the style that is due.
#pragma once

#include "datakit/uselect/usel_voice_writer.h"
#include "samples/data/english/phonemes.h"

namespace kx::samples {

enum class Tone { kLow, kMid, kHigh, kTop };
double HertzOf(Tone tone);

// Which recording leads from a consonant to the next phoneme.
enum class Reading {
  kPlain,
  kOnset,        // that of the two as a cluster, if there is one
  kUnaspirated,  // as kOnset, but a plosive before a vowel is released like its voiced twin
};

struct Style {
  int number;     // from 1; the tree predicts it, and the units carry it, as their "duration"
  double length;  // as a share of the phoneme's usual one
  // Of the two halves. A consonant takes that of a vowel beside it, if there is one.
  Tone left;
  Tone right;
  Reading reading = Reading::kPlain;
};

// Those that the phoneme's tree can name.
std::vector<Style> StylesOf(const Phoneme& phoneme);
datakit::UselTree StyleTree(const Phoneme& phoneme);

// How long a half is in a style of length 1.
double UsualHalfMs(const Phoneme& phoneme, uselect::Half half, const Phoneme& neighbour);

}  // namespace kx::samples
