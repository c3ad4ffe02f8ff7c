// Chooses among the entries of the dictionary "tn" for one key (docs/formats/language-entries.md).
#pragma once

#include "fe/normalise/abbreviations/context_check.h"
#include "fe/support/dictionaries.h"

namespace kx::abbreviations {

enum class Event { kOutOfMemory = 32000, kNoExpansion = 32001, kOnlyRegionTokens = 32002 };

struct Selection {
  std::string_view expansion;  // empty unless exactly one entry is valid
  bool context_was_checked = false;
};

class EntrySelector {
 public:
  EntrySelector(const Dictionaries& dictionaries, const RuleEngine& rules, const Log& log,
                Heap heap)
      : dictionaries_(dictionaries), log_(log), context_(rules, log, heap), entries_(heap) {}

  void set_part_count(u8 count) { part_count_ = count; }

  // The expansion lasts until the next call.
  ErrorCode Select(std::string_view key, const Candidate& candidate, Selection& selection);

 private:
  struct Entry;

  ErrorCode Validate(const Entry& entry, const Candidate& candidate, Selection& selection,
                     bool& valid);
  bool HasSpelling(std::string_view word, std::string_view& pattern) const;
  bool HasPunctuation(std::string_view word, std::string_view pattern) const;
  bool Refuse(const char* reason) const;

  const Dictionaries& dictionaries_;
  const Log& log_;
  ContextCheck context_;
  mrblstring entries_;  // copies, since the rules may use the dictionary service too
  u8 part_count_ = 1;
};

}  // namespace kx::abbreviations
