#include "be/parametric/select/feature_extract.h"

#include "be/parametric/models/select_module.h"

namespace kx {
namespace {

constexpr std::string_view kNumberedFeaturePrefix = "INNO_";
constexpr std::string_view kLayerValueName = "FEATIDX";
constexpr u64 kWaitMsPerFactor = 200;
// The trees know the first sentence type by this value.
constexpr u8 kFirstSentenceTypeCode = 255;

// The layer by which the trees ask for a generic feature, if they can.
std::optional<Layer> LayerOf(const GenericFeature& feature) {
  const std::string_view name = feature.name;
  if (!name.starts_with(kNumberedFeaturePrefix)) {
    const std::optional<u8> code = feature.CodeOf(kLayerValueName);
    return code ? std::optional(Layer(*code)) : std::nullopt;
  }
  const u32 number = u32(tts_kx_QZ_atoi(name.substr(kNumberedFeaturePrefix.size())));
  const u64 kind = u64(Layer::kFirstVoiceDefined) + number;
  return kind <= u64(Layer::kLastVoiceDefined) ? std::optional(Layer(kind)) : std::nullopt;
}

ErrorCode ConsumePrompt(PromptStreams& prompts) {
  const std::string_view text = prompts.phonetics.Peek();
  if (text.empty()) return kOk;
  KX_TRY(prompts.phonetics.Consume(std::min(UpToNul(text).size() + 1, text.size())));
  return prompts.segment_ids.ConsumeAll();
}

}  // namespace

ErrorCode FeatureExtract::Process(const VParam& param, const Sentence& sentence,
                                  PromptStreams& prompts, u32& wait_factor) {
  ErrorCode result = Extract(param, sentence, wait_factor);
  result.KeepFirstFailure(ConsumePrompt(prompts));
  result.KeepFirstFailure(sentence.Clear());
  return result;
}

ErrorCode FeatureExtract::Extract(const VParam& param, const Sentence& sentence, u32& wait_factor) {
  KX_TRY(extractor_.allocateLayers(layers().phoneme_count));
  KX_TRY(extractor_.Process(sentence));
  RouteGenericFeatures();
  layers().LogPhonemeLayers(log_, true);
  KX_TRY(ApplyWaitFactorMarkers(wait_factor));
  KX_TRY(MergeMarkers());
  AdjustLayers(param, wait_factor);
  return kOk;
}

void FeatureExtract::RouteGenericFeatures() {
  const Vector<GenericFeature>& features = layers().voice().generic_features;
  for (size_t index = 0; index < features.size(); ++index) {
    if (const std::optional<Layer> kind = LayerOf(features[index])) {
      extractor_.layers().RouteGeneric(index, *kind);
    }
  }
}

ErrorCode FeatureExtract::ApplyWaitFactorMarkers(u32& wait_factor) {
  for (const MarkerT& marker : layers().markers()) {
    if (marker.type != MARKER_SET_WAIT_FACTOR) continue;
    const i32 value = i32(marker.value());
    const ErrorCode set = params_.ParamSetInt(kWaitFactorParam, value);
    KX_TRY(log_.Report(set, SelectBet3Event::kCannotSetParameter,
                       {"parameter", kWaitFactorParam, "value", value, "qzError", set}));
    wait_factor = marker.value();
  }
  return kOk;
}

ErrorCode FeatureExtract::MergeMarkers() {
  std::span<const MarkerT> rest = layers().markers();
  markers_.Clear();
  KX_TRY(markers_.Reserve(rest.size() + layers().phoneme_count));
  for (size_t slot = 0; slot < layers().phoneme_count; ++slot) {
    const size_t count = std::min<size_t>(layers()[Layer::kMarkerCount][slot], rest.size());
    KX_TRY(AddMarkers(rest.first(count), layers()[Layer::kPhoneme][slot]));
    rest = rest.subspan(count);
  }
  return AddMarkers(rest, std::nullopt);
}

// A slot's markers, and then its phoneme. At the very start of a text unit, the pauses stay in
// front of that phoneme, the silence that holds them, and what the text puts behind the last of
// them waits until it is over. Where the unit starts with inserted audio, no marker may come before
// audio that precedes it in the text, so what follows the audio waits with it, and the audio goes
// in behind the pauses before it. Audio and markers between those pauses stay between them, where
// the inserter gives each its place in the silence.
ErrorCode FeatureExtract::AddMarkers(std::span<const MarkerT> markers, std::optional<u8> phoneme) {
  const auto is_sync = [](const MarkerT& marker) { return marker.type == MARKER_SYNC; };
  const auto is_audio = [](const MarkerT& marker) { return marker.type == MARKER_INSERT_AUDIO; };
  const auto is_pause = [](const MarkerT& marker) { return marker.type == MARKER_INSERT_PAUSE; };
  const auto unit_start =
      markers_.empty() ? markers.begin() : std::find_if(markers.begin(), markers.end(), is_sync);
  const auto audio = std::find_if(unit_start, markers.end(), is_audio);
  const std::span<const MarkerT> opening(unit_start, audio), behind_audio(audio, markers.end());
  const auto last_pause = std::find_if(behind_audio.rbegin(), behind_audio.rend(), is_pause);
  const std::span<const MarkerT> among_pauses =
      behind_audio.first(behind_audio.rend() - last_pause);
  const std::span<const MarkerT> behind_pauses = behind_audio.subspan(among_pauses.size());
  // Without audio, what follows the opening's last pause waits.
  const auto opening_pause = std::find_if(opening.rbegin(), opening.rend(), is_pause);
  const auto waiting = behind_audio.empty() && opening_pause != opening.rend()
                           ? opening_pause.base()
                           : opening.end();

  KX_TRY(markers_.Append({markers.begin(), unit_start}));
  KX_TRY(markers_.Append({opening.begin(), waiting}));
  KX_TRY(markers_.Append(among_pauses));
  if (phoneme) KX_TRY(markers_.Add({.type = MARKER_PHONEME, .arg = *phoneme}));
  KX_TRY(markers_.Append({waiting, opening.end()}));
  return markers_.Append(behind_pauses);
}

void FeatureExtract::AdjustLayers(const VParam& param, u32 wait_factor) {
  UsextractLayers& layers = extractor_.layers();
  if (const size_t last = layers.phoneme_count - 1; layers.IsSilence(last)) {
    const LayerView<u16> durations = layers.Words(Layer::kDuration);
    const u64 pause_ms = durations[last] + kWaitMsPerFactor * wait_factor;
    durations.Set(last, u16(std::clamp<u64>(pause_ms, 1, UINT16_MAX)));
  }
  const LayerView<u8> types = layers[Layer::kSentenceType], symbols = layers[Layer::kPhoneme];
  const LayerView<u8> lengths = layers[Layer::kSyllablePhonemes];
  for (size_t slot = 0; slot < layers.phoneme_count; ++slot) {
    if (types[slot] == 0) types.Set(slot, kFirstSentenceTypeCode);
    lengths.Set(slot, layers.IsSilence(slot) ? 1 : u8(2 * lengths[slot]));
    symbols.Set(slot, param.phoneme_codes[symbols[slot]]);
  }
}

}  // namespace kx
