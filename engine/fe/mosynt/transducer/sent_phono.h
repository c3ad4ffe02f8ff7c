// How the sentence-level stage has a sentence's phone string rewritten by sentence phonology.
#pragma once

#include "fe/mosynt/transducer/fst.h"

namespace kx::mosynt {

// `phones` is phonological text and `accents` its accent string. Where the rules turned a word
// boundary into a syllable boundary, the word boundary comes back, followed by the phone "*", and
// a stress mark in front of that phone moves behind it. The text is cut at the capacity of `out`.
ErrorCode tts_kx_mosynt_SentPhono(MosyntEnv& env, const KbSymTab& symtab, const KbFst& fsts,
                                  std::string_view phones, std::string_view accents,
                                  BoundedText& out);

}  // namespace kx::mosynt
