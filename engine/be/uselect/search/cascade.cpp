/*
 * Fills results_ with the cheapest units for one half of a phoneme, widening the choice of outer
 * neighbour level by level until capacity_ is reached. A unit goes through Consider, which costs
 * it against threshold_, and RetainCandidate, which inserts it and may tighten threshold_ for
 * those that follow. Run clears results_ but not threshold_, capacity_ or visited_, so an object
 * serves a single run. A backward pass does no search of its own and yields just the carried
 * units, besides a named one.
 */
#include "be/uselect/search/cascade.h"

namespace kx::uselect {
namespace {

template <class List>
bool Holds(const List& list, UnitRef unit) {
  return std::any_of(list.begin(), list.end(),
                     [&](const PreselResult& entry) { return entry.ref == unit; });
}

}  // namespace

Cascade::Cascade(const SelectionTarget& target, ResultList& results, size_t max_candidates,
                 Pass pass)
    : target_(target),
      results_(results),
      max_candidates_(max_candidates),
      pass_(pass),
      outer_neighbour_(target.SymbolNear(target.half() == Half::kLeft ? -1 : 1)),
      capacity_(max_candidates) {
  // The other half of the room is for the carried units. A room of one stays: with none, a
  // position that carries nothing would have no candidate.
  if (voice().IsOn(VbParam::kSecondPass) && capacity_ > 1) capacity_ /= 2;
}

void Cascade::Run(const CandidateList& earlier, const CandidateList& later) {
  using enum ContextLevel;
  results_.Clear();
  if (const std::optional<UnitRef>& named = target_.named_unit()) {
    // Skips the threshold test of Consider, so a named unit gets in even at kMaxCost.
    RetainCandidate({.ref = *named, .cost = CalculateUnitCost(*named)});
    if (target_.is_forced()) return;
  }
  if (pass_ == Pass::kBackward) return CarryBackward(earlier, later);
  for (ContextLevel level : {kExact, kFirstSubstitute, kSecondSubstitute, kAny}) {
    // Fullness is tested between levels only. A level that fills the list midway is still searched
    // to its end, so its cheapest units win whatever their order.
    if (results_.size() < capacity_) SearchLevel(level);
  }
  if (pass_ == Pass::kForward) CarryForward(earlier);
}

void Cascade::SearchLevel(ContextLevel level) {
  if (level == ContextLevel::kExact) return SearchContext(outer_neighbour_, level);
  if (level == ContextLevel::kAny) {
    // The counter is wider than a symbol: a u8 would wrap after 255 and never end the loop if
    // max_symbol were 255.
    for (u32 any = voice().min_symbol; any <= voice().max_symbol; ++any)
      SearchContext(u8(any), level);
    return;
  }
  const auto& lists = level == ContextLevel::kFirstSubstitute ? voice().first_substitutes
                                                              : voice().second_substitutes;
  for (u8 substitute : Substitutes(lists[target_.half()])) SearchContext(substitute, level);
}

// The first byte of each string is a neighbour; the bytes behind it, up to the NUL, are its
// substitutes.
ByteSpan Cascade::Substitutes(const NameList& lists) const {
  for (const mrblstring& list : lists) {
    if (u8(list[0]) == outer_neighbour_) return AsBytes(Slice(UpToNul(list), 1));
  }
  return {};
}

void Cascade::SearchContext(u8 neighbour, ContextLevel level) {
  // A neighbour counts at the first level that reaches it. Without this mark kAny would offer the
  // same units again.
  if (visited_[neighbour]) return;
  visited_[neighbour] = true;
  const auto [first, count] =
      voice().units.Range(voice().RangeIndex(target_.symbol(), target_.half(), neighbour));
  for (u32 i = 0; i < count; ++i) Consider({&target_.parts().main(), first + i}, level);
}

template <class List>
bool Cascade::IsCarryingRequired(const List& list) const {
  const auto is_exact = [](const PreselResult& entry) {
    return entry.level == ContextLevel::kExact;
  };
  return list.size() == max_candidates_ / 2 && std::all_of(list.begin(), list.end(), is_exact);
}

void Cascade::CarryBackward(const CandidateList& own, const CandidateList& next) {
  if (!IsCarryingRequired(own)) return;
  capacity_ = max_candidates_;
  const u32 beam = voice().params[VbParam::kBeam];
  // Here results_ holds additions only, so the beam is measured from the first of the position's
  // own list, and RetainCandidate leaves it alone in this pass.
  if (beam != kVbParamOff && !own.empty()) threshold_ = Plus(own.front().cost, beam);
  for (const UnitCandidate& source : next) {
    const DataPart* part = source.ref.part;
    const UnitRef carried{part, part->units->predecessors.GetOr(source.ref.unit, kNoUnit)};
    if (source.level == ContextLevel::kExact && !Holds(own, carried)) {
      Consider(carried, ContextLevel::kCarried);
    }
  }
}

void Cascade::CarryForward(const CandidateList& previous) {
  if (!IsCarryingRequired(results_)) return;
  // This adds room but does not raise threshold_: if the search filled its half, a carried unit
  // must still cost less than the dearest exact one.
  capacity_ = max_candidates_;
  for (const UnitCandidate& source : previous) {
    const UnitRef carried{source.ref.part, source.recording.next};
    if (source.level == ContextLevel::kExact && !Holds(results_, carried)) {
      Consider(carried, ContextLevel::kCarried);
    }
  }
}

Cost Cascade::CalculateUnitCost(UnitRef unit) const {
  return target_.Excludes(unit) ? kMaxCost : target_.CostOf(unit, threshold_);
}

void Cascade::Consider(UnitRef unit, ContextLevel level) {
  const Cost cost = CalculateUnitCost(unit);
  if (cost < threshold_) RetainCandidate({.ref = unit, .cost = cost, .level = level});
}

void Cascade::RetainCandidate(const PreselResult& result) {
  if (!MakeRoomFor(result)) return;
  const size_t rank = results_.InsertSorted(result, capacity_, kByCost);
  const u32 beam = voice().params[VbParam::kBeam];
  // A new best moves the beam: at cost 3000 with a beam of 2000, entries of 5000 or more are
  // dropped, whatever their level.
  if (rank == 0 && pass_ != Pass::kBackward && beam != kVbParamOff) {
    const Cost beam_limit = Plus(result.cost, beam);
    results_.TrimWhile([&](const PreselResult& entry) { return entry.cost >= beam_limit; });
    threshold_ = std::min(threshold_, beam_limit);
  }
  if (results_.size() == capacity_) threshold_ = results_.back().cost;
}

// In a full list a unit can only take the place of the worst one of its own level.
bool Cascade::MakeRoomFor(const PreselResult& result) {
  if (results_.size() < capacity_) return true;
  // The list is sorted, so the first match from the back is the dearest of its level. With exact
  // units at 10 and 50 and a kAny unit at 30, a kAny unit at 20 replaces the 30, but one at 40 is
  // refused although the 50 is dearer.
  for (size_t index = results_.size(); index-- > 0;) {
    if (results_[index].level != result.level) continue;
    if (results_[index].cost <= result.cost) return false;
    results_.Remove(&results_[index]);
    return true;
  }
  return false;
}

}  // namespace kx::uselect
