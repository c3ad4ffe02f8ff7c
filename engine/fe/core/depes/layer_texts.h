// The layers as callers see them: UTF-8 texts that count as padded with blanks to one length, and a
// marker byte for each character.
#pragma once

#include "common/text/utf8.h"

namespace kx::depes {

// Gives the characters of a text one by one and passes over malformed bytes.
class CharacterReader {
 public:
  explicit CharacterReader(std::string_view text) : rest_(text) {}

  // 0 at the end.
  char32_t Next() {
    while (!rest_.empty()) {
      const u8 lead = u8(rest_.front());
      const DecodedChar next = lead < 0x80 ? DecodedChar{kOk, lead, 1} : DecodeUtf8(rest_);
      rest_.remove_prefix(std::max<size_t>(next.length, 1));
      if (next.code.ok()) return next.value;
      skipped_ = true;
    }
    return 0;
  }
  bool skipped() const { return skipped_; }

 private:
  std::string_view rest_;
  bool skipped_ = false;
};

class LayerTexts {
 public:
  explicit LayerTexts(Heap heap) : texts_(heap), markers_(heap) {}

  // Makes `count` blank layers.
  ErrorCode Open(size_t count);
  void Close() { *this = LayerTexts(texts_.heap()); }

  size_t count() const { return texts_.size(); }
  // The positions that rules can use on each layer.
  size_t capacity() const { return markers_.size(); }
  size_t length() const { return length_; }
  void set_length(size_t length) { length_ = length; }

  // `text` may lie in one of the layers.
  ErrorCode Set(size_t layer, std::string_view text);
  // Exactly length() characters.
  ErrorCode Get(size_t layer, std::string_view& text);
  // Without the padding. It has room for capacity() characters of any size.
  mrblstring& operator[](size_t layer) { return texts_[layer]; }

  void SetMarkers(ByteSpan markers);
  std::span<u8> markers() { return markers_.span(); }

 private:
  ErrorCode Reserve(size_t capacity);

  Vector<mrblstring> texts_;
  Vector<u8> markers_;
  size_t length_ = 0;
};

}  // namespace kx::depes
