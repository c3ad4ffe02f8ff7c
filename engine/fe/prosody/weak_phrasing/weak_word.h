// What Mandarin weak phrasing knows of a word.
#pragma once

#include "common/text/utf8.h"
#include "fe/prosody/common/phrasing.h"

namespace kx::prosody {

struct WeakWord {
  std::string_view orthography;
  std::string_view pos = {};
  BoundaryType boundary = BoundaryType::kUnset;
  std::string_view phonemes = {};
  std::string_view document_class = {};
};

// As many of the first, or last, characters as the text has.
inline std::string_view FirstCharacters(std::string_view text, size_t count) {
  return text.substr(0, tts_kx_Utf8_LengthInBytes(text, count));
}
inline std::string_view LastCharacters(std::string_view text, size_t count) {
  const size_t length = tts_kx_Utf8_LengthInUtf8chars(text);
  return Slice(text, tts_kx_Utf8_LengthInBytes(text, length - std::min(count, length)));
}

}  // namespace kx::prosody
