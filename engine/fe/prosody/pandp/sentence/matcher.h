// Matches rules against the sentence.
//
//   std::optional<size_t> fired;
//   KX_TRY(Matcher(work, Scope::kPhrase, word).FindFirst(work.rules.general_rules.span(), fired));
#pragma once

#include "fe/prosody/pandp/sentence/pandp_sentence.h"

namespace kx::prosody::pandp {

// Which string of its domain an item tests, and what lies to the left and right.
enum class Scope {
  kSingleWord = 1,              // the word's string; neighbours are words
  kSingleWordSpan = 2,          // the label of the span that starts at the word
  kSingleWordAndPosWindow = 3,  // as kSingleWord, but the parts of speech from the word on
  kPhrase = 4,                  // the strings of the chunk that starts there; neighbours are chunks
  kPhraseTypePosAndOrt = 5,     // the sentence's parts of speech, or else its text
};

class Matcher {
 public:
  Matcher(PandPWork& work, Scope scope, size_t word) : work_(work), scope_(scope), word_(word) {}

  ErrorCode Match(const PandPRule& rule, bool& matched);
  ErrorCode Match(const RegexItem& item, bool& matched);
  // A literal key is compared with the word's text.
  ErrorCode Match(const MapKey& key, bool& matched);
  template <class Condition, class Value>
  ErrorCode Match(const Entry<Condition, Value>& entry, bool& matched) {
    return Match(entry.condition, matched);
  }

  // The index of the first of the rules or entries that matches.
  template <class Table>
  ErrorCode FindFirst(const Table& table, std::optional<size_t>& fired) {
    fired.reset();
    for (size_t i = 0; i < table.size() && !fired; ++i) {
      bool matched = false;
      KX_TRY(Match(table[i], matched));
      if (matched) fired = i;
    }
    return kOk;
  }

 private:
  enum class Side { kCurrent, kLeft, kRight };

  ErrorCode MatchContext(const char* name, Side side, Run items, bool& matched);
  ErrorCode MatchItem(const RegexItem& item, bool& matched);
  ErrorCode MatchString(const RegexItem& item, const std::optional<RegexSubject>& text,
                        bool& matched);
  bool TestFlag(const RegexItem& item) const;
  std::optional<RegexSubject> StringAt(size_t word, size_t domain) const;

  // The word that the item looks at; none outside the sentence.
  ErrorCode Locate(std::optional<size_t>& word) const;
  std::optional<size_t> NeighbourWord() const;
  std::optional<size_t> RightChunk() const;
  ErrorCode LeftChunk(std::optional<size_t>& word) const;

  size_t Window(Side side) const { return side_ == side ? window_ : 0; }

  PandPWork& work_;
  Scope scope_;
  size_t word_;
  Side side_ = Side::kCurrent;
  size_t window_ = 0;  // the neighbours that are passed over on that side
};

// Puts the rule, as traces show it, into `work.scratch`.
ErrorCode DescribeRule(PandPWork& work, const PandPRule& rule);

}  // namespace kx::prosody::pandp
