// What it costs to play one unit behind another, and which predecessor is the cheapest.
#pragma once

#include "be/uselect/search/candidates.h"

namespace kx::uselect {

// Pitch bytes below this stand for no pitch.
inline constexpr u8 kLowestJoinPitch = 21;

enum class Quantity { kEnergy, kGradient };

// The value that a unit's byte of two nibbles holds for its half.
i8 tts_kx_uselect_extractQuantization(u8 nibbles, Half half, Quantity quantity);

// The heading of a trace of join costs, which lists the voice's terms.
ErrorCode tts_kx_logTransFormatHeader(const UselVoice& voice, mrblstring& text);

// The join between two positions. Neither list may be empty.
class Join {
 public:
  struct Link {
    Cost cost = kUnreachable;  // the predecessor's and the join's
    u8 predecessor = 0;
  };

  Join(const UselVoice& voice, const CandidateList& previous, const CandidateList& current);

  // With `restricted`, an edge that has its join flag set meets only its own neighbour.
  Link CalculateCost(const UnitCandidate& candidate, bool restricted) const;

 private:
  // The weight of a term, or nothing when it does not apply to this join.
  using Term = std::optional<Cost>;
  // A sum of costs, too wide to wrap.
  using Sum = u64;
  static constexpr Sum kRuledOut = kUnreachable;

  u32 Setting(VbParam param) const { return voice_.params[param]; }
  bool IsFree(const CandidateList& current) const;

  // May stop once the sum reaches `best`.
  Sum CostVia(const UnitCandidate& before, const UnitCandidate& after, bool restricted,
              Cost best) const;
  Cost BasePenalty(const UnitCandidate& before, const UnitCandidate& after) const;
  Sum SyllablePenalty(const UnitCandidate& before, const UnitCandidate& after, bool natural) const;
  Sum PitchCost(const UnitCandidate& before, const UnitCandidate& after) const;
  Sum SpectrumCost(const UnitEdge& end, const UnitEdge& start) const;
  Sum GradientCost(i32 before, i32 after) const;
  Sum EnergyCost(i32 before, i32 after) const;
  Cost SyllablePitchCost(const UnitCandidate& before, const UnitCandidate& after) const;

  const UselVoice& voice_;
  const CandidateList& previous_;
  const FeatVectorRecord& phoneme_;  // behind the join
  bool is_free_;
  bool is_voiced_;  // on both sides
  Cost base_penalty_;
  Term pitch_;
  Term spectrum_;
  Term gradient_;
  Term energy_;
  Term syllable_pitch_;
  size_t codebook_ = 0;  // UnitLayout::kOneCodebook
  u32 threshold_weight_ = 0;
};

}  // namespace kx::uselect
