// The preselection of a voice whose units are grouped by phoneme and outer neighbour. It tries the
// wanted neighbour, then its substitutes, then any, until it has enough units; and it can "carry"
// the candidates of an adjoining position on along their recordings.
#pragma once

#include <bitset>

#include "be/uselect/search/candidates.h"
#include "be/uselect/search/target.h"

namespace kx::uselect {

enum class Pass {
  kPlain,
  kBackward,  // a second visit: adds the units recorded before the next position's candidates
  kForward,   // also takes the units recorded behind the previous position's candidates
};

class Cascade {
 public:
  Cascade(const SelectionTarget& target, ResultList& results, size_t max_candidates, Pass pass);

  // `earlier` and `later` are the lists on either side of the join that the pass is about; the
  // target is the position of `earlier` in a backward pass, and else that of `later`.
  void Run(const CandidateList& earlier, const CandidateList& later);

 private:
  const UselVoice& voice() const { return target_.voice(); }

  void SearchLevel(ContextLevel level);
  ByteSpan Substitutes(const NameList& lists) const;
  void SearchContext(u8 neighbour, ContextLevel level);
  template <class List>
  bool IsCarryingRequired(const List& list) const;
  void CarryBackward(const CandidateList& own, const CandidateList& next);
  void CarryForward(const CandidateList& previous);

  Cost CalculateUnitCost(UnitRef unit) const;
  void Consider(UnitRef unit, ContextLevel level);
  void RetainCandidate(const PreselResult& result);
  bool MakeRoomFor(const PreselResult& result);

  const SelectionTarget& target_;
  ResultList& results_;
  const size_t max_candidates_;
  const Pass pass_;
  const u8 outer_neighbour_;  // 0 at the ends of the sentence
  size_t capacity_;
  Cost threshold_ = kMaxCost;  // a unit is kept only below it
  std::bitset<UselVoice::kMaxSymbols> visited_;
};

}  // namespace kx::uselect
