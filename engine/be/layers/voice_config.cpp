/*
 * Reads parts of a voice's configuration from its data file and decides which feature layers the
 * voice needs. The readers take their values from a ByteReader in the order in which they are
 * stored, and check a count against the remaining bytes before they make room for it. The two
 * SwitchOn methods then turn the voice's features and parameters into layer types, one for unit
 * selection and one for parametric synthesis. They must run after those features and parameters
 * have been loaded, because they query both.
 */
#include "be/layers/voice_config.h"

#include "common/datafiles/riff_reader.h"

namespace kx {
namespace {

constexpr size_t kMaxNameLength = 255;
constexpr ErrorCode kShortData = mrblriff_reader::kModule.Error(Reason::kBadData);

struct FeatureLayer {
  PreselKind feature;
  Layer layer;
};

// A feature may need more than one layer, so it can occur in several rows; pitch, for example,
// switches on a mean and a spread.
constexpr FeatureLayer kSharedFeatureLayers[] = {
    {PreselKind::kPitch, Layer::kPitchMean},
    {PreselKind::kPitch, Layer::kPitchSpread},
    {PreselKind::kDuration, Layer::kDurationMean},
    {PreselKind::kDuration, Layer::kDurationSpread},
    {PreselKind::kMarkAfter, Layer::kMarkAfter},
    {PreselKind::kMarkAfter, Layer::kMarkBefore},
    {PreselKind::kTone, Layer::kTone},
};

constexpr FeatureLayer kUnitSelectionFeatureLayers[] = {
    {PreselKind::kProminence, Layer::kProminence},
    {PreselKind::kSyllableEdge, Layer::kSyllableEdge},
    {PreselKind::kAccentCode, Layer::kAccentCode},
    {PreselKind::kWordEdge, Layer::kWordEdge},
    {PreselKind::kBreakBeforePhoneme, Layer::kBreakBeforePhoneme},
    {PreselKind::kBreakAfterPhoneme, Layer::kBreakAfterPhoneme},
    {PreselKind::kBreakBeforeSyllable, Layer::kLastBreak},
    {PreselKind::kBreakBeforeSyllable, Layer::kBreakBeforeSyllable},
    {PreselKind::kBreakAfterSyllable, Layer::kBreakAfterSyllable},
    {PreselKind::kBreakBeforeWord, Layer::kBreakBeforeWord},
    {PreselKind::kBreakAfterWord, Layer::kBreakAfterWord},
    {PreselKind::kPhraseType, Layer::kPhraseType},
    {PreselKind::kSyllableNumber, Layer::kSyllableNumber},
    {PreselKind::kSyllablesToWordEnd, Layer::kSyllablesToWordEnd},
};

constexpr FeatureLayer kParametricFeatureLayers[] = {
    {PreselKind::kStressZoneInWord, Layer::kStressZoneInWord},
    {PreselKind::kStressZoneInSentence, Layer::kStressZoneInSentence},
    {PreselKind::kSyllablesLeft, Layer::kSyllablesLeft},
    {PreselKind::kWordSyllables, Layer::kWordSyllables},
};

void SwitchOnBytes(LayerTypeTable& types, Layer first, Layer last) {
  // Both ends are included, hence the + 1. The range follows the numbering of Layer, so a layer
  // moved or inserted in that enum changes what is switched on here.
  std::fill(&types[first], &types[last] + 1, LayerType::kByte);
}

void SwitchOnByFeature(UsextractVoiceConfig& voice, std::span<const FeatureLayer> table) {
  for (const auto& [feature, layer] : table) {
    // Layers are only ever added; a feature that the voice lacks leaves the type set by an earlier
    // step.
    if (voice.Has(feature)) voice.layer_types[layer] = LayerType::kByte;
  }
}

void SwitchOnSharedLayers(UsextractVoiceConfig& voice) {
  LayerTypeTable& types = voice.layer_types;
  SwitchOnBytes(types, Layer::kPhoneme, Layer::kMarkerCount);
  SwitchOnBytes(types, Layer::kSyllableEnd, Layer::kSyllablePhonemes);
  types[Layer::kSentenceType] = LayerType::kByte;
  // Durations are in milliseconds and can exceed the 255 that a byte holds.
  types[Layer::kDuration] = LayerType::kWord;
  for (Layer layer : {Layer::kPreselWeights, Layer::kTransWeights, Layer::kSecondTransWeights,
                      Layer::kPreselFuzzyTables}) {
    types[layer] = LayerType::kPerFeature;
  }
  SwitchOnByFeature(voice, kSharedFeatureLayers);
  // Both kinds of threshold table share one layer, so either is enough to switch it on.
  if (voice.Has(TransKind::kThresholdsByMark) || voice.Has(TransKind::kThresholdsByAccent)) {
    types[Layer::kJoinThresholds] = LayerType::kJoinThresholds;
  }
  if (voice.IsOn(VbParam::kProsodicContextMode)) {
    types[Layer::kSyllableContext] = LayerType::kSyllableContext;
  }
}

ErrorCode ReadGenericFeature(const mrblriff_reader& riff, ByteReader& in, GenericFeature& feature) {
  KX_TRY(UsextractVoiceConfig::ReadSymbols(riff, in, feature.name, kMaxNameLength));
  const u16 count = in.U16();
  // A value takes at least two bytes, the end of its string and its code, so a damaged count is
  // caught before memory is requested for it.
  if (!in.RequireRoom(count, 2)) return kShortData;
  KX_TRY(feature.values.Resize(count, feature.values.heap()));
  for (mrblstring& value : feature.values) {
    KX_TRY(UsextractVoiceConfig::ReadSymbols(riff, in, value, kMaxNameLength));
  }
  // The codes follow all the strings as one block, in the same order: the code at index 2 belongs
  // to the third value.
  KX_TRY(feature.codes.Assign(in.Bytes(count)));
  return in.ok() ? kOk : kShortData;
}

}  // namespace

std::optional<u32> tts_kx_usextract_getIndex(const NameList& names, std::string_view name) {
  const auto found = std::find(names.begin(), names.end(), name);
  // An empty name has no index, even if the list contains an empty entry. Of equal names, the
  // first one counts.
  if (name.empty() || found == names.end()) return std::nullopt;
  return u32(found - names.begin());
}

ErrorCode ReadNameList(const mrblriff_reader& riff, ByteReader& in, NameList& names) {
  const u16 count = in.U16();
  if (!in.RequireRoom(count, sizeof(u16))) return kShortData;
  KX_TRY(names.Resize(count, names.heap()));
  for (mrblstring& name : names) KX_TRY(riff.ReadStringW(in, name));
  return kOk;
}

std::optional<u8> GenericFeature::CodeOf(std::string_view value) const {
  const std::optional<u32> index = tts_kx_usextract_getIndex(values, value);
  // The index is valid for codes as well, because ReadGenericFeature gives both lists the same
  // length.
  return index ? std::optional(codes[*index]) : std::nullopt;
}

UsextractVoiceConfig::UsextractVoiceConfig(Heap heap)
    : name(heap),
      alphabet(heap),
      voicing_classes(heap),
      vowel_classes(heap),
      plosive_classes(heap),
      safe_classes(heap),
      structure_characters(heap),
      sentence_types(heap),
      generic_features(heap),
      context_rules(heap) {
  // Index 0 belongs to the first symbol of the alphabet, so symbols that are absent need a value
  // of their own.
  symbol_index.fill(kNotASymbol);
  presel_slots.fill(kNoSlot);
  trans_slots.fill(kNoSlot);
}

ErrorCode UsextractVoiceConfig::ReadSymbols(const mrblriff_reader& riff, ByteReader& in,
                                            mrblstring& symbols, size_t max_length) {
  KX_TRY(riff.ReadStringZ(in, symbols));
  // The length is checked after the string has been read, so on this error symbols already holds
  // the text that is too long.
  return symbols.size() <= max_length ? kOk : mrblriff_reader::kModule.Error(Reason::kNoRoom);
}

ErrorCode UsextractVoiceConfig::ReadAlphabet(const mrblriff_reader& riff, ByteReader& in) {
  KX_TRY(ReadSymbols(riff, in, alphabet));
  symbol_index.fill(kNotASymbol);
  for (size_t index = 0; index < alphabet.size(); ++index) {
    // Without the cast, a symbol above 127 could be negative where char is signed, and would index
    // outside the table.
    const u8 symbol = u8(alphabet[index]);
    // If a symbol occurs twice in the alphabet, its later position wins.
    symbol_index[symbol] = u8(index);
    min_symbol = std::min(min_symbol, symbol);
    max_symbol = std::max(max_symbol, symbol);
  }
  return kOk;
}

ErrorCode UsextractVoiceConfig::ReadGenericFeatures(const mrblriff_reader& riff, ByteReader& in) {
  const u16 count = in.U16();
  // The smallest feature is an empty name, which still has its end byte, and a 16-bit count of
  // values.
  if (!in.RequireRoom(count, 1 + sizeof(u16))) return kShortData;
  KX_TRY(generic_features.Resize(count, generic_features.heap()));
  for (GenericFeature& feature : generic_features) KX_TRY(ReadGenericFeature(riff, in, feature));
  return kOk;
}

void UsextractVoiceConfig::ReadVbParams(ByteReader& in) {
  const PackedArray<u32> stored(in.rest());
  // Parameters beyond the end of the stored block become 0, and surplus stored ones are ignored,
  // so the block may be shorter or longer than the list.
  for (size_t index = 0; index < kVbParams; ++index) params.at(index) = stored.GetOr(index, 0);
}

void UsextractVoiceConfig::SwitchOnUnitSelectionLayers() {
  SwitchOnSharedLayers(*this);
  SwitchOnBytes(layer_types, Layer::kReserved, Layer::kLoggedMarkerCount);
  SwitchOnByFeature(*this, kUnitSelectionFeatureLayers);
  // The pass that fills this layer reads kMarkAfter, so both features are required, as they are in
  // the pass itself.
  if (Has(PreselKind::kMarkAfter) && Has(PreselKind::kNextSyllableMark)) {
    layer_types[Layer::kNextSyllableMark] = LayerType::kByte;
  }
  // Unit selection has this layer for speech input alone, whereas the parametric set below
  // switches it on for every voice.
  if (IsOn(VbParam::kSpeechInput)) layer_types[Layer::kExclude] = LayerType::kByte;
}

void UsextractVoiceConfig::SwitchOnParametricLayers() {
  SwitchOnSharedLayers(*this);
  SwitchOnBytes(layer_types, Layer::kProminence, Layer::kBreakBeforeSyllable);
  layer_types[Layer::kExclude] = LayerType::kByte;
  SwitchOnByFeature(*this, kParametricFeatureLayers);
}

}  // namespace kx
