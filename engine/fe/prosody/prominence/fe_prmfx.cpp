/*
 * Predicts the prominence of each word with the voice's igtree model and stores it in the word's
 * record. Loading resolves the model's feature names once, so that each word only has to fill in
 * values in that order. Words are handled from left to right, because the prominence stored for
 * one is a feature of the next. An annotated prominence takes the place of the prediction.
 */
#include "fe/prosody/prominence/fe_prmfx.h"

#include "common/datafiles/riff_model.h"
#include "common/runtime/component.h"
#include "common/sentence/nlu_string.h"
#include "fe/core/igtree/igtree.h"
#include "fe/prosody/common/phrasing.h"
#include "fe/prosody/prominence/features.h"
#include "fe/support/data_names.h"

namespace kx {
namespace prosody {
namespace {

// Tells whether the model's file could be opened, not whether its content loaded.
constexpr std::string_view kModelExistsParameter = "prmigexists";

class Prmfx : public Component {
 public:
  static constexpr ModuleInfo kModule{"PRMFX", "5.0", 224};
  static constexpr u32 kTag = 449;
  static constexpr u32 kClassTag = 449;

  explicit Prmfx(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}

  ErrorCode ObjOpen() {
    KX_TRY(lingdb_.Open(rsrc(), kLingdbObject));
    return ObjReopen();
  }
  ErrorCode ObjReopen();

  ErrorCode ProcessStart(SafeHandle) {
    const bool wide = params().UIntOr(kCompoundScopeParameter, 1) != 0;
    compound_scope_ = wide ? CompoundScope::kWide : CompoundScope::kNarrow;
    return kOk;
  }
  ErrorCode Process(SafeHandle lingdb, ProcessResult& result);
  ErrorCode ProcessEnd() { return kOk; }

 private:
  // The phrasing stage can change this between sentences, so it is read anew each time, and a
  // loaded model may be passed over.
  bool IsActive() const { return params().UIntOr(kProminenceActiveParameter, 0) == 1; }
  ErrorCode LoadModel(RiffModelLoad& load);
  ErrorCode FindFeatures();
  std::string_view AccentablePos() const;
  ErrorCode Predict(size_t index, const PrmfxWord& word);
  void TraceFeatureVector(size_t index, Word word, std::string_view reference,
                          std::string_view predicted) const;

  SharedObject<iLingDB> lingdb_;
  IgTreeModel model_{heap()};
  // A feature name that is not known leaves an empty entry, which keeps the positions in step with
  // the model.
  Vector<std::optional<PrmFeature>> model_features_{heap()};
  Vector<std::string_view> values_{heap()};  // one for each of those
  CompoundScope compound_scope_ = CompoundScope::kWide;
  PrmfxResults results_{heap()};
};

// A voice need not have a model: one whose file does not open is none.
ErrorCode Prmfx::ObjReopen() {
  model_.Deinit();
  // Starting at the open step makes an inactive stage look like one without a model file.
  RiffModelLoad load{.stopped_at = RiffModelStep::kOpen};
  if (IsActive()) KX_TRY(LoadModel(load));
  // Running out of memory says nothing about whether the file exists, so it is returned instead of
  // being taken for a missing model.
  if (load.stopped_at == RiffModelStep::kOpen && load.result.Is(Reason::kOutOfMemory))
    return load.result;
  const bool found = load.stopped_at != RiffModelStep::kOpen;
  ErrorCode result = params().ParamSetUInt(kModelExistsParameter, found ? 1 : 0);
  // Once the file has opened, a failed load is a real error. The parameter is set to 1 even then.
  if (result.ok() && found) result = load.result.failed() ? load.result : FindFeatures();
  // Any failure unloads the model, so that Process cannot run one whose features were not
  // resolved.
  if (result.failed()) model_.Deinit();
  return result;
}

ErrorCode Prmfx::LoadModel(RiffModelLoad& load) {
  const DataNames names(params());
  mrblstring name(heap());
  KX_TRY(names.Require({kLangCodeParameter, kVoiceParameter, kFeCfgParameter}));
  KX_TRY(names.Build(name, {"igtree"}, {.archive = DataArchive::kVoice, .always_packaged = true}));
  mrblriff_reader riff(rsrc());
  // The outcome of the load goes back through the parameter; the return value covers only the
  // building of the name.
  load = LoadRiffModel(riff, RiffSource::kBrokerQuietly, name, IgTreeModel::kForm, RiffVersion(5),
                       model_);
  return kOk;
}

// The model's features in its order, but for the class, which is the last.
ErrorCode Prmfx::FindFeatures() {
  model_features_.Clear();
  for (const mrblstring& name : model_.feature_names()) {
    KX_TRY(model_features_.Add(FindPrmFeature(name)));
  }
  // For a model with 20 names, 19 values are filled in for each word.
  model_features_.StackPop();
  return values_.Resize(model_features_.size());
}

std::string_view Prmfx::AccentablePos() const {
  std::string_view list = model_.accentable_pos();
  for (const IgTreeModel::Parameter& parameter : model_.parameters()) {
    // A parameter in the model overrides its built-in list, and the last of that name wins.
    if (parameter.name == "accentable_pos") list = parameter.value;
  }
  return list;
}

ErrorCode Prmfx::Process(SafeHandle lingdb, ProcessResult& result) {
  result = RESULTS_FULL;
  if (UsesBasicProsody(params())) {
    KX_LOG(log(), kLogDetail, "<%s> disables voice-dependent igtree", kBasicProsodyParameter);
    return kOk;
  }
  const Sentence sentence(*lingdb_.table(), lingdb);
  if (sentence.Text().empty()) return kOk;
  // The check comes before the test for activity, so it also runs for sentences that get no
  // prediction.
  KX_TRY(sentence.CheckConsistency(kCheckProminence | kCheckAnnotation, kRepairSafe));
  if (!IsActive() || !model_.is_loaded()) return kOk;

  KX_TRY(results_.CommonProcess(sentence, AccentablePos(), compound_scope_));
  std::string_view previous;
  size_t index = 0;
  for (PrmfxWord& word : results_.words()) {
    word.Set(PrmFeature::kPrmPreviousWord, previous);
    KX_TRY(Predict(index++, word));
    // Read back after the prediction, so the next word sees what was really stored, be it
    // predicted, annotated or left alone. The first word sees an empty value.
    previous = word.record().Text(LD_W_PRM);
  }
  return kOk;
}

// Only the first character of the stored prominence is replaced.
ErrorCode Prmfx::Predict(size_t index, const PrmfxWord& word) {
  for (size_t i = 0; i < values_.size(); ++i) {
    // A feature that is not known here is passed as the null value instead of being left out,
    // which would shift the ones behind it.
    values_[i] = model_features_[i] ? word.Get(*model_features_[i]) : kNullFeature;
  }
  std::string_view predicted;
  KX_TRY(model_.Process(values_, predicted));
  const Word record = word.record();
  const std::string_view reference = NluValue(record.Text(LD_W_NLU), "PRM");
  if (log().IsOn(kLogDetail)) TraceFeatureVector(index, record, reference, predicted);

  const std::string_view chosen = reference.empty() ? predicted : reference;
  // A word without a stored prominence has no character to replace and stays as it is. A stored
  // "10" with a prediction of "2" becomes "20".
  if (chosen.empty() || record.Text(LD_W_PRM).empty()) return kOk;
  // Of an annotated "12" only the "1" is used.
  if (reference.size() > 1) {
    KX_LOG(log(), kLogWarning, "PRMFX: reference PRM %.*s truncated", KX_SV(reference));
  }
  record.Array(LD_W_PRM).front() = chosen.front();
  return kOk;
}

void Prmfx::TraceFeatureVector(size_t index, Word word, std::string_view reference,
                               std::string_view predicted) const {
  size_t length = 0;
  // Each value takes a space and its own length. With all of it reserved up front, the appends
  // below need no more memory and their results can be ignored.
  for (const std::string_view value : values_) length += 1 + value.size();
  mrblstring values(heap());
  if (values.Reserve(length).failed()) {
    log().OutText(kLogDetail, "in traceFeatureVector(): allocating %d bytes failed",
                  int(length + 1));
    // A failed trace is only logged, and the prediction goes on.
    return;
  }
  for (const std::string_view value : values_) values.AppendAll({" ", value}).Ignore();
  if (reference.empty()) reference = "?";
  log().OutText(kLogDetail, "traceFeatureVector igtree [%02d] %-16.*s | %-54s | %.*s %.*s",
                int(index), KX_SV(word.Orthography()), values.CStr(), KX_SV(reference),
                KX_SV(predicted));
}

constexpr ComponentInterface IPrmFx = MakeStageInterface<Prmfx>();

}  // namespace
}  // namespace prosody

ErrorCode tts_kx_fe_prmfx_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<prosody::Prmfx>(prosody::IPrmFx, version, table);
}

}  // namespace kx
