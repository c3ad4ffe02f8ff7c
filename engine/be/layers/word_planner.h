// Decides, word by word, where silences are inserted and where the markers go. Counting a
// sentence's slots and filling them both follow it, so the two cannot disagree.
#pragma once

#include <optional>

#include "common/base/vector.h"
#include "common/sentence/sentence.h"

namespace kx {

// A word may stand for text that it does not hold in the sentence: the markers inside a phonetic
// region all stand at the region's start, which is the place of its one word. Audio that the text
// puts behind the start of a word there goes behind the other markers of the place, using `behind`
// for room, and the planner gives it to the next word at another place, so that it plays behind
// the word.
ErrorCode PutAudioBehindWordsAtItsPlace(std::span<MarkerT> markers, Vector<MarkerT>& behind);

struct WordPlan {
  // The silence before the word, if its length is not 0.
  u16 silence_ms = 0;
  size_t silence_markers = 0;  // the last of them is a pause marker
  bool silence_is_recorded = false;

  size_t markers = 0;  // for the word's first slot
  bool is_recorded = false;
};

class WordPlanner {
 public:
  // The leading silence takes the markers at the first one's position.
  explicit WordPlanner(std::span<const MarkerT> markers);
  std::span<const MarkerT> leading_markers() const { return leading_; }
  // What is left for the trailing silence.
  std::span<const MarkerT> remaining_markers() const { return remaining_; }

  // For each spoken word in turn. No silence goes directly behind the leading one.
  WordPlan Plan(Word word, bool follows_leading_silence);

 private:
  std::span<const MarkerT> TakeMarkersUpTo(u32 text_offset);
  std::span<const MarkerT> TakeMarkersFor(u32 text_offset);

  std::span<const MarkerT> leading_;
  std::span<const MarkerT> remaining_;
  u32 origin_ = 0;    // the position of the sentence's text
  u16 pause_ms_ = 0;  // behind the previous word
  // Where the audio at the start of the remaining markers stands behind a word; words there leave
  // it to the next word.
  std::optional<u32> held_place_;
  bool in_recording_ = false;
};

}  // namespace kx
