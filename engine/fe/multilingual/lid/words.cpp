/*
 * Builds the normalised text in one pass over the source and closes each word when the next one
 * begins, or at the end. Closing updates the statistics and notes where acronyms and numbers
 * start. `IsFlat` later finds a word by that offset, so its view must start at the word's first
 * byte and belong to the text of the latest `Assign`.
 */
#include "fe/multilingual/lid/words.h"

#include "common/text/char_class.h"

namespace kx::lid {
namespace {

bool IsBlank(char ch) { return Contains("_ \r\n\x1b", ch); }

// Punctuation is kept inside a word, and where a word is nothing else.
bool KeepsPunctuation(std::string_view text, size_t at) {
  // Inside a word both sides are false, so the apostrophe of "don't" stays. In "(so.) " the
  // bracket starts the word and the last two marks end it, so the sides differ and all three go. A
  // lone "-" both starts and ends its word and stays.
  const bool is_last = at + 1 == text.size() || IsBlank(text[at + 1]);
  const bool only_one_follows =
      Contains(kPunctuation, CharAt(text, at + 1)) && IsBlank(CharAt(text, at + 2));
  const bool starts_word = at == 0 || IsBlank(text[at - 1]);
  return (is_last || only_one_follows) == starts_word;
}

}  // namespace

struct NormalisedText::Word {
  size_t start = 0;
  size_t punctuation = 0;
  bool has_lower_case = false;
  bool has_digit = false;
  bool has_other = false;
  bool ends_in_punctuation = false;
};

ErrorCode NormalisedText::Assign(std::string_view source, LidWordStats& statistics) {
  text.Clear();
  special_count_ = 0;
  statistics = {};
  Word word;
  size_t blanks = 0;
  for (size_t at = 0; at < source.size(); at = tts_kx_utf8_GetNextUtf8Offset(source, at)) {
    const char ch = source[at];
    if (IsBlank(ch)) {
      KX_TRY(text.AppendChar(' '));
      ++blanks;
      continue;
    }
    if (blanks > 0) {
      // One space was written per blank, so taking their number off gives the word's end.
      Close(word, text.size() - std::exchange(blanks, 0), statistics);
      word = {text.size()};
    }
    if (!Contains(kPunctuation, ch)) {
      Utf8Char lower;
      const bool was_capital = tts_kx_utf8_ToLower(source, at, lower);
      const bool is_digit = tts_kx_cstdlib_isdigit(ch);
      KX_TRY(text.Append(lower));
      (is_digit ? word.has_digit : word.has_other) = true;
      word.has_lower_case |= !is_digit && !was_capital;
      word.ends_in_punctuation = false;
    } else if (KeepsPunctuation(source, at)) {
      KX_TRY(text.AppendChar(ch));
      ++word.punctuation;
      word.ends_in_punctuation = true;
    }
  }
  Close(word, text.size() - blanks, statistics);
  return kOk;
}

void NormalisedText::Close(const Word& word, size_t end, LidWordStats& statistics) {
  // Lengths are bytes without kept punctuation: "U.S.A." becomes "u.s.a", and 5 - 2 = 3 makes it
  // an acronym. "MP3" also passes for its digit, while "mp3" fails for its small letters.
  const bool is_acronym = InRange(u32(end - word.start - word.punctuation), 2, 4);
  const bool is_special =
      !word.has_lower_case && (is_acronym || word.ends_in_punctuation || word.has_digit);
  if (is_special && special_count_ < special_offsets_.size())
    special_offsets_[special_count_++] = word.start;
  ++statistics.words;
  if (word.has_other && !word.has_digit) ++statistics.alphabetic_words;
}

bool NormalisedText::IsFlat(std::string_view word) const {
  const auto special = std::span(special_offsets_).first(special_count_);
  return Contains(Slice(word, word.find('@')), '.') || Contains(word, "http") ||
         Contains(word, "ftp") ||
         std::find(special.begin(), special.end(), size_t(word.data() - text.CStr())) !=
             special.end();
}

}  // namespace kx::lid
