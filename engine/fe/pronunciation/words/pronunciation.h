// What is found out about one word, and the events of the stage that does so.
#pragma once

#include "common/base/mrblstring.h"

namespace kx::words {

enum class Event {
  kOutOfMemory = 34000,
  kUnspeakableCharacter = 34001,
  kUnknownPhoneme = 34002,
  kBadLetterToSound = 34003,
};

struct Pronunciation {
  static constexpr char kSyllableBoundary = '-';

  explicit Pronunciation(Heap heap) : phonemes(heap), part_of_speech(heap), inflection(heap) {}

  void Clear() {
    phonemes.Clear();
    part_of_speech.Clear();
    inflection.Clear();
    unknown = false;
  }

  // Continues the last syllable, unless `more` begins with a boundary.
  ErrorCode AddEnding(std::string_view more) {
    if (phonemes.empty() && more.starts_with(kSyllableBoundary)) more.remove_prefix(1);
    return phonemes.Append(more);
  }
  ErrorCode AddSyllables(std::string_view more) {
    if (!phonemes.empty() && !more.empty() && !more.starts_with(kSyllableBoundary)) {
      KX_TRY(phonemes.AppendChar(kSyllableBoundary));
    }
    return AddEnding(more);
  }

  mrblstring phonemes;
  mrblstring part_of_speech;
  mrblstring inflection;  // case, gender and number
  bool unknown = false;   // the dictionary lacks the word, or a piece of it
};

}  // namespace kx::words
