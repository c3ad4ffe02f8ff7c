/*
 * Keeps parallel UTF-8 texts with a character count beside each, since padding aligns them by
 * characters while memory is measured in bytes. Operations that add text first make room through
 * PrepareLayer, which gives all layers in use one common capacity, and touch a text and its count
 * only once that has succeeded. The fill functions come last, when the longest layer is known.
 */
#include "fe/core/depes_client/layer_set.h"

#include "common/text/utf8.h"

namespace kx {
namespace {

enum class Event { kNoRoom = 38000 };

// Both capacities count the terminator, so the longest text has 65534 bytes.
constexpr size_t kFirstCapacity = 200;
constexpr size_t kMaxCapacity = 65535;

Utf8Char PaddingOf(std::string_view text, char fill) {
  if (fill != DepesLayerSet::kRepeatLast) return Utf8Char(std::string_view(&fill, 1));
  if (text.empty()) return Utf8Char(kLayerFiller);
  // The last character may take several bytes, so its start is searched for from the last byte.
  return Utf8Char(text.substr(tts_kx_utf8_GetPreviousValidUtf8Offset(text, text.size() - 1)));
}

}  // namespace

DepesLayerSet::DepesLayerSet(const ResourceBundle& rsrc, size_t layer_count)
    : heap_(rsrc.heap), log_(rsrc, kModule) {
  set_layer_count(layer_count);
  FreeLayers();
}

size_t DepesLayerSet::GetMaxLayerLenBytes(size_t first, size_t last) const {
  size_t longest = 0;
  for (size_t i = first; i <= last && i < kMaxLayers; ++i) {
    longest = std::max(longest, text(i).size());
  }
  return longest;
}

ErrorCode DepesLayerSet::StartWritingToLayers() {
  KX_TRY(PrepareLayersForLen(1));
  for (Layer& layer : layers_) {
    layer.text.Clear();
    layer.characters = 0;
  }
  return kOk;
}

void DepesLayerSet::FreeLayers() {
  for (Layer& layer : layers_) layer = {mrblstring(heap_)};
  capacity_ = 0;
}

ErrorCode DepesLayerSet::PrepareLayersForLen(size_t bytes) {
  if (bytes >= kMaxCapacity) return Fail(Reason::kNoRoom);
  // Doubling stops above `bytes`: from 200, a length of 450 gives 400, then 800, and 799 are
  // reserved beside the terminator. The check above guarantees an end, since the cap of 65535
  // exceeds whatever passes it.
  size_t capacity = std::max(capacity_, kFirstCapacity);
  while (capacity <= bytes) capacity = std::min(2 * capacity, kMaxCapacity);
  for (size_t i = 0; i < layer_count_; ++i) {
    if (layers_[i].text.Reserve(capacity - 1).failed()) return Fail(Reason::kOutOfMemory);
  }
  capacity_ = capacity;
  return kOk;
}

ErrorCode DepesLayerSet::PrepareLayer(size_t layer, size_t more_bytes) {
  if (layer >= layer_count_) return kFeDepesModule.Error(Reason::kBadArgument);
  return PrepareLayersForLen(text(layer).size() + more_bytes);
}

ErrorCode DepesLayerSet::Add(size_t layer, std::string_view text, bool swap_tildes) {
  text = UpToNul(text);
  const size_t swaps = swap_tildes ? std::ranges::count(text, kLayerFiller) : 0;
  KX_TRY(PrepareLayer(layer, text.size() + swaps * (kLayerTilde.size() - 1)));
  Layer& target = layers_[layer];
  // Counted before the swap, so a tilde stays one character: "a~b" adds three. The loop then
  // writes "a" and kLayerTilde, which leaves "b" for the last append.
  target.characters += tts_kx_Utf8_LengthInUtf8chars(text);
  for (size_t i = 0; i < swaps; ++i) {
    KX_TRY(target.text.AppendAll({TakeField(text, kLayerFiller), kLayerTilde}));
  }
  return target.text.Append(text);
}

ErrorCode DepesLayerSet::InsertBeforeEnd(size_t layer, std::string_view text, i64 bytes) {
  KX_TRY(PrepareLayer(layer, text.size()));
  Layer& target = layers_[layer];
  const i64 size = i64(target.text.size());
  target.characters += tts_kx_Utf8_LengthInUtf8chars(text);
  // In a text of 5 bytes, `bytes` of 2 inserts at offset 3, 9 at 0 and -1 at 5.
  return target.text.Insert(size_t(size - std::clamp<i64>(bytes, 0, size)), text);
}

ErrorCode DepesLayerSet::Replace(size_t layer, std::string_view text) {
  KX_TRY(PrepareLayer(layer, 0));
  KX_TRY(PrepareLayersForLen(text.size()));
  layers_[layer].characters = tts_kx_Utf8_LengthInUtf8chars(text);
  return layers_[layer].text.Assign(text);
}

ErrorCode DepesLayerSet::FillToMaxLayerSet(Selection selection, const Fill& fill) {
  size_t longest = 0;
  for (size_t i = 0; i < layer_count_; ++i) {
    if (selection[i]) longest = std::max(longest, characters(i));
  }
  // Room is made on all chosen layers before the first is padded, so that a failure here leaves
  // none longer than another run expects. Two missing characters with a padding of 3 bytes need 6
  // bytes.
  for (size_t i = 0; i < layer_count_; ++i) {
    if (!selection[i]) continue;
    KX_TRY(PrepareLayer(i, (longest - characters(i)) * PaddingOf(text(i), fill[i]).size()));
  }
  for (size_t i = 0; i < layer_count_; ++i) {
    if (!selection[i]) continue;
    Layer& layer = layers_[i];
    const Utf8Char padding = PaddingOf(layer.text, fill[i]);
    for (; layer.characters < longest; ++layer.characters) KX_TRY(layer.text.Append(padding));
  }
  return kOk;
}

ErrorCode DepesLayerSet::FillToMaxLayerRange(size_t first, size_t last, const Fill& fill) {
  Selection selection;
  for (size_t i = first; i <= last && i < kMaxLayers; ++i) selection[i] = true;
  return FillToMaxLayerSet(selection, fill);
}

// The events are this module's, the codes the rule engine's.
ErrorCode DepesLayerSet::Fail(Reason reason) const {
  return log_.Report(kFeDepesModule.Error(reason), Event::kNoRoom);
}

}  // namespace kx
