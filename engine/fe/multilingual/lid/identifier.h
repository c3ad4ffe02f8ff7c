// Cuts text into segments of one script each, and ranks the languages of each segment by their
// cost: 10000 x -ln p, summed over its words from the word table or else their letter trigrams.
#pragma once

#include "fe/multilingual/lid/model.h"
#include "fe/multilingual/lid/words.h"

namespace kx::lid {

struct LidScore {
  LanguageCode language;
  u32 cost = 0;
};

struct LidSegment {
  size_t start;
  size_t end;
  const LidScript* script;
  Vector<LidScore> scores;  // best first
  LidWordStats statistics;
};

// What tips the balance besides the text.
struct Bias {
  LanguageCode main_language;
  bool uses_memory = false;
  LanguageCode memory_language;  // the one identified last
  u32 per_word = 0;              // the cost that it is spared
  bool memory_wins = false;
};

class Identifier {
 public:
  Identifier(const Dictionaries& dictionaries, const Log& log, Heap heap)
      : dictionaries_(dictionaries), log_(log), heap_(heap) {}

  ErrorCode Identify(std::string_view text, const LidLanguageModel& model, const Bias& bias);
  // The whole text as one segment, against all languages of the model, without flat words or bias.
  ErrorCode IdentifyMonolingual(std::string_view text, const LidLanguageModel& model);

  // Of the last identification.
  std::span<const LidSegment> segments() const { return segments_; }

 private:
  ErrorCode CutIntoSegments(std::string_view text);
  ErrorCode AddSegment(size_t start, size_t end, const LidScript& script);
  ErrorCode Score(std::string_view text, LidSegment& segment, const Bias* bias);
  ErrorCode SplitUnknownWords(const LidScript& script, bool keeps_flat_words);
  ErrorCode ScoreWord(std::string_view word, LidSegment& segment, const Bias* bias);
  ErrorCode ScoreTrigrams(std::string_view word, const LidSegment& segment);
  bool IsFlat(std::string_view word) const;
  void Rank(LidSegment& segment) const;
  void Trace(const char* label, std::string_view name, const LidSegment& segment,
             std::span<const u32> costs = {}) const;

  const Dictionaries& dictionaries_;
  Log log_;
  Heap heap_;
  const LidLanguageModel* model_ = nullptr;
  Vector<LidSegment> segments_{heap_};
  NormalisedText words_{heap_};
  mrblstring padded_word_{heap_};
  Vector<u32> word_costs_{heap_};  // for each candidate; 0 where the table has none
  Vector<u32> other_costs_{heap_};
};

}  // namespace kx::lid
