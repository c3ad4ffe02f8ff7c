// Writes the results into the linguistic database: a record for each phrase, and each word's pause,
// prominence and the annotations POS, PHR and COMP.
#pragma once

#include "fe/prosody/pandp/sentence/pandp_sentence.h"

namespace kx::prosody::pandp {

// A strong boundary has the pause of its domain.
ErrorCode tts_kx_updateLingdb(PandPWork& work, const ParamContainer& params,
                              const Sentence& target);
// A strong boundary has the pause of the punctuation before it.
ErrorCode tts_kx_updateLingdbCrfPhrasing(PandPWork& work, const Sentence& target);

}  // namespace kx::prosody::pandp
