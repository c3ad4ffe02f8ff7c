// Decides which boundaries of a Mandarin sentence are strong: those at punctuation, and as many of
// the weak ones as give phrases of a good length.
#pragma once

#include "common/runtime/log.h"
#include "fe/prosody/weak_phrasing/boundary_search.h"
#include "fe/prosody/weak_phrasing/sp_rules.h"

namespace kx::prosody {

// Lengths are in characters.
struct PhraseLimits {
  size_t min_promoted = 9;      // a weak phrase below this stays weak
  size_t min_split = 20;        // one from this on is split instead
  size_t max_after_joined = 6;  // what may follow a phrase that the rules have joined
  size_t min_part = 9;          // of a phrase that is split
  size_t min_searched = 21;     // a stretch of weak phrases from this on is searched for breaks
  size_t min_after_strong = 6;  // a strong boundary before less than this becomes weak
  size_t rule_count = SpRules::kAllRules;
};

bool tts_kx_doesWordEndInCommaCrf(std::string_view orthography);

class PunctuationPhrasing {
 public:
  PunctuationPhrasing(Heap heap, const Log& log, const SpRules& rules)
      : log_(log), rules_(rules), parts_(heap), search_(heap) {}

  ErrorCode PuncPhrasing(std::span<WeakWord> words, const PhraseLimits& limits);

 private:
  // A word of a phrase that is being split.
  struct Part {
    size_t length;
    bool ends_phrase = false;
  };

  void MarkPunctuation();
  ErrorCode PromoteWeakPhrases();
  ErrorCode SplitPhrase(size_t first, size_t last, size_t length);
  void RecursiveFindSplit(std::span<Part> parts, size_t total) const;
  ErrorCode BreakLongStretches();
  ErrorCode SearchStretch(size_t first, size_t last);
  void DemoteBeforeShortPhrases();

  bool Is(size_t index, BoundaryType type) const { return words_[index].boundary == type; }
  bool RulesHold(size_t index) const {
    return rules_.ApplyRules(words_, index, limits_.rule_count);
  }
  // Of the words from `first` to `last`, without the pause tokens.
  size_t PhraseLength(size_t first, size_t last) const;
  void LogWeakPhrase(size_t first, size_t last, size_t length) const;

  Log log_;
  const SpRules& rules_;
  std::span<WeakWord> words_;
  PhraseLimits limits_;
  Vector<Part> parts_;
  BoundarySearch search_;
};

}  // namespace kx::prosody
