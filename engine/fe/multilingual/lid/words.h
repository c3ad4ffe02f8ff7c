// Turns text into the words that the identification tables know: in lower case, separated by
// spaces, without the punctuation around them.
#pragma once

#include "common/base/mrblstring.h"

namespace kx::lid {

inline constexpr std::string_view kPunctuation = "[]!+|@*\\.()?,;:<>{}\"#`=$%&^/'-";
inline constexpr std::string_view kWordSeparators = " \t\n";

struct LidWordStats {
  u32 found_percentage() const { return words > 0 ? found_words * 100 / words : 0; }

  u32 words = 0;
  u32 alphabetic_words = 0;  // those without a digit
  u32 found_words = 0;       // in the word table
};

class NormalisedText {
 public:
  explicit NormalisedText(Heap heap) : text(heap) {}

  ErrorCode Assign(std::string_view source, LidWordStats& statistics);

  // Whether a word, a view of `text`, says nothing about its language: an address, an acronym or a
  // number.
  bool IsFlat(std::string_view word) const;

  mrblstring text;

 private:
  struct Word;
  void Close(const Word& word, size_t end, LidWordStats& statistics);

  // Only the first acronyms and numbers are recognised.
  std::array<size_t, 10> special_offsets_{};
  size_t special_count_ = 0;
};

}  // namespace kx::lid
