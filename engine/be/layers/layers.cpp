/*
 * Keeps the feature layers of one sentence in a few blocks that are reused from sentence to
 * sentence. Begin comes first, since Allocate needs the voice and the number of markers; End lets
 * go of both. Within a block each layer takes capacity_ slots, of which the first phoneme_count
 * are in use. The marker counts share out the marker list in slot order, so whatever moves slots
 * or markers must keep their sum and push any excess towards the end.
 */
#include "be/layers/layers.h"

#include <cstdio>

#include "interfaces/unit_layers.h"

namespace kx {
namespace {

constexpr u32 kPhonemeLayersMinLevel = 8;
constexpr u32 kPhonemeLayerLevel = 99;
constexpr u32 kFeatureLayerLevel = 100;
constexpr char kLogLabel[] = "78";

constexpr bool IsSpecialKind(Layer kind) {
  return kind == Layer::kJoinThresholds || kind == Layer::kSyllableContext ||
         kind == Layer::kPreselWeights || kind == Layer::kTransWeights ||
         kind == Layer::kSecondTransWeights || kind == Layer::kPreselFuzzyTables;
}

// Rests on the order of LayerType: whatever is numbered behind kWord counts as special.
constexpr bool IsSpecialType(LayerType type) { return type > LayerType::kWord; }

void ReportUnknownTypes(const Log& log, const LayerTypeTable& types, UsextractEvent event) {
  for (u32 kind = 0; kind < kLayerKinds; ++kind) {
    if (IsSpecialType(types[Layer(kind)]) && !IsSpecialKind(Layer(kind))) {
      log.OutPublic(event, {"feature", kind});
    }
  }
}

// One block holds all layers of a type, one after the other.
template <class T>
ErrorCode AllocateBlock(const LayerTypeTable& types, LayerType type, size_t slots, Vector<T>& block,
                        std::array<std::span<T>, kLayerKinds>& layers) {
  // With three layers of the type and 20 slots this takes 60 values, and the layers start at 0, 20
  // and 40. The spans point into the block, so they must be dropped whenever it is refilled.
  KX_TRY(block.Fill(std::count(types.begin(), types.end(), type) * slots, 0));
  std::span<T> rest = block.span();
  for (size_t kind = 0; kind < kLayerKinds; ++kind) {
    if (types[Layer(kind)] != type) continue;
    layers[kind] = rest.first(slots);
    rest = rest.subspan(slots);
  }
  return kOk;
}

template <class T>
void LogValues(const Log& log, u32 level, const char* type, std::span<T> values) {
  if (values.empty()) return;
  log.OutBinary(level, kLogLabel, type,
                {reinterpret_cast<const u8*>(values.data()), values.size_bytes()});
}

template <class T>
void LogFeature(const Log& log, Layer kind, std::span<T> values) {
  char type[48];
  // The longest name, with a two-digit width and a three-digit kind, takes 36 characters and so
  // fits.
  std::snprintf(type, sizeof type, "application/x-brevatone-u%zu-feat-%u", sizeof(T) * 8,
                u32(kind));
  LogValues(log, kFeatureLayerLevel, type, values);
}

}  // namespace

UsextractLayers::UsextractLayers(Heap heap)
    : markers_(heap),
      marker_strings_(heap),
      bytes_(heap),
      words_(heap),
      generic_(heap),
      presel_weights_(heap),
      presel_fuzzy_tables_(heap),
      trans_weights_(heap),
      second_trans_weights_(heap),
      thresholds_(heap),
      syllable_contexts_(heap),
      prompt_ids_(heap) {}

ErrorCode UsextractLayers::Begin(const UsextractVoiceConfig& voice,
                                 std::span<const MarkerT> markers) {
  DropLayers();
  // Keeps a pointer, so the voice must outlive the sentence.
  voice_ = &voice;
  phoneme_count = prompt_count = 0;
  markers_.Clear();

  size_t string_bytes = 0;
  for (const MarkerT& marker : markers) {
    if (IsStringMarkerType(marker.type)) string_bytes += marker.text().size() + 1;
  }
  // Each text gets one byte more than its length, and the zero fill leaves that byte as its
  // terminator. For "ab" and "cde" this makes 7 bytes, with the second text at offset 3.
  KX_TRY(marker_strings_.Fill(string_bytes, '\0'));
  KX_TRY(markers_.Assign(markers));
  char* copy = marker_strings_.data();
  for (MarkerT& marker : markers_) {
    if (!IsStringMarkerType(marker.type)) continue;
    // The text has to be copied out before the marker is pointed at its copy.
    const size_t length = marker.text().copy(copy, string_bytes);
    marker.arg = copy;
    copy += length + 1;
  }
  return kOk;
}

void UsextractLayers::End(const Log& log) {
  // Must come before DropLayers, which zeroes the capacity. A capacity above 0 also implies a
  // voice, so End can be called when no sentence is held.
  if (capacity_ > 0) ReportUnknownTypes(log, voice_->layer_types, UsextractEvent::kCannotFreeLayer);
  DropLayers();
  markers_.Clear();
  voice_ = nullptr;
  phoneme_count = prompt_count = 0;
}

void UsextractLayers::DropLayers() {
  allocated_ = capacity_ = 0;
  // The spans go together with the blocks they point into. While the capacity is 0, RowOf returns
  // before it would divide by it.
  byte_layers_ = {};
  word_layers_ = {};
  generic_.Clear();
  presel_weights_.Clear();
  presel_fuzzy_tables_.Clear();
  trans_weights_.Clear();
  second_trans_weights_.Clear();
  thresholds_.Clear();
  syllable_contexts_.Clear();
  prompt_ids_.Clear();
}

ErrorCode UsextractLayers::Allocate(const Log& log, size_t slot_count) {
  DropLayers();
  allocated_ = slot_count;
  // An extra slot is needed just when another is full, so the rounded-down quotient is enough: 600
  // markers could fill the last slot with 253 and need two more, for 253 and 94.
  capacity_ = slot_count + markers_.size() / kMaxMarkersPerSlot;
  if (AllocateAll(log).ok()) return kOk;
  // Layers that were allocated before the failure go too, so the object never stays half filled.
  DropLayers();
  log.OutPublic(UsextractEvent::kNoMemoryForLayers);
  return kUselectModule.Error(Reason::kOutOfMemory);
}

ErrorCode UsextractLayers::AllocateAll(const Log& log) {
  const LayerTypeTable& types = voice_->layer_types;
  ReportUnknownTypes(log, types, UsextractEvent::kCannotAllocateLayer);
  KX_TRY(AllocateBlock(types, LayerType::kByte, capacity_, bytes_, byte_layers_));
  KX_TRY(AllocateBlock(types, LayerType::kWord, capacity_, words_, word_layers_));
  for (size_t kind = 0; kind < kLayerKinds; ++kind) {
    if (IsSpecialType(types[Layer(kind)])) KX_TRY(AllocateSpecial(Layer(kind)));
  }
  KX_TRY(generic_.Fill(voice_->generic_features.size() * capacity_, 0));
  return prompt_ids_.Fill(capacity_, {});
}

ErrorCode UsextractLayers::AllocateSpecial(Layer kind) {
  const size_t presel_values = capacity_ * voice_->presel_count;
  // Without transition weights the block stays empty, its rows have width 0, and writes through a
  // LayerView do nothing.
  const size_t trans_values = voice_->has_trans_weights ? capacity_ * kTransSlots : 0;
  switch (kind) {
    case Layer::kJoinThresholds:
      return thresholds_.Fill(capacity_, {});
    case Layer::kSyllableContext:
      return syllable_contexts_.Fill(capacity_, {});
    case Layer::kPreselWeights:
      return presel_weights_.Fill(presel_values, 0);
    case Layer::kPreselFuzzyTables:
      return presel_fuzzy_tables_.Fill(presel_values, 0);
    case Layer::kTransWeights:
      return trans_weights_.Fill(trans_values, 0);
    case Layer::kSecondTransWeights:
      return second_trans_weights_.Fill(trans_values, 0);
    // A special type on a kind that has no block of its own is no failure; ReportUnknownTypes has
    // logged it already.
    default:
      return kOk;
  }
}

std::span<u8> UsextractLayers::GenericOf(size_t feature) {
  return LayerView(generic_.span()).Range(feature * capacity_, (feature + 1) * capacity_);
}

void UsextractLayers::RouteGeneric(size_t feature, Layer kind) {
  // An alias and not a copy: writing to the byte layer changes the generic feature too. It lasts
  // until the layers are dropped.
  if (size_t(kind) < kLayerKinds) byte_layers_[kind] = GenericOf(feature);
}

void UsextractLayers::AttachMarkers(size_t slot, size_t count) {
  const LayerView<u8> counts = (*this)[Layer::kMarkerCount];
  // Fills each slot up to the limit and carries the rest on. A slot with 250 markers that gets 10
  // more keeps 253 and hands on 7. The loop may run past phoneme_count; AddSlotsForMarkers then
  // turns those counts into slots.
  for (; count > 0 && slot < capacity_; ++slot) {
    count += counts[slot];
    counts.Set(slot, u8(std::min(count, kMaxMarkersPerSlot)));
    count -= counts[slot];
  }
}

void UsextractLayers::AddSlotsForMarkers() {
  const LayerView<u8> counts = (*this)[Layer::kMarkerCount];
  // A count behind the last slot can only be overflow here, so those counts must otherwise be 0.
  // Needs at least one slot, as the new one is a copy of its predecessor. The copy overwrites the
  // count, which is therefore read first and put back.
  while (const u8 count = counts[phoneme_count]) {
    CopySlots(phoneme_count - 1, 1, phoneme_count);
    counts.Set(phoneme_count, count);
    Words(Layer::kDuration).Set(phoneme_count++, 0);
  }
}

void UsextractLayers::PassMarkersOn(size_t slot, size_t count) {
  const LayerView<u8> counts = (*this)[Layer::kMarkerCount];
  // No more than the slot has: asked for 5 of 3 markers, it passes on 3.
  count = std::min<size_t>(count, counts[slot]);
  counts.Set(slot, u8(counts[slot] - count));
  AttachMarkers(slot + 1, count);
  AddSlotsForMarkers();
}

void UsextractLayers::RemoveSlots(size_t from, size_t to) {
  const LayerView<u8> counts = (*this)[Layer::kMarkerCount];
  size_t orphans = 0;
  // Summed before the copy below overwrites these counts.
  for (u8 count : counts.Range(from, to)) orphans += count;
  CopySlots(to, phoneme_count - to, from);
  // The move leaves old counts behind the new end, which AddSlotsForMarkers would take for
  // overflow. When slots 3 and 4 of 10 are removed, slots 8 and 9 are cleared.
  counts.Fill(phoneme_count - (to - from), phoneme_count, 0);
  phoneme_count -= to - from;
  // The slot that stood behind the gap is now at `from`.
  AttachMarkers(from, orphans);
  AddSlotsForMarkers();
}

void UsextractLayers::CopySlots(size_t from, size_t count, size_t to) {
  const auto copy_rows = [&](auto layer) {
    // The number of values for each slot: 1 in a plain layer, presel_count in the preselection
    // weights. Needs allocated layers, as the capacity is the divisor.
    const size_t width = layer.size() / capacity_;
    // Copies upwards, so overlapping ranges must move towards the front, as they do in
    // RemoveSlots.
    std::copy_n(layer.begin() + from * width, count * width, layer.begin() + to * width);
  };
  const auto copy_in_each_layer = [&](auto block) {
    // Goes through the blocks and not the layer spans, so a routed generic feature is moved once.
    for (; !block.empty(); block = block.subspan(capacity_)) copy_rows(block.first(capacity_));
  };
  if (from == to) return;
  copy_in_each_layer(bytes_.span());
  copy_in_each_layer(words_.span());
  copy_in_each_layer(generic_.span());
  copy_rows(presel_weights_.span());
  copy_rows(presel_fuzzy_tables_.span());
  copy_rows(trans_weights_.span());
  copy_rows(second_trans_weights_.span());
  copy_rows(thresholds_.span());
  copy_rows(syllable_contexts_.span());
  copy_rows(prompt_ids_.span());
}

void UsextractLayers::LogPhonemeLayers(const Log& log, bool with_marker_counts) const {
  if (log.GetLogLevel() < kPhonemeLayersMinLevel) return;
  const auto log_layer = [&](const char* type, auto layer) {
    LogValues(log, kPhonemeLayerLevel, type, layer.Range(0, phoneme_count));
  };
  constexpr u8 kOpening[] = {BlockState::kStartsSentence | BlockState::kEndsSentence},
               kClosing[] = {0};
  log.OutBinary(kPhonemeLayerLevel, kLogLabel, kUsPhonemesContentType, kOpening);
  log_layer(kUsPhonemesContentType, (*this)[Layer::kPhoneme]);
  log.OutBinary(kPhonemeLayerLevel, kLogLabel, kUsPhonemesContentType, kClosing);
  log_layer(kUsDursContentType, Words(Layer::kDuration));
  log_layer(kUsPlosivesContentType, (*this)[Layer::kPlosiveClass]);
  if (with_marker_counts) {
    log_layer(kUsMarkersContentType, (*this)[Layer::kMarkerCount]);
  }
}

void UsextractLayers::LogFeatureLayers(const Log& log) const {
  if (log.GetLogLevel() < kLogDump) return;
  const auto used_rows = [&](const auto& layer) {
    return layer.span().first(layer.size() / capacity_ * phoneme_count);
  };
  LogValues(log, kPhonemeLayerLevel, "application/x-brevatone-marker-counts;version=4.0",
            (*this)[Layer::kLoggedMarkerCount].Range(0, phoneme_count));
  // The kinds up to kMarkerCount are left to the record above and to LogPhonemeLayers. A kind
  // without bytes or without words gives an empty range, which LogValues skips.
  for (size_t number = size_t(Layer::kMarkerCount) + 1; number < kLayerKinds; ++number) {
    const Layer kind = Layer(number);
    LogFeature(log, kind, (*this)[kind].Range(0, phoneme_count));
    LogFeature(log, kind, Words(kind).Range(0, phoneme_count));
    if (kind == Layer::kPreselWeights) LogFeature(log, kind, used_rows(presel_weights_));
    if (kind == Layer::kTransWeights) LogFeature(log, kind, used_rows(trans_weights_));
    if (kind == Layer::kSecondTransWeights) LogFeature(log, kind, used_rows(second_trans_weights_));
    if (kind == Layer::kPreselFuzzyTables) LogFeature(log, kind, used_rows(presel_fuzzy_tables_));
  }
}

}  // namespace kx
