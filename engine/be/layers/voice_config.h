// What the feature extractor needs to know of a voice. Unit-selection and parametric voices fill
// the same record, and store its parts alike, so the readers of those parts are here too.
#pragma once

#include <array>
#include <optional>

#include "be/layers/layer_kinds.h"
#include "common/base/byte_reader.h"
#include "common/base/mrblstring.h"
#include "common/base/strings.h"

namespace kx {

class mrblriff_reader;
class UsextractLayers;

inline constexpr ModuleInfo kUselectModule{"USELECT", "5.0", 78};

// The features that a voice can weigh when it looks for units. Most are named after their layer.
enum class PreselKind : u8 {
  kPreviousPhoneme = 1,  // this and the next three: by the voice's context distances
  kNextPhoneme = 2,
  kSecondPreviousPhoneme = 3,
  kSecondNextPhoneme = 4,
  kPitch = 5,
  kDuration = 6,
  kSyllableRole = 7,
  kAccentType = 8,
  kWordRole = 9,
  kPhonemePosition = 10,
  kSentenceType = 11,
  kSyllableInGroup = 12,
  kStress = 13,
  kMarkAfter = 14,
  kMarkBefore = 15,
  kStressDistance = 16,
  kUnitBias = 17,  // a bit that makes a unit dearer
  kTone = 18,
  kFixedSyllableInGroup = 19,  // this and the next two: with fixed penalties in their tables
  kFixedStress = 20,
  kFixedZero = 21,  // its target is always 0
  kStressZoneInWord = 22,
  kStressZoneInSentence = 23,
  kSyllablesLeft = 24,
  kWordSyllables = 25,
  kPreviousSymbol = 26,  // this and the next three: compared like any other feature
  kNextSymbol = 27,
  kSecondPreviousSymbol = 28,
  kSecondNextSymbol = 29,
  kProminence = 30,
  kSyllableEdge = 31,
  kAccentCode = 32,
  kWordEdge = 33,
  kBreakBeforePhoneme = 34,
  kBreakAfterPhoneme = 35,
  kBreakBeforeSyllable = 36,
  kBreakAfterSyllable = 37,
  kBreakBeforeWord = 38,
  kBreakAfterWord = 39,
  kNextSyllableMark = 40,
  kPhraseType = 41,
  kSyllableNumber = 42,
  kSyllablesToWordEnd = 43,
};
inline constexpr size_t kPreselKinds = 44;

// The features that it can weigh when it joins two units.
enum class TransKind : u8 {
  kAdjacent = 1,  // paid by any two units that were not recorded together
  kPitchHisto = 2,
  kCepstrum = 3,
  kThresholdsByMark = 4,  // this and the next: the pitch step from syllable to syllable
  kThresholdsByAccent = 5,
  kEnergy = 6,
  kPitchGradient = 7,
};
inline constexpr size_t kTransKinds = 8;
inline constexpr size_t kTransSlots = 8;

// The voice's numeric settings. A cost counts tenfold beyond a "knee"; a join is ruled out beyond a
// "limit".
enum class VbParam : u8 {
  kSpeechInput = 4,    // not 0: Layer::kExclude; no default weights and no plosive classes
  kTriphoneCache = 8,  // 1: candidates come from the cache
  // 1: in such a syllable the cache is asked without a voiced half's far neighbour.
  kLoosenBeforePause = 9,
  kLoosenWholeGroup = 10,
  kLoosenSentenceFinal = 11,
  kLoosenQuestion = 12,
  kMaxCandidates = 13,
  kPrefilterMode = 14,
  kProsodicContextMode = 15,  // not 0: Layer::kSyllableContext
  kSharedContextTables = 16,  // 1: all phonemes use the context distances of the first
  kBeam = 17,                 // kVbParamOff for none
  kHistogramSlope = 18,       // likewise
  kPitchKnee = 19,
  kDurationKnee = 20,
  kDurationSpreadPercent = 21,  // of its spread, added to a predicted duration
  kJoinShifts = 22,             // 1: a unit's edges may double the cost of a join
  kKeepLowEndPitch = 23,        // 0: a unit that ends without pitch inherits one
  kPitchJoinKnee = 24,
  kSpectrumKnee = 25,
  kUnitLayout = 26,
  kCodebookSize = 27,
  kJoinAnyPitch = 28,          // 1: also one that is unknown or old
  kEarlyEmission = 29,         // 1: on by default, and the halves of a safe phoneme join freely
  kDiscontinuityPenalty = 30,  // for a unit that follows no candidate of the position before
  kCodebookByHalf = 31,
  kToolSetting = 32,           // not used by the engine
  kExtensionJoinPercent = 33,  // 100 or more: no extension lists
  kExtensionPenaltyPercent = 34,
  kKeyMismatchPenalty = 35,
  kHasGradients = 36,
  kGradientKnee = 37,
  kGradientLimit = 38,
  kHasEnergies = 39,
  kEnergyKnee = 40,
  kEnergyLimit = 41,
  kSortCandidates = 42,
  kPitchJoinLimit = 43,
  kSpectrumLimit = 44,
  kPitchBounds = 45,
  kRangesByContext = 46,  // not 0: units are grouped by their outer neighbour too
  kSecondPass = 47,
  kKeepPromptEdges = 48,  // not 0: the outer halves of a prompt keep their units
  kJoinFlags = 49,        // not 0: two flags share the word that names a unit's successor
};
inline constexpr u32 kVbParamOff = 0xFFFFFFFF;
inline constexpr size_t kVbParams = 50;
// The value of VbParam::kUnitLayout for a voice that tells no plosives apart.
inline constexpr u32 kUnitLayoutWithoutPlosives = 2;

enum class LayerType : u8 {
  kOff = 0,
  kByte = 1,
  kWord = 2,
  // Each only for the kinds that are stored so.
  kJoinThresholds = 8,
  kSyllableContext = 9,
  kPerFeature = 255,
};

// An array whose index is an enumeration.
template <class Index, class T, size_t kSize>
struct EnumArray : std::array<T, kSize> {
  constexpr T& operator[](Index index) { return this->at(size_t(index)); }
  constexpr const T& operator[](Index index) const { return this->at(size_t(index)); }
};

using LayerTypeTable = EnumArray<Layer, LayerType, kLayerKinds>;

using NameList = Vector<mrblstring>;

// The position of `name`, which must not be empty, in the list.
std::optional<u32> tts_kx_usextract_getIndex(const NameList& names, std::string_view name);

// A u16 count and as many strings, each behind its u16 length.
ErrorCode ReadNameList(const mrblriff_reader& riff, ByteReader& in, NameList& names);

// A feature that the front end gives a word as "name:value" in LD_W_NLU.
struct GenericFeature {
  explicit GenericFeature(Heap heap) : name(heap), values(heap), codes(heap) {}

  std::optional<u8> CodeOf(std::string_view value) const;

  mrblstring name;
  NameList values;
  Vector<u8> codes;  // one for each value
};

// Changes the weights of the phonemes that meet all its conditions.
struct GenericContextRule {
  struct Condition {
    static constexpr u8 kOnLayer = 0;

    constexpr bool Allows(u8 value) const { return (allowed[value / 8] >> (value % 8) & 1) != 0; }
    constexpr void Allow(u8 value) { allowed[value / 8] |= u8(1 << (value % 8)); }

    u8 type = kOnLayer;  // any other: on a generic feature
    u8 source = 0;       // a Layer, or the index of the generic feature
    i8 offset = 0;       // from the phoneme
    std::array<u8, 32> allowed{};
  };
  enum class ActionType : u32 {
    kScalePreselWeight = 1,
    kScaleTransWeight = 2,
    kScaleSecondTransWeight = 3,
    kSetFuzzyTable = 4,
  };
  struct Action {
    ActionType type;
    u8 slot;
    u16 value;  // a factor in tenths, or the table
  };

  explicit GenericContextRule(Heap heap) : conditions(heap), actions(heap) {}

  Vector<Condition> conditions;
  Vector<Action> actions;
};

// Where the values of Layer::kJoinThresholds come from. A record is four thresholds and its keys.
struct ThresholdTables {
  PackedArray<u16> first_record;  // by sentence type; the next entry ends the run
  PackedArray<i16> by_mark;       // two keys
  PackedArray<i16> by_accent;     // four keys
};

enum class PredictionKind { kPitch, kDuration };
struct Prediction {
  u8 value = 0;
  u8 spread = 0;
};

struct UsextractVoiceConfig {
  static constexpr u8 kNotASymbol = 255;
  static constexpr i8 kNoSlot = -1;
  static constexpr size_t kMaxSymbols = 256;
  static constexpr size_t kMaxStructureCharacters = 63;

  explicit UsextractVoiceConfig(Heap heap);

  // The payloads "ALPH", "GENF" and "VBOP". The last may be short, and is cut when it is too long.
  ErrorCode ReadAlphabet(const mrblriff_reader& riff, ByteReader& in);
  ErrorCode ReadGenericFeatures(const mrblriff_reader& riff, ByteReader& in);
  void ReadVbParams(ByteReader& in);
  // A NUL-terminated string of at most `max_length` bytes, such as one of the class tables.
  static ErrorCode ReadSymbols(const mrblriff_reader& riff, ByteReader& in, mrblstring& symbols,
                               size_t max_length = kMaxSymbols);

  // These complete `layer_types` from the features and settings, once the voice is read.
  void SwitchOnUnitSelectionLayers();
  void SwitchOnParametricLayers();

  bool IsPhoneme(u8 symbol) const { return symbol_index[symbol] != kNotASymbol; }
  // The symbol's entry in one of the class tables; 0 when there is none.
  char ClassOf(std::string_view table, u8 symbol) const {
    return IsPhoneme(symbol) ? CharAt(table, symbol_index[symbol]) : '\0';
  }
  bool IsVoiced(u8 symbol) const { return ClassOf(voicing_classes, symbol) == 'v'; }
  bool IsVowel(u8 symbol) const { return ClassOf(vowel_classes, symbol) == 'V'; }
  // What stands for a silence in the layers of structure characters.
  u8 SilenceMark() const { return u8(structure_characters.size() + 1); }

  bool Has(PreselKind kind) const { return presel_slots[kind] != kNoSlot; }
  bool Has(TransKind kind) const { return trans_slots[kind] != kNoSlot; }
  bool IsOn(VbParam param) const { return params[param] != 0; }

  mrblstring name;

  mrblstring alphabet;
  std::array<u8, kMaxSymbols> symbol_index;
  u8 min_symbol = UINT8_MAX;
  u8 max_symbol = 0;
  // By symbol index.
  mrblstring voicing_classes;
  mrblstring vowel_classes;
  mrblstring plosive_classes;
  mrblstring safe_classes;
  // What may stand in phonetics beside phonemes.
  mrblstring structure_characters;
  NameList sentence_types;
  Vector<GenericFeature> generic_features;

  EnumArray<VbParam, u32, kVbParams> params{};
  LayerTypeTable layer_types{};

  EnumArray<PreselKind, i8, kPreselKinds> presel_slots;
  EnumArray<TransKind, i8, kTransKinds> trans_slots;
  // The defaults, by slot. A voice that weighs no units has no slots, whatever kinds it has.
  size_t presel_count = 0;  // at most kPreselKinds
  std::array<u32, kPreselKinds> presel_weights{};
  std::array<u8, kPreselKinds> presel_fuzzy_tables{};
  bool has_trans_weights = false;
  std::array<u32, kTransSlots> trans_weights{};

  Vector<GenericContextRule> context_rules;
  ThresholdTables thresholds;
  // Null for a voice without prediction trees. It is given this record, to find its own voice by.
  Prediction (*predict)(const UsextractVoiceConfig& voice, PredictionKind kind,
                        const UsextractLayers& layers, size_t slot) = nullptr;
};

}  // namespace kx
