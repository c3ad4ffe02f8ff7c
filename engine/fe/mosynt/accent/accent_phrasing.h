// Accent phrasing gives every word of a sentence an accent and every word boundary a strength and
// a phrase type, from the sentence's syntax tree. With a knowledge base of rules it matches those
// against the tree; without one, accent patterns and properties of the symbol table decide.
#pragma once

#include "fe/mosynt/accent/accent_rules.h"
#include "fe/mosynt/data/sent_term_data.h"

namespace kx::mosynt {

// Accent levels count from 1, the strongest; a word of this level or above carries no accent.
inline constexpr i32 kUnaccentable = 99;

// The accent that a word of the level gets: the phrase, primary and reduced accents for the three
// strongest, a reduced one for the weaker levels that still carry an accent.
constexpr i32 WordAccentOfLevel(i32 level) {
  if (level <= kReducedAccent) return level;
  return level < kUnaccentable ? kReducedAccent : kNoAccent;
}

struct AccPhrSettings {
  i32 trace_level = kTraceOff;
  i32 phrasing = 1;        // how much the rhythm melts phrases together
  u32 default_domain = 0;  // an atom
};

// Writes accents, strengths and phrase types into `data`. An empty tree changes nothing.
ErrorCode tts_kx_mosyntaccphr_TreatSyntTree(MosyntEnv& env, const AccPhrSettings& settings,
                                            const KbSymTab& symtab, const KbAccPhr* kb,
                                            SentTermData& data, SyntNodes tree);

// The domain of the knowledge base in force for the sentence, after its domain commands; kAccNil
// when there is none.
u32 SelectDomain(MosyntEnv& env, const AccPhrSettings& settings, const KbAccPhr& kb,
                 CommandSpan commands);

// The two methods.
ErrorCode PatternAccentPhrasing(MosyntEnv& env, const AccPhrSettings& settings,
                                const KbSymTab& symtab, SentTermData& data, const SyntNode& root);
ErrorCode RuleAccentPhrasing(MosyntEnv& env, const AccPhrSettings& settings, const KbSymTab& symtab,
                             const KbAccPhr& kb, u32 domain, SentTermData& data,
                             const SyntNode& root);

// The type of the last punctuation at a position.
MosyntPunctType LastPunct(CommandSpan commands);
// The strength of the boundary at the sentence's end.
i16 FinalStrength(CommandSpan commands);

}  // namespace kx::mosynt
