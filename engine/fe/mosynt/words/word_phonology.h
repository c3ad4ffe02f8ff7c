// Word phonology: the pronunciation of a reading, from the phonetic forms of its morphemes and the
// phones that the symbol table adds around constituents, rewritten by the morphophonemic rules; and
// the mapping of analyser phone strings to Q&Z+. Both sets of rules are the transducers of one
// sequence, the Q&Z+ mapping being its last.
#pragma once

#include "fe/mosynt/data/sent_term_data.h"
#include "fe/mosynt/transducer/transduction.h"

namespace kx::mosynt {

enum class AddPhonSide { kAfter = 0, kBefore = 1 };

// Appends the phones that the symbol table adds on one side of the constituent.
ErrorCode tts_kx_mosyntdata_GetAddPhon(const KbSymTab& symtab, const ConsFeat& symbol,
                                       AddPhonSide side, PhonList& list);

// The lexical phones of morphemes, the first first, of a word with the compressed constituent.
void tts_kx_mosyntdata_LexEleListToPhonString(MosyntEnv& env, const KbSymTab& symtab,
                                              SymbolId word_cons, std::span<const LexEle> elements,
                                              BoundedText& out);
ErrorCode tts_kx_mosyntdata_LexEleListToPhonList(MosyntEnv& env, const KbSymTab& symtab,
                                                 SymbolId word_cons,
                                                 std::span<const LexEle> elements, PhonList& list);

// Replaces `out`; empty without a reading.
void tts_kx_mosyntwordpho_ReadingToPhonString(MosyntEnv& env, i32 trace_level,
                                              const KbSymTab& symtab, const MosyntReading* reading,
                                              BoundedText& out);

// The morphophonemic rules over the phone string in `phones`, in place; nothing without a reading.
ErrorCode tts_kx_mosyntwordpho_TreatSingleReadingString(MosyntEnv& env, i32 trace_level,
                                                        const KbSymTab& symtab, FstSeq sequence,
                                                        const MosyntReading* reading,
                                                        BoundedText& phones);
// The same over the reading's lexical phones, as a list. Replaces `list`.
ErrorCode tts_kx_mosyntwordpho_TreatSingleReading(MosyntEnv& env, i32 trace_level,
                                                  const KbSymTab& symtab, FstSeq sequence,
                                                  const MosyntReading& reading, PhonList& list);

void tts_kx_mosyntwordpho_TraceReading(MosyntEnv& env, i32 trace_level, const KbSymTab& symtab,
                                       const MosyntReading& reading, std::string_view phones);

// In place. A sequence of fewer than two transducers has no mapping, and leaves the text.
ErrorCode tts_kx_mosyntwordpho_QZPlusMapping(MosyntEnv& env, i32 trace_level,
                                             const KbSymTab& symtab, FstSeq sequence,
                                             BoundedText& phones);

// A new tree of the nodes that have phones; the words of `data` get the phones of their readings
// after the rules, with the phones of the inner constituents around them.
ErrorCode tts_kx_mosyntwordpho_TreatTree(MosyntEnv& env, i32 trace_level, const KbSymTab& symtab,
                                         FstSeq sequence, SentTermData& data, SyntNodes tree,
                                         SyntTree& new_tree);

}  // namespace kx::mosynt
