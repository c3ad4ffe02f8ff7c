// Finding one's way among the words and markers of a sentence.
#pragma once

#include "common/sentence/sentence.h"
#include "common/sentence/text_edit.h"

namespace kx::prosody {

// The first real word from this record on, or no record.
Word RealWordFrom(Word record);

// `for (const Word word : RealWords(sentence))`. As with all ranges of records, the current one
// must not be deleted.
class RealWords {
 public:
  struct End {};

  explicit RealWords(const Sentence& sentence) : word_(RealWordFrom(sentence.FirstWord())) {}

  RealWords begin() const { return *this; }
  End end() const { return {}; }
  Word operator*() const { return word_; }
  void operator++() { word_ = RealWordFrom(word_.Next()); }
  bool operator==(End) const { return !word_; }

 private:
  Word word_;
};

// Where one of a sentence's markers stands in the sentence text.
inline i32 PositionInText(std::span<const MarkerT> markers, const MarkerT& marker) {
  return i32(marker.cur_pos - BasePosition(markers));
}

// Goes through the markers of a sentence once.
class MarkerCursor {
 public:
  explicit MarkerCursor(const Sentence& sentence) : markers_(sentence.Markers()) {}

  // Passes, and hands out, the markers in front of a text position.
  std::span<const MarkerT> TakeBefore(i32 position);

 private:
  std::span<const MarkerT> markers_;
  size_t next_ = 0;
};

// For a question that is spoken with a falling tone. A mark that stands alone stays.
void TurnLastQuestionMarkIntoFullStop(const Sentence& sentence);

}  // namespace kx::prosody
