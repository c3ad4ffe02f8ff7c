// Word analysis: one lower-cased word into readings, each a sequence of lexicon entries that the
// word grammar accepts, the spelling of the word being related to the spelling of the entries by
// the two-level rules of a transducer. Tried in turn: the word as a full form, as a sequence of
// morphemes, and as a sequence of morphemes and sub-morphemes.
#pragma once

#include "fe/mosynt/data/readings.h"
#include "fe/mosynt/transducer/fst.h"
#include "fe/mosynt/words/word_grammar.h"

namespace kx::mosynt {

// What a word is analysed with; a null lexicon has no entries.
struct WordKnowledge {
  const KbSymTab& symtab;
  std::span<const KbLex* const> full_forms;
  std::span<const KbLex* const> morphemes;
  const KbLex* sub_morphemes = nullptr;
  FstSeq two_level;  // the first transducer is used
  const KbWGram& grammar;
};

struct WordAnalyses {
  bool full_forms = false;
  bool morphemes = true;
  bool sub_morphemes = false;
};

// Readings further above the cheapest of their end are dropped.
inline constexpr i32 kMaxCostAboveBest = 20;
// At most so many graphemes of a word are analysed.
inline constexpr size_t kMaxGraphemes = 499;

// Replaces `items` by the readings of the whole word, if there are any, and the closing item. Found
// when a reading was given. Without a transducer, or with a grammar that is not loaded,
// kMissingArgument; cycles of cost in the data give kBadKbData. After a failure `items` is as it
// was.
ErrorCode tts_kx_mosyntwordana_ParseWord(MosyntEnv& env, i32 trace_level,
                                         const WordKnowledge& knowledge, bool trace_readings,
                                         std::string_view word, WordAnalyses analyses, bool& found,
                                         Vector<MosyntOutItem>& items);

}  // namespace kx::mosynt
