/*
 * Loads a maximum-entropy model chosen by language, voice and configuration, and labels a text
 * with it. Label normalises the text, turns it into a feature string with the help of the model's
 * own keyword list, and runs the model on that. Load must have succeeded in reading a model before
 * Label is called, which is_loaded tells.
 */
#include "fe/prosody/document_class/class_model.h"

#include "common/base/strings.h"
#include "common/datafiles/riff_model.h"
#include "fe/prosody/document_class/text_features.h"
#include "fe/support/data_names.h"

namespace kx::prosody {

ErrorCode SpropModel::BuildName(mrblstring& name) const {
  const DataNames names(*rsrc_.paramc);
  KX_TRY(names.Require({kLangCodeParameter, kVoiceParameter, kFeCfgParameter}));
  return names.BuildModel(name, "crf/dcls/", "default", !names.has_universal_voice());
}

ErrorCode SpropModel::Load() {
  // Reopening the stage calls Load again, so the old model goes first and does not stand in for
  // one that cannot be found.
  model_.Deinit();
  mrblstring name(rsrc_.heap);
  KX_TRY(BuildName(name));
  KX_LOG(log_, kLogDetail, "broker string = %s", name.CStr());

  mrblriff_reader riff(rsrc_);
  const RiffModelLoad load = LoadRiffModel(riff, RiffSource::kBrokerQuietly, name, CrfModel::kForm,
                                           CrfModel::kVersion, model_);
  switch (load.stopped_at) {
    case RiffModelStep::kOpen:
      KX_LOG(log_, kLogCalls, "no maxent doc class model (DCME)");
      break;
    case RiffModelStep::kRead:
      KX_LOG(log_, kLogError, "error reading maxent doc class model (DCME): %x",
             load.result.value());
      break;
    case RiffModelStep::kClose:
      break;
    case RiffModelStep::kDone:
      KX_LOG(log_, kLogDetail, "loaded %s", name.CStr());
      DumpParameters();
      break;
  }
  // Running out of memory is reported whichever step it stopped, ahead of the rule that a missing
  // or unreadable model is tolerated.
  if (load.result.Is(Reason::kOutOfMemory)) return kOutOfMemory;
  // A model that does not read is no failure; a file that does not close is.
  if (load.stopped_at == RiffModelStep::kClose) return load.result;
  return riff.ObjClose();
}

void SpropModel::DumpParameters() const {
  constexpr size_t kShown = 40;
  const auto dump = [&](int index, const char* part, std::string_view text) {
    KX_LOG(log_, kLogDetail, "_dcme_dump_params: param[%d].%-5s = %.*s%s", index, part,
           KX_SV(text.substr(0, kShown)), text.size() > kShown ? "..." : "");
  };
  int index = 0;
  for (const crf::Parameter& parameter : model_.parameters()) {
    dump(index, "key", parameter.key);
    // The index moves on here, so a key and its value are logged under the same number.
    dump(index++, "value", parameter.value);
  }
  if (index == 0) KX_LOG(log_, kLogNotice, "_dcme_dump_params: no params loaded");
}

// The view points into the model's parameters and ends with them. A model without this key gives
// an empty list.
std::string_view SpropModel::Keywords() const {
  for (const crf::Parameter& parameter : model_.parameters()) {
    if (parameter.key == "uni500") return parameter.value;
  }
  return "";
}

ErrorCode SpropModel::Label(std::string_view text, std::string_view reference,
                            std::string_view& label) {
  if (!is_loaded()) {
    KX_LOG(log_, kLogError, "sprop_dcme_label: called while model not loaded");
    return kSpropModule.Error(Reason::kAlreadyPresent);
  }
  KX_TRY(NormalizeForFeatures(text, normalized_));
  KX_LOG(log_, kLogDetail, "sprop_get_features: normalized input = %s", normalized_.CStr());
  KX_TRY(tts_kx_sprop_get_features({text, normalized_, Keywords()}, features_));
  KX_LOG(log_, kLogDetail, "sprop_dcme_label: features = %s", features_.CStr());

  // The whole text is one observation with one feature string, which is why the first prediction
  // is taken as its class.
  KX_TRY(model_.Process(std::span<const mrblstring>(&features_, 1), predictions_));
  if (predictions_.empty()) {
    KX_LOG(log_, kLogError, "sprop_dcme_label: crf_Process returned no predictions");
    return kSpropModule.Error(Reason::kBadArgument);
  }
  KX_LOG(log_, kLogDetail, "sprop_dcme_label: pred[0] = %s", predictions_.front().CStr());
  // The label is a view into predictions_, so the next run of the model invalidates it.
  label = TrimRight(predictions_.front(), " ");
  if (!reference.empty()) {
    KX_LOG(log_, kLogCalls, "traceFeatureVector dcme : %s %.*s : %.*s", features_.CStr(),
           KX_SV(reference), KX_SV(label));
  }
  return kOk;
}

}  // namespace kx::prosody
