// Builds the layers for the rule engine on the caller's side, word by word, and pads them so that
// they stay aligned.
//
//   KX_TRY(layers_.StartWritingToLayers());
//   KX_TRY(layers_.AddToLayer(kPhonemes, phonemes));
//   KX_TRY(layers_.AddToLayer(kPos, "N"));
//   KX_TRY(layers_.FillToMaxAllLayers({kLayerFiller, DepesLayerSet::kRepeatLast}));
#pragma once

#include <array>
#include <bitset>

#include "common/base/mrblstring.h"
#include "common/runtime/log.h"
#include "interfaces/fe_depes.h"

namespace kx {

// A failure leaves the texts as they were. No text that is added may lie in the set itself.
class DepesLayerSet {
 public:
  static constexpr ModuleInfo kModule{"COM_DEPES", "5.0", 226};
  static constexpr size_t kMaxLayers = 9;

  using Selection = std::bitset<kMaxLayers>;
  // The ASCII character that pads each layer. kRepeatLast repeats the layer's last character, or
  // writes fillers when it has none.
  using Fill = std::array<char, kMaxLayers>;
  static constexpr char kRepeatLast = '\0';

  explicit DepesLayerSet(const ResourceBundle& rsrc, size_t layer_count = 0);

  size_t layer_count() const { return layer_count_; }
  void set_layer_count(size_t count) { layer_count_ = std::min(count, kMaxLayers); }

  const mrblstring& text(size_t layer) const { return layers_[layer].text; }
  size_t characters(size_t layer) const { return layers_[layer].characters; }
  size_t GetMaxLayerLenBytes(size_t first, size_t last) const;

  // Empties the layers; the first keeps their memory, the second gives it back.
  ErrorCode StartWritingToLayers();
  void FreeLayers();
  // Makes room for a text of `bytes` on every layer; kNoRoom from 65535 bytes on.
  ErrorCode PrepareLayersForLen(size_t bytes);

  // These two store a tilde as kLayerTilde.
  ErrorCode AddToLayer(size_t layer, std::string_view text) { return Add(layer, text, true); }
  ErrorCode AddToLayerN(size_t layer, std::string_view text, i64 bytes) {
    return AddToLayerGen(layer, text, bytes, true);
  }
  // Adds the first `bytes` of the text, as far as it has them.
  ErrorCode AddToLayerGen(size_t layer, std::string_view text, i64 bytes, bool swap_tildes) {
    return Add(layer, text.substr(0, size_t(std::max<i64>(bytes, 0))), swap_tildes);
  }
  // Inserts the text as it is, `bytes` before the layer's end or at its start.
  ErrorCode InsertBeforeEnd(size_t layer, std::string_view text, i64 bytes);
  // Puts the text, as it is, in place of the layer's.
  ErrorCode Replace(size_t layer, std::string_view text);

  // Pad the chosen layers to as many characters as the longest of them has.
  ErrorCode FillToMaxLayerSet(Selection selection, const Fill& fill);
  ErrorCode FillToMaxLayerRange(size_t first, size_t last, const Fill& fill);
  ErrorCode FillToMaxAllLayers(const Fill& fill) {
    return FillToMaxLayerSet(Selection().set(), fill);
  }

 private:
  struct Layer {
    mrblstring text{Heap()};
    size_t characters = 0;
  };

  ErrorCode Add(size_t layer, std::string_view text, bool swap_tildes);
  ErrorCode PrepareLayer(size_t layer, size_t more_bytes);
  ErrorCode Fail(Reason reason) const;

  Heap heap_;
  Log log_;
  std::array<Layer, kMaxLayers> layers_;
  size_t layer_count_ = 0;
  size_t capacity_ = 0;  // with the terminator
};

}  // namespace kx
