/*
 * Phrases a sentence in one of two ways, both on the working copy `work_`. The way by rules tags
 * the words, prepares tokens and lists, builds the prosodic levels, adds prominence and writes the
 * result back. The way by CRF hands the words to a model, writes its boundaries back and then
 * edits the words of the sentence itself. Both start with GetSentenceData and end early, with
 * success, if it finds no words. The steps pass their results on through `work_`, so their order
 * matters.
 */
#include "fe/prosody/pandp/pandp.h"

#include "fe/prosody/pandp/rules/rule_file.h"
#include "fe/prosody/pandp/sentence/passes.h"
#include "fe/prosody/pandp/sentence/sentence_trace.h"
#include "fe/prosody/pandp/write_back.h"

namespace kx::prosody {
namespace {

using namespace pandp;

// A sentence with more than two section signs has been prepared by hand.
bool IsCustomised(const PandPSentence& sentence) {
  constexpr std::string_view kSign = "§";
  constexpr size_t kMaxSigns = 2;
  // The signs are summed over the whole sentence, not per word. Moving on by single bytes counts
  // none twice, because the two bytes of the sign in UTF-8 match only at its start.
  size_t signs = 0;
  for (size_t i = 0; i < sentence.size(); ++i) {
    for (std::string_view rest = sentence.Ort(i); !rest.empty(); rest.remove_prefix(1)) {
      signs += rest.starts_with(kSign);
    }
  }
  return signs > kMaxSigns;
}

}  // namespace

ErrorCode PandP::Load() {
  mrblstring name(rsrc_.heap);
  KX_TRY(tts_kx_usePandP(rsrc_, name));
  // Having no rule file is no error: has_rules() stays false and the boundary models are not
  // loaded either.
  if (name.empty()) return kOk;
  KX_TRY(statistical_.Load());
  KX_TRY(tts_kx_readPandPRules(rsrc_, name, work_.rules));
  // Set last, so that a failed load does not look like usable rules.
  has_rules_ = true;
  return kOk;
}

ErrorCode PandP::SetParams(const Dictionaries& dictionaries) {
  // Without rules there are no thresholds to override, so the parameters are left unread.
  return has_rules_ ? tts_kx_setParams(*rsrc_.paramc, dictionaries, work_.rules) : kOk;
}

ErrorCode PandP::PhraseByRules(const Sentence& sentence) {
  KX_TRY(GetSentenceData(sentence));
  if (work_.sentence.empty()) return kOk;
  KX_TRY(TagWords());
  KX_TRY(PrepareTokensAndChunks());
  KX_TRY(GetProsodicStructure());
  KX_TRY(tts_kx_getProminence(work_, level1_));
  return tts_kx_updateLingdb(work_, *rsrc_.paramc, sentence);
}

ErrorCode PandP::PhraseByCrf(const Sentence& sentence, WeakPhrasing& model) {
  KX_TRY(GetSentenceData(sentence));
  if (work_.sentence.empty()) return kOk;
  KX_TRY(FindWeakBoundaries(model));
  KX_TRY(tts_kx_updateLingdbCrfPhrasing(work_, sentence));
  // The editor starts from the sentence and not from `work_`, so the model's boundaries must have
  // been written back before this.
  KX_TRY(editor_.Start(sentence));
  KX_TRY(editor_.SplitWords(PauseOfSplitWord::kMoves));
  return editor_.AdjustSentenceAndMarkers();
}

ErrorCode PandP::GetSentenceData(const Sentence& sentence) {
  bool has_nlu_pos = false;
  KX_TRY(ReadSentence(work_, sentence, has_nlu_pos));
  // Chunks are taken from the syntax tree only if the rules ask for it and the sentence did not
  // bring its own NLU tags.
  if (work_.sentence.empty() || has_nlu_pos || !work_.rules.use_tree) return kOk;
  return TagChunksFromTree(work_, analyser_, symbols_, sentence);
}

ErrorCode PandP::TagWords() {
  PandPSentence& sentence = work_.sentence;
  KX_TRY(tts_kx_printSent(work_, "At Start"));
  KX_TRY(tts_kx_resolvePHR(work_));
  KX_TRY(tts_kx_printSent(work_, "Initialized data"));

  KX_TRY(sentence.CreatePOSString());
  KX_PANDP_TRACE(work_, "Created POS string for retagging : \"%.*s\"",
                 KX_SV(sentence.PosStringFrom(0)));
  KX_PANDP_TRACE(work_, "do retagging");
  KX_TRY(tts_kx_doRetagging(work_));
  KX_TRY(tts_kx_printAsChunks(work_));
  KX_PANDP_TRACE(work_, "do subtagging");
  KX_TRY(tts_kx_doSubtagging(work_));

  // Retagging and subtagging may have changed the tags since the string was first built, so it is
  // built again before the phrase types are set.
  KX_TRY(sentence.CreatePOSString());
  KX_PANDP_TRACE(work_, "set phrase type");
  return tts_kx_setPhraseType(work_);
}

ErrorCode PandP::PrepareTokensAndChunks() {
  // The extension is only for phrasing by rules alone; the steps after it run in both cases.
  if (statistical_.enabled()) {
    KX_PANDP_TRACE(work_, "skip extending PHR containing token tags");
  } else {
    KX_PANDP_TRACE(work_, "extend PHR containing token tags");
    tts_kx_extendPHRContainingTokenTags(work_);
    KX_TRY(tts_kx_printSent(work_, "After token tag extension"));
  }
  tts_kx_annotateTokenTypeOnEachWord(work_.sentence);
  KX_PANDP_TRACE(work_, "assign token tags");
  KX_TRY(tts_kx_assignTokenTags(work_));
  KX_PANDP_TRACE(work_, "assign token POS");
  KX_TRY(tts_kx_assignTokenPOS(work_));

  KX_PANDP_TRACE(work_, "creating working lists (regex domains)");
  KX_TRY(tts_kx_createLists(work_));
  KX_PANDP_TRACE(work_, "get phon weights (nsyll)");
  tts_kx_getPhonWeights(work_.sentence);
  return tts_kx_printSent(work_, "AFTER GET PHON WEIGHTS");
}

// With models there is no level 1, and so no accent: that is left to the prominence stage.
ErrorCode PandP::GetProsodicStructure() {
  KX_TRY(tts_kx_createLevel0ProsodicStructure(work_, level0_));
  // Each level is checked before anything is built on it: level 0 before the models or level 1 use
  // it, level 1 before it gets weights and boundaries.
  KX_TRY(tts_kx_checkStructure(work_, level0_));
  if (statistical_.enabled()) return statistical_.Process(work_, level0_);
  KX_TRY(tts_kx_createLevel1ProsodicStructure(work_, level0_, level1_));
  KX_TRY(tts_kx_checkStructure(work_, level1_));
  KX_TRY(tts_kx_setLevel1StructureWeights(work_, level1_));
  return tts_kx_setLevel1Boundaries(work_, level1_);
}

ErrorCode PandP::FindWeakBoundaries(WeakPhrasing& model) {
  PandPSentence& sentence = work_.sentence;
  // The list is a member that is reused, so the words of the previous sentence must go first.
  weak_words_.Clear();
  for (size_t i = 0; i < sentence.size(); ++i) {
    // Words are added in sentence order because the results are copied back by index. A word
    // without a document class gets an empty one.
    KX_TRY(weak_words_.Add({sentence.Ort(i), sentence.Pos(i), sentence[i].boundary,
                            sentence[i].transcription, sentence[i].document_class.value_or("")}));
  }
  model.Process(weak_words_, IsCustomised(sentence));
  for (size_t i = 0; i < sentence.size(); ++i) {
    // Only spelling, tag and boundary are taken back; transcription and document class are mere
    // input to the model.
    sentence.SetOrt(i, weak_words_[i].orthography);
    sentence.SetPos(i, weak_words_[i].pos);
    sentence[i].boundary = weak_words_[i].boundary;
  }
  return kOk;
}

}  // namespace kx::prosody
