// How the part-of-speech stage has the readings of a sentence's words parsed into a syntax tree:
//
//   MosyntSentAnaState state;
//   KX_TRY(tts_kx_mosynt_StartSentenceAnalysis(env, dictionaries, symtab, sgram, &state));
//   for each word: KX_TRY(tts_kx_mosynt_InsertTerminals(env, &state, {start, end, ...}));
//   KX_TRY(tts_kx_mosynt_ParseSentence(env, &state));
//   tts_kx_mosynt_SyntTreeToString(&state, text);
//   tts_kx_mosynt_FinishSentenceAnalysis(&state);
#pragma once

#include "fe/mosynt/parser/chart_parser.h"
#include "fe/support/dictionaries.h"

namespace kx::mosynt {

// One for each sentence. The knowledge bases must outlive it.
struct MosyntSentAnaState {
  const KbSymTab* symtab = nullptr;
  const KbSGram* grammar = nullptr;
  Owned<ParseDesc> parse;
  SyntTree tree{Heap()};  // empty until the sentence is parsed
};

// The readings of one word, divided by "\"; all have the same cost. The texts must outlive the
// state.
struct SentenceTerminals {
  i32 start = 0;
  i32 end = 0;
  std::string_view readings;  // ConsFeatStrings; none stands for one placeholder reading
  i32 cost = 0;
  u16 word_id = 0;
  std::string_view source;  // the sentence's text
  std::string_view word;    // the word's lexical phones
};

// A null state is accepted where a function takes a pointer.
ErrorCode tts_kx_mosynt_StartSentenceAnalysis(MosyntEnv& env, const Dictionaries& dictionaries,
                                              const KbSymTab& symtab, const KbSGram& grammar,
                                              MosyntSentAnaState* state);
// A reading of an unknown constituent is reported and left out.
ErrorCode tts_kx_mosynt_InsertTerminals(MosyntEnv& env, MosyntSentAnaState& state,
                                        const SentenceTerminals& terminals);
ErrorCode tts_kx_mosynt_ParseSentence(MosyntSentAnaState& state);
// The constituent and features of the first terminal, depth first, that stands for the word.
void tts_kx_mosynt_GetTerminalInfoById(const MosyntSentAnaState* state, u16 word_id, bool& found,
                                       BoundedText& out);
void tts_kx_mosynt_SyntTreeToString(const MosyntSentAnaState* state, BoundedText& out);
void tts_kx_mosynt_FinishSentenceAnalysis(MosyntSentAnaState* state);

}  // namespace kx::mosynt
