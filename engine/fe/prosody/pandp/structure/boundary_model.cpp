/*
 * Loads a decision tree from the voice's or the language's data and uses it to name the class of
 * the boundary behind a word. Load reads the tree, takes over its parameters and binds its feature
 * names to extractor functions, in that order. Classify then fills one buffer per feature, hands
 * views of them to the tree and lets an annotation on the word replace the answer. Extractors,
 * buffers and values share one index, the feature's position in the tree. Classify writes to these
 * members, so calls on one object must not overlap.
 */
#include "fe/prosody/pandp/structure/boundary_model.h"

#include "common/datafiles/riff_model.h"
#include "fe/support/data_names.h"

namespace kx::prosody::pandp {
namespace {

enum class Event { kUnknownFeature = 37001 };

}  // namespace

// With neither model available this still returns kOk, so callers must ask is_loaded() before
// Classify. A tree that loads but names an unknown feature does fail.
ErrorCode BoundaryModel::Load(bool allow_voice_model) {
  if (UsesBasicProsody(*rsrc_.paramc)) {
    KX_LOG(log_, kLogDetail, "<%s> disables voice-dependent %s", kBasicProsodyParameter, name_);
  } else if (allow_voice_model) {
    KX_TRY(TryLoading(Owner::kVoice));
  }
  // Reached when the voice's model was not allowed, not found or not readable; a loaded one is
  // kept.
  if (!is_loaded()) KX_TRY(TryLoading(Owner::kLanguage));
  if (!is_loaded()) return kOk;
  ReadParameters();
  return FindExtractors();
}

// The last argument asks for a voice's own name. With a universal voice it is false for both
// owners, so both get the same name. A missing parameter is a failure that ends Load, unlike a
// missing model.
ErrorCode BoundaryModel::BuildName(Owner owner, mrblstring& name) const {
  const DataNames names(*rsrc_.paramc);
  const ErrorCode complete = names.Require({kLangCodeParameter, kVoiceParameter, kFeCfgParameter});
  if (complete.failed()) {
    KX_LOG(log_, kLogDetail, "Could not assemble broker string for IGtree phrasing model %s",
           name_);
    return kPhrasingModule.Relabel(complete);
  }
  return names.BuildModel(name, "igtree/bnd/", name_,
                          owner == Owner::kVoice && !names.has_universal_voice());
}

ErrorCode BoundaryModel::TryLoading(Owner owner) {
  mrblstring name(rsrc_.heap);
  KX_TRY(BuildName(owner, name));
  KX_LOG(log_, kLogDetail, "looking for IGtree phrasing model %s at %s", name_, name.CStr());
  mrblriff_reader riff(rsrc_);
  const RiffModelLoad load = LoadRiffModel(riff, RiffSource::kBrokerQuietly, name,
                                           IgTreeModel::kForm, IgTreeModel::kVersion, tree_);
  // The step reached only chooses the log line; whether this counts as an error is decided from
  // load.result below.
  switch (load.stopped_at) {
    case RiffModelStep::kOpen:
      KX_LOG(log_, kLogDetail, "failed to read IGtree phrasing model data - going on without");
      break;
    case RiffModelStep::kRead:
      KX_LOG(log_, kLogDetail, "error initializing IGtree phrasing model %s - going on without",
             name_);
      break;
    case RiffModelStep::kClose:
      KX_LOG(log_, kLogDetail,
             "cannot complete reading IGtree phrasing model %s - going on without", name_);
      break;
    case RiffModelStep::kDone:
      KX_LOG(log_, kLogDetail, "IGtree phrasing model %s successfully read", name_);
      break;
  }
  // Running out of memory is the one loading failure passed on. After any other, Load sees that no
  // tree is loaded and goes on to the language's model or does without.
  if (!load.result.Is(Reason::kOutOfMemory)) return kOk;
  KX_LOG(log_, kLogDetail, "no memory for IGtree phrasing model %s", name_);
  return kOutOfMemory;
}

ErrorCode BoundaryModel::FindExtractors() {
  // The last feature is the class to be predicted and gets no extractor, so 15 features give 14.
  // Adding 1 to i, rather than taking 1 from the count, avoids a wrap when the count is 0.
  for (size_t i = 0; i + 1 < tree_.feature_count(); ++i) {
    const mrblstring& feature = tree_.feature_names()[i];
    const FeatureExtractor extractor = FindBoundaryFeature(feature);
    if (extractor == nullptr) {
      KX_LOG(log_, kLogError, "no implementation for feature[%zu] => %s", i, feature.CStr());
      return log_.Fail(Event::kUnknownFeature, Reason::kIncompatibleData,
                       {"unimplemented feature", feature});
    }
    KX_LOG(log_, kLogDetail, "traceFeatureMap %s [%zu] => %s", name_, i, feature.CStr());
    KX_TRY(extractors_.Add(extractor));
  }
  KX_TRY(buffers_.Resize(extractors_.size(), rsrc_.heap));
  return values_.Resize(extractors_.size());
}

void BoundaryModel::ReadParameters() {
  for (const auto& [name, value] : tree_.parameters()) {
    // Keeps a view and not a copy, so the parameter's text must live as long as the settings are
    // used.
    if (name == "orth_top200") settings_.frequent_words = value;
    if (name != "bnd1_dist_min") continue;
    // A value below 1, such as 0, is only logged, and min_strong_distance keeps the value it has,
    // 1 by default.
    if (const i32 distance = tts_kx_cstdlib_atoi(value); distance >= 1) {
      settings_.min_strong_distance = size_t(distance);
    } else {
      KX_LOG(log_, kLogDetail, "readIgtreeParams: ignore invalid bnd1_dist_min value %s",
             value.CStr());
    }
  }
}

ErrorCode BoundaryModel::Classify(const PandPSentence& sentence, size_t word,
                                  std::string_view& class_name) {
  for (size_t i = 0; i < extractors_.size(); ++i) {
    // Extractors expect an empty value and some only append, while the buffers are reused from
    // word to word.
    buffers_[i].Clear();
    KX_TRY(extractors_[i]({sentence, settings_}, word, buffers_[i]));
    // Cuts the value to 127 characters without copying, so each view is good only until the next
    // Classify changes its buffer.
    values_[i] = Slice(buffers_[i], 0, kMaxFeatureLength);
  }
  KX_TRY(tree_.Process(values_, class_name));
  // Traced before the annotation takes effect, so the line shows the forced class and the tree's
  // own answer side by side.
  if (log_.IsOn(kLogDetail)) KX_TRY(TraceFeatureVector(sentence, word, class_name));
  const BoundaryType annotated = sentence[word].nlu_boundary;
  if (annotated != BoundaryType::kUnset) class_name = ForcedClass(annotated);
  return kOk;
}

std::string_view BoundaryModel::ForcedClass(BoundaryType annotated) const {
  // Serves the trace alone, as Classify does not ask for a forced class when the word has no
  // annotation.
  if (annotated == BoundaryType::kUnset) return "?";
  if (annotated == BoundaryType::kStrong) return forced_.strong;
  // Any annotation other than strong or weak ends up as the class for no boundary.
  return annotated == BoundaryType::kWeak ? forced_.weak : forced_.none;
}

ErrorCode BoundaryModel::TraceFeatureVector(const PandPSentence& sentence, size_t word,
                                            std::string_view predicted) const {
  mrblstring joined(rsrc_.heap);
  for (const std::string_view value : values_) {
    KX_TRY(joined.AppendAll({joined.empty() ? "" : " ", value}));
  }
  log_.OutText(kLogDetail, "traceFeatureVector %s [%02zu] %-16.*s | %-44s | %.*s %.*s", name_, word,
               KX_SV(sentence.Ort(word)), joined.CStr(),
               KX_SV(ForcedClass(sentence[word].nlu_boundary)), KX_SV(predicted));
  return kOk;
}

}  // namespace kx::prosody::pandp
