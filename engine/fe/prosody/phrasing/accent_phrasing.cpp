/*
 * Hands a sentence's words and punctuation to the analyser, runs its accent phrasing over the
 * syntax tree, and writes the prominences and phrase records it reports. One analyser state serves
 * a whole sentence, so all terminals must be in before the analysis and all queries come after it.
 * Words are found again by their text offsets, which tie the analyser's positions to the database.
 */
#include "fe/prosody/phrasing/accent_phrasing.h"

#include "fe/prosody/common/pauses.h"

namespace kx::prosody {
namespace {

using mosynt::MosyntAccPhrState;

// Frees the analyser's record of the sentence on every path.
struct AccentPhrasingState {
  ~AccentPhrasingState() { mosynt::tts_kx_mosynt_FinishAccentPhrasing(&state); }
  MosyntAccPhrState state;
};

// Words, and the punctuation that the analyser knows, at the positions of the tree.
ErrorCode InsertTerminals(const AccentPhrasingData& data, MosyntAccPhrState& state,
                          const Sentence& sentence) {
  const std::string_view text = sentence.Text();
  std::optional<Word> previous;
  for (const Word word : RealWords(sentence)) {
    // A pause already marked behind the previous word counts as a comma. It stands at the word's
    // end position, so for a word at 0 to 5 the comma goes to position 6.
    if (previous && HasExternalPause(*previous) && previous->Get(LD_W_SILDUR) != 0) {
      KX_TRY(mosynt::tts_kx_mosynt_InsertAccPhrPunct(state, previous->To() + 1, ','));
    }
    const u16 from = word.From();
    const u16 to = word.To();
    KX_TRY(mosynt::tts_kx_mosynt_InsertAccPhrTermWord(data.analyser, state, from, to + 1,
                                                      u16(word.id()), word.Text(LD_W_PHON)));
    // The byte before the word's end shows whether it closes with punctuation. A last word without
    // any gets a full stop: in "Hi there", 8 bytes long, the stop goes to position 9.
    if (to != 0) {
      const char last = CharAt(text, to - 1u);
      const bool punct = mosynt::tts_kx_mosynt_IsPunctChar(&state, last);
      if (punct) KX_TRY(mosynt::tts_kx_mosynt_InsertAccPhrPunct(state, to + 1, last));
      if (!punct && to >= text.size()) {
        KX_TRY(mosynt::tts_kx_mosynt_InsertAccPhrPunct(state, to + 1, '.'));
      }
    }
    previous = word;
  }
  return kOk;
}

ErrorCode SetProminences(const MosyntAccPhrState& state, const Sentence& sentence) {
  for (const Word word : RealWords(sentence)) {
    // The lookup uses the start offset under which InsertTerminals entered the word.
    const u16 prominence = mosynt::tts_kx_mosynt_GetWordProminence(&state, word.From());
    KX_TRY(word.Set(LD_W_PRM, NumberText(prominence, 10).view()));
  }
  return kOk;
}

// A word behind a boundary that the analyser reports starts a phrase of the boundary's type, whose
// priority is the boundary's strength.
ErrorCode InsertPhrases(const MosyntAccPhrState& state, const Sentence& sentence) {
  u16 previous_to = 0;
  Word phrase;
  std::optional<u16> last_to;
  for (Word word = RealWordFrom(sentence.FirstWord()); word; word = RealWordFrom(word.Next())) {
    const u16 from = word.From();
    std::optional<u16> strength;
    mosynt::TextArray<10> type;
    // The search runs from the end of the previous word to the start of this one, both included.
    // The last boundary found gives the type, the lowest strength the priority: strengths 3 and
    // then 2 give 2 with the second one's type. The counter is wider than u16 so that the loop
    // still ends at an offset of 65535.
    for (i32 position = previous_to; position <= from; ++position) {
      u16 found_strength = 0;
      mosynt::TextArray<10> found_type;
      mosynt::tts_kx_mosynt_GetPhraseInfo(&state, position, found_strength, found_type);
      if (found_type.empty()) continue;
      type.Copy(found_type);
      if (!strength || found_strength < *strength) strength = found_strength;
    }
    if (strength) {
      // A phrase ends where the next one starts; the last one is closed after the loop, at the end
      // of the last word.
      if (phrase) KX_TRY(phrase.Set(LD_W_TOPOS, from));
      KX_TRY(hlp_InsertWordPhrase(word, {from, word.To(), *strength, 0, type.view()}, phrase));
    }
    previous_to = word.To();
    last_to = previous_to;
  }
  if (phrase && last_to) KX_TRY(phrase.Set(LD_W_TOPOS, *last_to));
  return kOk;
}

}  // namespace

ErrorCode tts_kx_fe_phrasing_Process_Mosynt(const AccentPhrasingData& data, WordEditor& editor,
                                            PauseOfSplitWord pause, const Sentence& sentence) {
  if (sentence.Text().empty()) return kOk;
  AccentPhrasingState accent;
  MosyntAccPhrState& state = accent.state;
  KX_TRY(mosynt::tts_kx_mosynt_StartAccentPhrasing(data.analyser, data.dictionaries, data.symbols,
                                                   &data.rules, &state));
  KX_TRY(InsertTerminals(data, state, sentence));
  KX_TRY(mosynt::tts_kx_mosynt_DoAccentPhrasing(data.analyser, state, sentence.Text(LD_SE_SYNTAX)));
  // Prominences are written before the editor deletes, splits and joins words, while these are
  // still the words the analyser was given. Phrase records come after it, so they are attached to
  // the words that remain.
  KX_TRY(SetProminences(state, sentence));
  KX_TRY(editor.Start(sentence));
  KX_TRY(editor.DeleteWords());
  KX_TRY(editor.SplitWords(pause));
  KX_TRY(editor.JoinClitics());
  KX_TRY(InsertPhrases(state, sentence));
  return editor.AdjustSentenceAndMarkers();
}

}  // namespace kx::prosody
