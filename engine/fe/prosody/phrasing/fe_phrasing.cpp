/*
 * Runs the phrasing stage: opening and reopening load the data of the phrasing methods, and
 * Process picks a method for the sentence and surrounds it with the pause passes that it needs.
 * Which data is loaded decides the path, so the load methods leave nothing behind from an earlier
 * language. The stage also sets the parameter by which the prominence stage knows whether to
 * predict, and the rule path sets it anew for each sentence.
 */
#include "fe/prosody/phrasing/fe_phrasing.h"

#include "fe/mosynt/settings/mosynt_settings.h"
#include "fe/prosody/common/pauses.h"
#include "fe/prosody/pandp/pandp.h"
#include "fe/prosody/phrasing/accent_phrasing.h"
#include "fe/prosody/phrasing/nlu_pos_map.h"
#include "fe/prosody/phrasing/region_phrasing.h"
#include "fe/support/settings.h"

namespace kx {
namespace prosody {
namespace {

// Each sentence is phrased by the first method that the language has data for: its rule file, its
// CRF model, the analyser's accent phrasing, or its grammar. A sentence on which the rule file
// fails goes on to the next; "usecompound" passes over accent phrasing.
class Phrasing : public Component {
 public:
  static constexpr ModuleInfo kModule = kPhrasingModule;
  static constexpr u32 kTag = 62343;
  static constexpr PhrasingEvent kOutOfMemoryEvent = PhrasingEvent::kOutOfMemory;

  explicit Phrasing(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}

  ErrorCode ObjOpen();
  ErrorCode ObjReopen();
  ErrorCode ProcessStart(SafeHandle) { return pandp_->SetParams(dictionaries_); }
  ErrorCode Process(SafeHandle lingdb, ProcessResult& result);
  ErrorCode ProcessEnd() { return kOk; }

 private:
  ErrorCode LoadPandP();
  ErrorCode LoadAnalyser();
  ErrorCode LoadCrfAndPosMap();
  // The prominence component reads this parameter when it loads its model and again for each
  // sentence.
  ErrorCode SetProminenceActive(bool active) const {
    return params().ParamSetUInt(kProminenceActiveParameter, active);
  }

  ErrorCode TryPandP(const Sentence& sentence, bool& phrased);
  ErrorCode FinishPandP(const Sentence& sentence);
  ErrorCode PhraseByCrf(const Sentence& sentence);
  ErrorCode PhraseByAccents(const Sentence& sentence);

  SharedObject<iLingDB> lingdb_;
  RuleEngine rules_;
  Dictionaries dictionaries_;
  // The analyser and its symbols are declared before pandp_, whose constructor receives them.
  mosynt::MosyntEnv analyser_{rsrc()};
  mosynt::KbSymTab symbols_;  // loaded when the language uses the analyser
  mosynt::KbAccPhr accent_rules_;
  WordEditor editor_{heap()};
  // Never empty: it is made anew to drop its data.
  std::optional<PandP> pandp_{std::in_place, rsrc(), analyser_, symbols_};
  WeakPhrasing weak_phrasing_{rsrc()};
  // This object keeps references to the rule engine and the dictionaries, so both are declared
  // ahead of it.
  RegionPhrasing region_phrasing_{*this, rules_, dictionaries_};
  NluPosMap nlu_pos_map_{heap(), log()};
};

ErrorCode Phrasing::ObjOpen() {
  KX_TRY(lingdb_.Open(rsrc(), kLingdbObject));
  KX_TRY(rules_.Open(rsrc()));
  KX_TRY(dictionaries_.Open(rsrc()));
  // During corpus alignment neither the rule file nor the analyser is loaded here. With no symbols
  // loaded, the prominence parameter is then switched on below.
  const bool aligning_corpus = params().UIntOr("statpos_do_corpus_alignment", 0) == 1;
  if (!aligning_corpus) {
    KX_TRY(LoadPandP());
    KX_TRY(LoadAnalyser());
  }
  // Accent phrasing sets the prominences itself.
  if (pandp_->has_rules() || !symbols_.loaded()) KX_TRY(SetProminenceActive(true));
  return LoadCrfAndPosMap();
}

ErrorCode Phrasing::ObjReopen() {
  // This must be read before LoadAnalyser, which unloads the symbols first. When the analyser goes
  // away, prediction has to take over the prominences; when it stays and there are no rules, the
  // parameter is left as it is.
  const bool had_analyser = symbols_.loaded();
  KX_TRY(LoadPandP());
  KX_TRY(LoadAnalyser());
  const bool lost_analyser = had_analyser && !symbols_.loaded();
  if (pandp_->has_rules() || lost_analyser) KX_TRY(SetProminenceActive(true));
  return LoadCrfAndPosMap();
}

ErrorCode Phrasing::LoadPandP() {
  // Building a new object drops the old language's rules. After a failed load a second new one
  // drops whatever was half loaded, and the error is still returned.
  const ErrorCode loaded = pandp_.emplace(rsrc(), analyser_, symbols_).Load();
  if (loaded.failed()) pandp_.emplace(rsrc(), analyser_, symbols_);
  return loaded;
}

ErrorCode Phrasing::LoadAnalyser() {
  // Both are emptied before the language is asked, because Process takes loaded symbols as the
  // sign that accent phrasing is available.
  symbols_.UnloadData();
  accent_rules_.UnloadData();
  bool used = false;
  KX_TRY(tts_kx_com_mosynt_UseMosynt(dictionaries_, used));
  if (!used) return kOk;
  FeSettings settings(dictionaries_);
  // A language without this setting gets the cache. The status is checked before the value is
  // used, so that a failed lookup does not pass for the default.
  const bool cache_graphemes = settings["mosynt_enablegraphsymcache"].TextOr("yes") == "yes";
  KX_TRY(settings.status());
  KX_TRY(symbols_.LoadData(rsrc(), cache_graphemes));
  return accent_rules_.LoadData(rsrc());
}

ErrorCode Phrasing::LoadCrfAndPosMap() {
  KX_TRY(weak_phrasing_.Load(dictionaries_));
  return nlu_pos_map_.Load(dictionaries_);
}

ErrorCode Phrasing::Process(SafeHandle lingdb, ProcessResult& result) {
  const Sentence sentence(*lingdb_.table(), lingdb);
  result = RESULTS_FULL;
  FeSettings settings(dictionaries_);
  const bool use_compound = settings["usecompound"].IsYes();
  KX_TRY(settings.status());
  // This stays false when there are no rules, and the sentence then goes straight to the other
  // methods.
  bool phrased = false;
  if (pandp_->has_rules()) KX_TRY(TryPandP(sentence, phrased));
  if (phrased) return FinishPandP(sentence);
  if (weak_phrasing_.enabled()) return PhraseByCrf(sentence);
  if (symbols_.loaded() && !use_compound) return PhraseByAccents(sentence);
  return region_phrasing_.Process(sentence);
}

ErrorCode Phrasing::TryPandP(const Sentence& sentence, bool& phrased) {
  KX_TRY(hlp_MarkSildursExternal(sentence));
  // An error from the rules is not returned: it only leaves phrased false, and running out of
  // memory is also logged as a public event. Errors of the steps around it do end the sentence.
  const ErrorCode result = pandp_->PhraseByRules(sentence);
  phrased = result.ok();
  if (IsContainerOutOfMemory(result)) log().OutPublic(kOutOfMemoryEvent);
  if (!phrased) {
    KX_LOG(log(), kLogDetail, "FEPHRRES: processing failed, fall back to alternative method");
  }
  // Set for each sentence: on when the rules phrased it, off when another method takes over.
  return SetProminenceActive(phrased);
}

ErrorCode Phrasing::FinishPandP(const Sentence& sentence) {
  // The phrases are split at the pause markers first, and the pauses are then written for the
  // phrases that result.
  KX_TRY(SplitPhrasesAtPauseMarkers(sentence));
  KX_TRY(hlp_SetExternalSildurs(sentence, params()));
  KX_TRY(hlp_SetInternalSildurs(sentence, params(), ComputedPauses::kReplace));
  return nlu_pos_map_.hlp_setNLUPOSMappings(sentence);
}

ErrorCode Phrasing::PhraseByCrf(const Sentence& sentence) {
  KX_LOG(log(), kLogDetail, "FEPHRRES: CRF Phrasing Enabled");
  KX_TRY(hlp_MarkSildursExternal(sentence));
  KX_TRY(pandp_->PhraseByCrf(sentence, weak_phrasing_));
  KX_TRY(hlp_SetExternalSildurs(sentence, params()));
  KX_TRY(hlp_SetInternalSildurs(sentence, params(), ComputedPauses::kKeep));
  // The phrase records come last, after both kinds of pause are written; grammar phrasing keeps
  // the same order.
  KX_TRY(hlp_InsertWordPhraseBoundaries(sentence));
  return nlu_pos_map_.hlp_setNLUPOSMappings(sentence);
}

ErrorCode Phrasing::PhraseByAccents(const Sentence& sentence) {
  // The external pauses must be in place before the analyser runs, because it is given a comma
  // behind each word whose external pause is not zero.
  KX_TRY(hlp_MarkSildursExternal(sentence));
  KX_TRY(hlp_SetExternalSildurs(sentence, params()));
  const PauseOfSplitWord pause =
      weak_phrasing_.enabled() ? PauseOfSplitWord::kMoves : PauseOfSplitWord::kCopied;
  const ErrorCode phrased = tts_kx_fe_phrasing_Process_Mosynt(
      {analyser_, dictionaries_, symbols_, accent_rules_}, editor_, pause, sentence);
  if (IsContainerOutOfMemory(phrased)) log().OutPublic(kOutOfMemoryEvent);
  // Unlike a failure of the rule file, a failure here ends the sentence with the error; no other
  // method is tried.
  KX_TRY(phrased);
  return hlp_SetInternalSildurs(sentence, params(), ComputedPauses::kReplace);
}

constexpr ComponentInterface IFePhrasing = MakeStageInterface<Phrasing>();

}  // namespace
}  // namespace prosody

ErrorCode tts_kx_fe_phrasing_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<prosody::Phrasing>(prosody::IFePhrasing, version, table);
}

}  // namespace kx
