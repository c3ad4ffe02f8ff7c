// Hand-written rules that keep a word together with the next one. A rule holds at a word when all
// its conditions do; each tests the word at an offset from it against some alternatives:
//
//   0_last-pos(v|p)^1_first-character(的) --> anything
//
// docs/formats/prosody.md describes the file.
#pragma once

#include "common/datafiles/riff_reader.h"
#include "fe/prosody/weak_phrasing/weak_word.h"

namespace kx::prosody {

class SpRules {
 public:
  static constexpr u32 kForm = FourCC("SPDT");
  static constexpr u32 kVersion = RiffVersion(5, 2, 4);
  static constexpr size_t kAllRules = SIZE_MAX;

  explicit SpRules(Heap heap) : conditions_(heap), rule_ends_(heap) {}

  // Replaces the rules by those of the file.
  ErrorCode Load(mrblriff_reader& riff);
  // A malformed rule is left out, and is no failure.
  ErrorCode AddPhrasingRule(std::string_view line);
  void Clear();
  size_t size() const { return rule_ends_.size(); }

  // Whether one of the first `rule_limit` rules holds at the word.
  bool ApplyRules(std::span<const WeakWord> words, size_t index,
                  size_t rule_limit = kAllRules) const;

 private:
  using Predicate = bool (*)(const WeakWord& word, std::string_view alternative);

  struct Condition {
    Predicate predicate;
    u16 offset;
    mrblstring alternatives;

    bool HoldsAt(std::span<const WeakWord> words, size_t index) const;
  };

  ErrorCode LoadLines(const mrblriff_reader& riff, ByteReader in);
  ErrorCode AddCondition(std::string_view text);

  Vector<Condition> conditions_;
  Vector<u32> rule_ends_;  // in conditions_
};

}  // namespace kx::prosody
