// The second half of feature extraction: the passes that need the whole sentence.
#pragma once

#include "be/layers/word_walk.h"

namespace kx {

// Fails only for a context rule with an unknown action.
ErrorCode RunSentencePasses(const SentenceOutline& outline, UsextractLayers& layers);

}  // namespace kx
