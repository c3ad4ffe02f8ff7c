// The preselection of a voice whose units are grouped by phoneme alone: it costs every unit of the
// wanted half, or those that the triphone cache lists, and keeps the cheapest.
#pragma once

#include "be/uselect/search/candidates.h"
#include "be/uselect/search/target.h"

namespace kx::uselect {

// The units recorded between two neighbours (0 for any). When there are none it does without the
// far neighbour of the half, then without both.
std::optional<PackedArray<u32>> tts_kx_uselect_GetOffsetAndCountInCache3Table(
    const UselVoice& voice, Half half, u8 previous, u8 symbol, u8 next);

class FlatSearch {
 public:
  // With VbParam::kProsodicContextMode, so many candidates are chosen by their syllable.
  static constexpr size_t kSyllableCandidates = 20;

  FlatSearch(Heap heap, const SelectionTarget& target, ResultList& results)
      : target_(target), results_(results), by_syllable_(heap) {}

  ErrorCode Prepare(size_t max_candidates);
  // `previous` are the candidates of the position before.
  void Run(const CandidateList& previous);

 private:
  // The features that a unit must share with the target, when enough units do.
  struct Prefilter {
    bool Passes(ByteSpan features) const;

    struct Test {
      const PreselFeatureEntry* feature = nullptr;  // null for no test
      u8 value = 0;
    };
    std::array<Test, 2> tests{};
    bool needs_syllable = false;
  };
  struct Units;

  const UselVoice& voice() const { return target_.voice(); }
  UnitRef InVoice(u32 unit) const { return {&target_.parts().main(), unit}; }

  void ReadWantedSyllable();
  Units UnitsToExamine() const;
  std::optional<PackedArray<u32>> LookUpTriphone() const;
  bool IgnoresFarNeighbour() const;
  Prefilter ProposedPrefilter() const;
  Prefilter ChoosePrefilter(const Units& units) const;

  bool HasWantedSyllable(UnitRef unit) const;
  bool IsAtSyllableEdge() const;
  Cost CompareSyllables(PreselResult& result);
  std::optional<u32> NeighbourDistance(UnitRef unit) const;
  bool IsNearEnough(u32 context_distance) const;

  void Examine(PreselResult result, Cost extra, const CandidateList& previous);
  Cost DiscontinuityPenalty(UnitRef unit, const CandidateList& previous) const;
  void Prune();
  std::optional<Cost> HistogramThreshold() const;

  const SelectionTarget& target_;
  ResultList& results_;
  ResultList by_syllable_;  // by context distance, then by cost
  size_t capacity_ = 0;
  u64 limit_ = 0;  // a unit that costs so much cannot enter the results
  Cost beam_limit_ = 0;

  std::optional<SyllableContext> syllable_;  // its last four bytes as symbol indexes
  u32 nearest_context_ = 0;                  // since the syllable began
};

}  // namespace kx::uselect
