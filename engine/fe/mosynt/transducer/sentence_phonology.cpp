/*
 * Rewrites a sentence's phone list by three rule sets in a fixed order, each working on what the
 * one before produced. Within a set, a transducer reads the complete list and fills a second one,
 * and the two are swapped for the next round. The work is done on a copy of the input, and the
 * result reaches the caller after the last set has succeeded.
 */
#include "fe/mosynt/transducer/sentence_phonology.h"

namespace kx::mosynt {
namespace {

ErrorCode ApplyFSTSeq(MosyntEnv& env, i32 trace_level, const KbSymTab& symtab, TraceTag tag,
                      FstSeq sequence, PhonList& list) {
  TransDesc desc(env, trace_level, symtab);
  PhonList next(env.heap());
  for (size_t i = 0; i < sequence.size(); ++i) {
    KX_TRY(tts_kx_mosynttrans_TransducePhonList(desc, tag, &sequence[i], i32(i), list.span(),
                                                PhoneAlphabet::kAnalyser, false, next));
    // The old list becomes the next output buffer; the transduction clears it before writing. A
    // set without transducers leaves the list as it is.
    list.Swap(next);
  }
  return kOk;
}

}  // namespace

ErrorCode tts_kx_mosyntsentpho_TreatSentPho(MosyntEnv& env, i32 trace_level, const KbSymTab& symtab,
                                            const SentPhoRules& rules, PhonSpan input,
                                            PhonList& out) {
  PhonList list(env.heap());
  KX_TRY(Own(list.Assign(input)));
  KX_TRY(
      ApplyFSTSeq(env, trace_level, symtab, TraceTag::kSentencePhonology, rules.phonology, list));
  KX_TRY(ApplyFSTSeq(env, trace_level, symtab, TraceTag::kPhonoToPhonetic, rules.phono_to_phonetic,
                     list));
  KX_TRY(ApplyFSTSeq(env, trace_level, symtab, TraceTag::kSegmentAdaptation,
                     rules.segment_adaptation, list));
  out.Swap(list);
  return kOk;
}

}  // namespace kx::mosynt
