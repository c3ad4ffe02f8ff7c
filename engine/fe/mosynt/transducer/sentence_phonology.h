// Sentence phonology: the phone list of a whole sentence rewritten by three sets of rules in turn,
// each set's transducers applied one after another to complete lists.
#pragma once

#include "fe/mosynt/transducer/transduction.h"

namespace kx::mosynt {

struct SentPhoRules {
  FstSeq phonology;           // sequence 2
  FstSeq phono_to_phonetic;   // sequence 3
  FstSeq segment_adaptation;  // sequence 4
};

// Replaces `out`. Its elements keep the source index and second id of the input elements that they
// came from.
ErrorCode tts_kx_mosyntsentpho_TreatSentPho(MosyntEnv& env, i32 trace_level, const KbSymTab& symtab,
                                            const SentPhoRules& rules, PhonSpan input,
                                            PhonList& out);

}  // namespace kx::mosynt
