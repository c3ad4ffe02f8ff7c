// The first half of feature extraction: one walk over the words, which writes a slot for each
// phoneme and silence, with all that can be known without looking ahead.
#pragma once

#include "be/layers/layers.h"
#include "common/sentence/sentence.h"

namespace kx {

inline constexpr Reason kTooManyPhonemes{0x106};

// What the passes need beyond the layers.
struct SentenceOutline {
  u8 type = 0;  // by the last tag
  size_t syllables = 0;
  // The first slots of stressed syllables.
  std::optional<size_t> first_stressed;
  std::optional<size_t> last_stressed;
};

// Without `keep_marked_pauses` the silences that pause markers ask for have no length.
ErrorCode WalkWords(const Log& log, const Sentence& sentence, bool keep_marked_pauses,
                    UsextractLayers& layers, SentenceOutline& outline);

// Reports that the sentence does not fit.
ErrorCode FailTooManyPhonemes(const Log& log, size_t allocated, size_t required);

}  // namespace kx
