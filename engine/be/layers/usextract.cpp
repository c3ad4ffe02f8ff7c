/*
 * Prepares a sentence for extraction and then runs it. ProcessStart repairs the sentence, copies
 * its markers and works out how many slots it needs; the caller allocates that many layers before
 * Process lets the word walk and the sentence passes fill them. The phoneme count held in the
 * layers links the two stages: below two, Process refuses to run.
 */
#include "be/layers/usextract.h"

#include "be/layers/phonetics.h"
#include "be/layers/sentence_passes.h"
#include "be/layers/word_planner.h"
#include "core/audio/inserter/fetch_ahead.h"

namespace kx {
namespace {

enum class TracePoint { kExtraction = 301 };

constexpr u32 kConsistencyChecks =
    kCheckProminenceByStress | kCheckPhrases | kCheckSpuriousStress | kCheckMissingStress;

// The markers that have to reach synthesis even when there is nothing to say.
bool NeedsAudio(const MarkerT& marker) {
  switch (marker.type) {
    case MARKER_INSERT_PAUSE:
    case MARKER_SET_PITCH_100:
    case MARKER_SET_RATE_100:
    case MARKER_SET_RATE_WPM:
    case MARKER_SET_VOLUME_100:
    case MARKER_SET_WAIT_FACTOR:
    case MARKER_INSERT_AUDIO:
    case MARKER_INSERT_BOOKMARK:
      return true;
    default:
      return false;
  }
}

bool HasText(const Sentence& sentence) {
  return !sentence.Text(sentence.Has(LD_SE_TEXT) ? LD_SE_TEXT : LD_SE_INPUTTEXT).empty();
}

ErrorCode FailOutOfMemory(const Log& log) {
  log.OutPublic(UsextractEvent::kOutOfMemory);
  return kUselectModule.Error(Reason::kOutOfMemory);
}

}  // namespace

ErrorCode Usextract::ProcessStart(const Sentence& sentence, const UsextractVoiceConfig& voice,
                                  bool& end_of_input) {
  const ErrorCode result = Prepare(sentence, voice, end_of_input);
  // Clears what a partly finished preparation has left, so the caller need not clean up after a
  // failure.
  if (result.failed()) ProcessEnd();
  return result;
}

ErrorCode Usextract::Prepare(const Sentence& sentence, const UsextractVoiceConfig& voice,
                             bool& end_of_input) {
  end_of_input = false;
  KX_TRY(sentence.CheckConsistency(kConsistencyChecks, kRepairAll));
  // Set before the steps that can still fail, so the caller learns of the end of the stream even
  // if one of them does.
  end_of_input = sentence.IsEndOfStream();
  if (layers_.Begin(voice, sentence.Markers()).failed()) return FailOutOfMemory(log_);
  // Audio that cannot be had is left out before it can make a silence or move a marker.
  if (rsrc_ != nullptr) KX_TRY(FetchInsertedAudio(*rsrc_, layers_.editable_markers()));
  if (PutAudioBehindWordsAtItsPlace(layers_.editable_markers().span(), behind_).failed()) {
    return FailOutOfMemory(log_);
  }
  if (HasText(sentence)) return CountSlots(sentence);
  const std::span<const MarkerT> markers = layers_.markers();
  if (std::any_of(markers.begin(), markers.end(), NeedsAudio)) {
    // With no text but a marker that synthesis must see, the two outer silences alone are enough
    // to carry it.
    layers_.phoneme_count = kOuterSilences;
  }
  return kOk;
}

ErrorCode Usextract::CountSlots(const Sentence& sentence) {
  WordPlanner planner(layers_.markers());
  size_t inner_slots = 0;
  for (Word word : sentence.SpokenWords()) {
    KX_TRY(UnifySyllableMarks(word));
    // A pause takes one slot however long it is. The second argument is true until the first inner
    // slot has been counted.
    if (planner.Plan(word, inner_slots == 0).silence_ms != 0) ++inner_slots;
    inner_slots += usextract_nrOfValidPhonemes(layers_.voice(), word.Text(LD_W_PHON));
    if (word.Is(WORD_BEG_PROMPT) || word.Is(WORD_BEG_REC_PROMPT)) ++layers_.prompt_count;
  }
  layers_.phoneme_count = inner_slots + kOuterSilences;
  // The limit of 32767 includes the outer silences, which leaves 32765 slots for phonemes and
  // pauses.
  if (layers_.phoneme_count <= kMaxPhonemes) return kOk;
  return FailTooManyPhonemes(log_, kMaxPhonemes, layers_.phoneme_count);
}

ErrorCode Usextract::UnifySyllableMarks(Word word) {
  const std::string_view original = word.Text(LD_W_PHON);
  if (!Contains(original, kOtherSyllableMark)) return kOk;
  if (phonetics_.Assign(original).failed()) return FailOutOfMemory(log_);
  // Position 0 is left alone, and so is a mark that follows a syllable mark. Of two other marks in
  // a row, the first is replaced and the second then stays.
  for (size_t i = 1; i < phonetics_.size(); ++i) {
    if (phonetics_[i] == kOtherSyllableMark && phonetics_[i - 1] != kSyllableMark) {
      phonetics_[i] = kSyllableMark;
    }
  }
  // The database is written only if something changed.
  return phonetics_ == original ? kOk : word.Set(LD_W_PHON, phonetics_);
}

ErrorCode Usextract::Process(const Sentence& sentence) {
  if (!HasSpeech()) {
    log_.OutPublic(UsextractEvent::kTooFewPhonemes);
    return kUselectModule.Error(Reason::kWrongState);
  }
  log_.OutTraceTuningData(TracePoint::kExtraction, {"BEG", "", "IN", "", "TAPSREFSPT", ""});
  const bool keep_marked_pauses =
      log_.module().id == tts_kx_modInfoFeatextract.id || Contains(layers_.voice().name, "bet3");
  // The walk fills the outline, and the sentence passes read it.
  SentenceOutline outline;
  KX_TRY(WalkWords(log_, sentence, keep_marked_pauses, layers_, outline));
  KX_TRY(RunSentencePasses(outline, layers_));
  layers_.LogFeatureLayers(log_);
  log_.OutTraceTuningData(TracePoint::kExtraction, {"END", "", "OUT", ""});
  return kOk;
}

}  // namespace kx
