#include "fe/core/depes/layer_texts.h"

#include <cstring>

#include "interfaces/fe_depes.h"

namespace kx::depes {
namespace {

constexpr size_t kFirstCapacity = 1024;
// Positions for each byte of a text, which leaves the rules room to lengthen it.
constexpr size_t kGrowthRoom = 3;

}  // namespace

ErrorCode LayerTexts::Open(size_t count) {
  Close();
  KX_TRY(texts_.Resize(count, texts_.heap()));
  return Reserve(kFirstCapacity);
}

ErrorCode LayerTexts::Reserve(size_t capacity) {
  if (capacity <= this->capacity()) return kOk;
  for (mrblstring& text : texts_) KX_TRY(text.Reserve(capacity * kMaxUtf8Length));
  return markers_.Resize(capacity);
}

ErrorCode LayerTexts::Set(size_t layer, std::string_view text) {
  const size_t capacity = kGrowthRoom * std::min(text.size(), kMaxLayerBytes);
  // The copy comes first, because growing may move the text.
  KX_TRY(texts_[layer].Assign(
      UpToNul(text.substr(0, tts_kx_utf8_GetCurrentUtf8Offset(text, kMaxLayerBytes)))));
  KX_TRY(Reserve(capacity));

  const size_t characters = tts_kx_Utf8_LengthInUtf8chars(texts_[layer]);
  length_ = layer == 0 ? characters : std::max(length_, characters);
  if (layer == 0) {
    for (mrblstring& other : texts_.span().subspan(1)) other.Clear();
  }
  return kOk;
}

ErrorCode LayerTexts::Get(size_t layer, std::string_view& text) {
  mrblstring& own = texts_[layer];
  const size_t characters = tts_kx_Utf8_LengthInUtf8chars(own);
  if (characters < length_) KX_TRY(own.AppendRepeated(' ', length_ - characters));
  text = characters <= length_ ? own.view()
                               : own.view().substr(0, tts_kx_Utf8_LengthInBytes(own, length_));
  return kOk;
}

void LayerTexts::SetMarkers(ByteSpan markers) {
  if (!markers.empty()) std::memmove(markers_.data(), markers.data(), markers.size());
  std::fill(markers_.begin() + markers.size(), markers_.end(), 0);
}

}  // namespace kx::depes
