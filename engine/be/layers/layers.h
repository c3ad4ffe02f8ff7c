// The feature layers of one sentence, and its markers. Slot 0 is the leading silence; the phonemes
// and the silences between words follow, and the last slot is the trailing silence.
#pragma once

#include "be/layers/voice_config.h"
#include "common/runtime/log.h"
#include "interfaces/markers.h"

namespace kx {

enum class UsextractEvent {
  kOutOfMemory = 19000,
  kTooFewPhonemes = 19010,
  kTooManyPhonemes = 19011,
  kUnknownPhoneme = 19012,
  kMisplacedPrimaryStress = 19013,  // also: a word ends with an empty syllable
  kMisplacedSecondaryStress = 19014,
  kMisplacedGrave = 19015,
  kStarAfterBoundary = 19016,
  kWordWithoutPhonemes = 19017,
  kUnknownSentenceType = 19018,
  kEmptySyllable = 19019,
  kEmptyPhonetics = 19020,
  kBadGenericFeature = 19021,
  kNoMemoryForLayers = 55000,
  kCannotAllocateLayer = 55007,
  kCannotFreeLayer = 55010,
};

// One layer. A layer that the voice does not have, like a slot outside any, reads as 0 and ignores
// what is written to it.
template <class T>
class LayerView {
 public:
  using Value = std::remove_const_t<T>;

  LayerView() = default;
  explicit LayerView(std::span<T> values) : values_(values) {}

  bool exists() const { return !values_.empty(); }
  Value operator[](size_t slot) const { return slot < values_.size() ? values_[slot] : Value{}; }

  void Set(size_t slot, Value value) const {
    if (slot < values_.size()) values_[slot] = value;
  }
  // The slots from `from` up to `to`, as far as there are any.
  std::span<T> Range(size_t from, size_t to) const {
    to = std::min(to, values_.size());
    return from < to ? values_.subspan(from, to - from) : std::span<T>();
  }
  void Fill(size_t from, size_t to, Value value) const {
    for (T& slot : Range(from, to)) slot = value;
  }

 private:
  std::span<T> values_;
};

using JoinThresholds = std::array<i16, 4>;
inline constexpr JoinThresholds kDefaultJoinThresholds{-200, -200, 200, 200};

// The symbols in and around a syllable.
struct SyllableContext {
  std::array<u8, 5> phonemes{};  // all 0, with `before` and `first`, when there are more
  u8 before = 0;
  u8 after = 0;
  u8 first = 0;
  u8 last = 0;
};
static_assert(sizeof(SyllableContext) == 9);

// The units that a prompt prescribes for the halves of a phoneme.
struct PromptSegmentIds {
  static constexpr u32 kNone = 0xFFFFFFFF;
  static constexpr u32 kRecorded = 0xFFFFFFFE;  // the slot is removed before the layers are read

  u32 first = kNone;
  u32 second = kNone;
};

class UsextractLayers {
 public:
  // Synthesis adds two markers of its own to a count that is kept in a byte.
  static constexpr size_t kMaxMarkersPerSlot = 253;

  explicit UsextractLayers(Heap heap);

  // Takes on a new sentence: no layers yet, and copies of the markers with their strings.
  ErrorCode Begin(const UsextractVoiceConfig& voice, std::span<const MarkerT> markers);
  // Zeroed layers, as the voice's type table asks, with no prompt ids.
  ErrorCode Allocate(const Log& log, size_t slot_count);
  // Lets go of the sentence and the voice; the memory is kept for the next.
  void End(const Log& log);

  bool holds_sentence() const { return voice_ != nullptr; }
  const UsextractVoiceConfig& voice() const { return *voice_; }
  std::span<const MarkerT> markers() const { return markers_; }
  // For a change before the slots are counted.
  Vector<MarkerT>& editable_markers() { return markers_; }
  size_t allocated_slots() const { return allocated_; }

  // Any number may be given as the kind.
  LayerView<u8> operator[](Layer kind) { return LayerView(BytesOf(kind)); }
  LayerView<const u8> operator[](Layer kind) const { return LayerView<const u8>(BytesOf(kind)); }
  LayerView<u16> Words(Layer kind) { return LayerView(WordsOf(kind)); }
  LayerView<const u16> Words(Layer kind) const { return LayerView<const u16>(WordsOf(kind)); }
  // By the feature's position in the voice's list.
  LayerView<u8> Generic(size_t feature) { return LayerView(GenericOf(feature)); }
  // Makes a generic feature readable as the byte layer `kind`.
  void RouteGeneric(size_t feature, Layer kind);

  bool IsSilence(size_t slot) const { return (*this)[Layer::kPhoneme][slot] == kSilenceSymbol; }

  // A slot's values by feature slot; empty for a voice without such features.
  std::span<u32> PreselWeights(size_t slot) { return RowOf(presel_weights_, slot); }
  std::span<u8> PreselFuzzyTables(size_t slot) { return RowOf(presel_fuzzy_tables_, slot); }
  std::span<u32> TransWeights(size_t slot) { return RowOf(trans_weights_, slot); }
  std::span<u32> SecondTransWeights(size_t slot) { return RowOf(second_trans_weights_, slot); }

  LayerView<JoinThresholds> Thresholds() { return LayerView(thresholds_.span()); }
  LayerView<SyllableContext> SyllableContexts() { return LayerView(syllable_contexts_.span()); }
  LayerView<PromptSegmentIds> PromptIds() { return LayerView(prompt_ids_.span()); }

  // Gives the slot `count` more markers; what is too much for it goes to the slots behind it.
  void AttachMarkers(size_t slot, size_t count);
  // Adds silences of no length for the markers that were too much for the last slot.
  void AddSlotsForMarkers();
  // Hands the slot's last `count` markers to the next slot. The phoneme count may grow.
  void PassMarkersOn(size_t slot, size_t count);
  // Closes the gap in every layer. The markers of the slots go to the one behind them.
  void RemoveSlots(size_t from, size_t to);

  // Binary log records: of symbols, durations and plosive classes, and of all the other layers.
  void LogPhonemeLayers(const Log& log, bool with_marker_counts) const;
  void LogFeatureLayers(const Log& log) const;

  size_t phoneme_count = 0;
  size_t prompt_count = 0;

 private:
  std::span<u8> BytesOf(Layer kind) const {
    return size_t(kind) < kLayerKinds ? byte_layers_[kind] : std::span<u8>();
  }
  std::span<u16> WordsOf(Layer kind) const {
    return size_t(kind) < kLayerKinds ? word_layers_[kind] : std::span<u16>();
  }
  std::span<u8> GenericOf(size_t feature);
  template <class T>
  std::span<T> RowOf(Vector<T>& layer, size_t slot) const {
    if (slot >= capacity_) return {};
    const size_t width = layer.size() / capacity_;
    return layer.span().subspan(slot * width, width);
  }

  ErrorCode AllocateAll(const Log& log);
  ErrorCode AllocateSpecial(Layer kind);
  void CopySlots(size_t from, size_t count, size_t to);
  void DropLayers();

  const UsextractVoiceConfig* voice_ = nullptr;
  Vector<MarkerT> markers_;
  Vector<char> marker_strings_;

  size_t allocated_ = 0;
  size_t capacity_ = 0;  // with room for AddSlotsForMarkers
  Vector<u8> bytes_;
  Vector<u16> words_;
  Vector<u8> generic_;
  EnumArray<Layer, std::span<u8>, kLayerKinds> byte_layers_{};
  EnumArray<Layer, std::span<u16>, kLayerKinds> word_layers_{};
  Vector<u32> presel_weights_;
  Vector<u8> presel_fuzzy_tables_;
  Vector<u32> trans_weights_;
  Vector<u32> second_trans_weights_;
  Vector<JoinThresholds> thresholds_;
  Vector<SyllableContext> syllable_contexts_;
  Vector<PromptSegmentIds> prompt_ids_;
};

}  // namespace kx
