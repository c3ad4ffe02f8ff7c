/*
 * Takes one sentence through accent phrasing on behalf of a caller that holds only a state.
 * Starting reads the settings and creates the sentence data; words and punctuation are inserted
 * into that data, phrasing writes its accents and boundaries there, and the getters read them back
 * by position. The data also marks a started sentence: without it, inserting and phrasing fail,
 * while the getters report no prominence and no boundary.
 */
#include "fe/mosynt/accent/accent_facade.h"

#include "fe/support/settings.h"

namespace kx::mosynt {

ErrorCode tts_kx_mosynt_StartAccentPhrasing(MosyntEnv& env, const Dictionaries& dictionaries,
                                            const KbSymTab& symtab, const KbAccPhr* kb,
                                            MosyntAccPhrState* state) {
  if (state == nullptr) return kOk;
  FeSettings settings(dictionaries);
  state->settings.phrasing = settings["mosynt_phrpar"].NumberOr(1);
  state->settings.default_domain =
      symtab.KnownAtomId(settings["mosynt_accphrdefdomain"].TextOr("DEFAULT"));
  // The settings object gathers read errors, so one test after the last lookup covers both.
  KX_TRY(settings.status());
  state->symtab = &symtab;
  // A knowledge base that is not loaded or has type 0 is stored as null, which makes TreatSyntTree
  // use the accent patterns.
  state->kb = kb != nullptr && kb->loaded() && kb->AccPhrType() != 0 ? kb : nullptr;
  // Created last, so that a fresh state whose settings failed does not pass for a started one.
  return Own(state->data.Create(env.heap(), env));
}

ErrorCode tts_kx_mosynt_InsertAccPhrTermWord(MosyntEnv& env, MosyntAccPhrState& state, i32 start,
                                             i32 end, u16 value, std::string_view phones) {
  if (!state.data) return kMissingArgument;
  PhonList list(env.heap());
  // Converted before the insertion, so a phone string that fails leaves the sentence data as it
  // was.
  KX_TRY(tts_kx_mosyntdata_StringToLexPhonList(env, *state.symtab, phones, list));
  return state.data->InsertSentTermWord(start, end, value, std::move(list));
}

bool tts_kx_mosynt_IsPunctChar(const MosyntAccPhrState* state, char ch) {
  return state != nullptr && tts_kx_mosyntknowl_OrthPunctType(ch) != MosyntPunctType::kNone;
}

ErrorCode tts_kx_mosynt_InsertAccPhrPunct(MosyntAccPhrState& state, i32 position, char ch) {
  if (!state.data) return kMissingArgument;
  const MosyntPunctType type = tts_kx_mosyntknowl_OrthPunctType(ch);
  return type != MosyntPunctType::kNone ? state.data->InsertSentTermPunct(position, type) : kOk;
}

ErrorCode tts_kx_mosynt_DoAccentPhrasing(MosyntEnv& env, MosyntAccPhrState& state,
                                         std::string_view tree_text) {
  if (!state.data) return kMissingArgument;
  // The tree is needed only during this call, as the results are kept in the sentence data.
  SyntTree tree(env.heap());
  KX_TRY(tts_kx_mosynt_StringToSyntTree(env, *state.symtab, tree_text, tree));
  return tts_kx_mosyntaccphr_TreatSyntTree(env, state.settings, *state.symtab, state.kb,
                                           *state.data, tree.span());
}

u16 tts_kx_mosynt_GetWordProminence(const MosyntAccPhrState* state, i32 position) {
  if (state == nullptr || !state->data) return kNoProminence;
  const SentTermWord* word = state->data->SentTermWordData(position);
  if (word == nullptr) return kNoProminence;
  // Phrase and primary accents both count as strong, so the caller cannot tell them apart.
  if (word->accent == kPhraseAccent || word->accent == kPrimaryAccent) return kStrongProminence;
  return word->accent == kReducedAccent ? kWeakProminence : kNoProminence;
}

void tts_kx_mosynt_GetPhraseInfo(const MosyntAccPhrState* state, i32 position, u16& strength,
                                 BoundedText& type) {
  strength = 0;
  type.Clear();
  if (state == nullptr || !state->data) return;
  const SentTermBound* bound = state->data->SentTermBoundData(position);
  // A negative strength is reported as no boundary; the cast below would turn -1 into 65535.
  if (bound == nullptr || bound->strength < 0) return;
  strength = u16(bound->strength);
  type.App(tts_kx_mosyntkbaccphr_PhraseTypeToString(
      tts_kx_mosyntkbaccphr_SimplifiedPhraseType(bound->phrase_type)));
}

void tts_kx_mosynt_FinishAccentPhrasing(MosyntAccPhrState* state) {
  // After this the state counts as not started, and results must have been read before.
  if (state != nullptr) state->data.Reset();
}

}  // namespace kx::mosynt
