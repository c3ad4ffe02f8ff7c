// The text-normalisation domain that a word lies in, such as "date" or "spell", and the length of
// the pauses there.
#pragma once

#include "common/runtime/param_container.h"
#include "fe/prosody/common/words.h"

namespace kx::prosody {

inline constexpr std::string_view kNormalDomain = "normal";

constexpr bool IsSpellingDomain(std::string_view domain) { return Contains(domain, "spell"); }

// The type of a WORD_USER_TN record. Phonetic input has that of the text around it.
std::string_view DomainOfRegion(const Sentence& sentence, Word region);

// The parameter "tnpausedur" + domain, if it is set.
std::optional<u32> FindDomainPause(const ParamContainer& params, std::string_view domain);

// That parameter unless it is 0, else the domain's usual pause.
u32 hlp_GetDomainPauseDur(const ParamContainer& params, std::string_view domain);

// Follows the domain from word to word.
class DomainTracker {
 public:
  explicit DomainTracker(const Sentence& sentence);

  // Words are given in the order of the sentence.
  void MoveTo(Word word);

  std::string_view current() const { return current_; }
  std::string_view previous() const { return previous_; }
  // Of the region that covers the word, or of the word when none does.
  u16 region_end() const { return region_end_; }

 private:
  void Enter(Word region);

  Sentence sentence_;
  Word region_;
  Word next_region_;
  std::string_view region_domain_;
  std::string_view current_ = kNormalDomain;
  std::string_view previous_ = kNormalDomain;
  u16 region_end_ = 0;
};

}  // namespace kx::prosody
