// What a boundary model can ask about the boundary behind a word. A value is "%" for a word outside
// the sentence, and "?" where it is not known.
#pragma once

#include "fe/prosody/pandp/sentence/pandp_sentence.h"

namespace kx::prosody::pandp {

inline constexpr size_t kMaxFeatureLength = 127;

// The model's own parameters.
struct FeatureSettings {
  std::string_view frequent_words;  // separated by blanks
  size_t min_strong_distance = 1;   // in words
};

struct FeatureSource {
  const PandPSentence& sentence;
  const FeatureSettings& settings;
};

// `value` is empty before.
using FeatureExtractor = ErrorCode (*)(FeatureSource source, size_t word, mrblstring& value);

// Null for an unknown name.
FeatureExtractor FindBoundaryFeature(std::string_view name);

}  // namespace kx::prosody::pandp
