// How the phrasing stage has accents and phrase boundaries placed on a sentence:
//
//   MosyntAccPhrState state;
//   KX_TRY(tts_kx_mosynt_StartAccentPhrasing(env, dictionaries, symtab, &accphr, &state));
//   for each word: tts_kx_mosynt_InsertAccPhrTermWord(...), and
//   tts_kx_mosynt_InsertAccPhrPunct(...) KX_TRY(tts_kx_mosynt_DoAccentPhrasing(env, &state,
//   tree_text)); for each word: tts_kx_mosynt_GetWordProminence(...),
//   tts_kx_mosynt_GetPhraseInfo(...) tts_kx_mosynt_FinishAccentPhrasing(&state);
#pragma once

#include "fe/mosynt/accent/accent_phrasing.h"
#include "fe/support/dictionaries.h"

namespace kx::mosynt {

// One for each sentence. The knowledge bases must outlive it.
struct MosyntAccPhrState {
  const KbSymTab* symtab = nullptr;
  const KbAccPhr* kb = nullptr;  // none unless its rules are to be used
  AccPhrSettings settings;
  Owned<SentTermData> data;
};

// A null state is accepted where a function takes a pointer.
ErrorCode tts_kx_mosynt_StartAccentPhrasing(MosyntEnv& env, const Dictionaries& dictionaries,
                                            const KbSymTab& symtab, const KbAccPhr* kb,
                                            MosyntAccPhrState* state);
// `phones` is the word's lexical phone string.
ErrorCode tts_kx_mosynt_InsertAccPhrTermWord(MosyntEnv& env, MosyntAccPhrState& state, i32 start,
                                             i32 end, u16 value, std::string_view phones);
bool tts_kx_mosynt_IsPunctChar(const MosyntAccPhrState* state, char ch);
// Other characters are passed over.
ErrorCode tts_kx_mosynt_InsertAccPhrPunct(MosyntAccPhrState& state, i32 position, char ch);
ErrorCode tts_kx_mosynt_DoAccentPhrasing(MosyntEnv& env, MosyntAccPhrState& state,
                                         std::string_view tree_text);
// The prominence of a word, as the stages write it.
enum WordProminence : u16 { kNoProminence = 0, kWeakProminence = 1, kStrongProminence = 2 };
// A WordProminence.
u16 tts_kx_mosynt_GetWordProminence(const MosyntAccPhrState* state, i32 position);
// The boundary before the word at `position`: strength 0 and no type where there is none.
void tts_kx_mosynt_GetPhraseInfo(const MosyntAccPhrState* state, i32 position, u16& strength,
                                 BoundedText& type);
void tts_kx_mosynt_FinishAccentPhrasing(MosyntAccPhrState* state);

}  // namespace kx::mosynt
