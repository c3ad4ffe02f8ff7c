// The punctuation at the ends of a word, by the language's own set of marks.
#pragma once

#include "common/text/utf8.h"
#include "fe/support/dictionaries.h"

namespace kx {

// The length of the punctuation that the text begins with.
inline size_t LeadingPunctuation(const Dictionaries& dictionaries, std::string_view text) {
  size_t end = 0;
  while (end < text.size() && dictionaries.IsPunctuation(text.substr(end))) {
    end = tts_kx_utf8_GetNextUtf8Offset(text, end);
  }
  return end;
}

inline std::string_view WithoutTrailingPunctuation(const Dictionaries& dictionaries,
                                                   std::string_view text) {
  while (!text.empty()) {
    const size_t last = tts_kx_utf8_GetPreviousValidUtf8Offset(text, text.size() - 1);
    if (!dictionaries.IsPunctuation(text.substr(last))) break;
    text = text.substr(0, last);
  }
  return text;
}

// A view into the text; empty when all of it is punctuation.
inline std::string_view WithoutPunctuation(const Dictionaries& dictionaries,
                                           std::string_view text) {
  return WithoutTrailingPunctuation(dictionaries,
                                    text.substr(LeadingPunctuation(dictionaries, text)));
}

}  // namespace kx
