/*
 * Prices the joins between the candidates of two adjoining positions and finds the cheapest
 * predecessor for each. The constructor settles what holds for the whole pair of lists: which
 * terms apply, their weights, and whether the join is free. CalculateCost then runs through the
 * predecessors for one candidate, and CostVia adds the terms up, giving up early once the sum
 * reaches the best found so far. Units that follow each other in a recording skip the acoustic
 * terms, but not those that concern the syllable.
 */
#include "be/uselect/search/join_cost.h"

namespace kx::uselect {
namespace {

constexpr Cost kBrokenSyllablePenalty = 50'000;
// A pitch of greater age is ignored unless kJoinAnyPitch is set.
constexpr u8 kOldestUsablePitch = 14;
constexpr i32 kLevelPitchIndex = UselVoice::kPitchJoinCosts / 2;
constexpr i32 kLastPitchIndex = UselVoice::kPitchJoinCosts - 1;

}  // namespace

// One byte holds the values of both halves, the left in the high four bits. Energy is linear: 0
// gives 3, 5 gives 36 and 15 gives 102. Other quantities grow by squares and carry a sign: 10 is
// step 2 with the sign bit set, so 3 * 3 + 2 = 11 becomes -11. They are never 0, as the smallest
// size is 1.
i8 tts_kx_uselect_extractQuantization(u8 nibbles, Half half, Quantity quantity) {
  const int x = half == Half::kLeft ? nibbles >> 4 : nibbles & 0xF;
  if (quantity == Quantity::kEnergy) return i8((66 * x + 38) / 10);
  const int step = x & 7;  // the fourth bit is the sign
  const int size = (step + 1) * (step + 1) + step;
  return i8(x == step ? size : -size);
}

ErrorCode tts_kx_logTransFormatHeader(const UselVoice& voice, mrblstring& text) {
  using enum TransKind;
  constexpr std::pair<TransKind, const char*> kTerms[] = {
      {kAdjacent, "   TRANS_ADJACENT"},
      {kPitchHisto, "   TRANS_PITCH_HISTO"},
      {kCepstrum, "   TRANS_CEPSTRUM"},
      {kPitchGradient, "   TRANS_GRDPITCH"},
      {kEnergy, "  TRANS_ENERGY_TRANS"},
      {kThresholdsByMark, "   TRANS_PITCH_SYL_TRANS_DIFFERENTIATOR"},
      {kThresholdsByAccent, "    TRANS_PITCH_SYL_TRANS_SMALL"}};
  KX_TRY(
      text.Assign("**** Transition Cost Details ****\n"
                  "Minimal transition cost up to and including left diphone (1) +\n"
                  "(Pure transition cost)\n"));
  // Number 1 is taken by the heading. Terms that the voice lacks use up no number, so with two
  // terms the closing lines show 4 and 5.
  int number = 2;
  for (const auto& [kind, name] : kTerms) {
    // Mirrors the constructor of Join, where thresholds by mark take precedence over those by
    // accent.
    const bool is_overruled = kind == kThresholdsByAccent && voice.Has(kThresholdsByMark);
    if (voice.Has(kind) && !is_overruled) KX_TRY(text.AppendFormat("%s(%d) +\n", name, number++));
  }
  return text.AppendFormat(
      "node cost right (%d)\n = transition cost up to and including right diphone (%d)\n", number,
      number + 1);
}

Join::Join(const UselVoice& voice, const CandidateList& previous, const CandidateList& current)
    : voice_(voice), previous_(previous), phoneme_(*current.phoneme) {
  const FeatVectorRecord& before = *previous.phoneme;
  const bool is_inside_phoneme = previous.half() == Half::kLeft;
  // The weights belong to the phoneme being left, and differ between a join in its middle and one
  // at its end.
  const auto& weights = is_inside_phoneme ? before.left_join_weights : before.right_join_weights;
  const auto term = [&](TransKind kind) {
    // An absent term stays empty, which makes CostVia skip it.
    return voice.Has(kind) ? Term(weights[voice.trans_slots[kind]]) : std::nullopt;
  };
  is_free_ = IsFree(current);
  is_voiced_ = voice.IsVoiced(before.symbol) && voice.IsVoiced(phoneme_.symbol);
  base_penalty_ = weights[UselVoice::kAdjacentSlot];
  pitch_ = term(TransKind::kPitchHisto);
  energy_ = term(TransKind::kEnergy);
  if (is_voiced_) gradient_ = term(TransKind::kPitchGradient);

  if (voice.codebooks.size != 0) spectrum_ = weights[UselVoice::kCepstrumSlot];
  if (voice.layout() == UnitLayout::kOneCodebook && voice.IsOn(VbParam::kCodebookByHalf) &&
      is_inside_phoneme) {
    codebook_ = 1;
    if (voice.IsSafe(before.symbol)) spectrum_.reset();
  }

  const TransKind by_syllable = voice.Has(TransKind::kThresholdsByMark)
                                    ? TransKind::kThresholdsByMark
                                    : TransKind::kThresholdsByAccent;
  // Applies only on entering a vowel from the phoneme before it, not between the vowel's own
  // halves.
  if (voice.Has(by_syllable) && voice.IsVowel(phoneme_.symbol) && !is_inside_phoneme) {
    syllable_pitch_ = term(by_syllable);
    threshold_weight_ = voice.threshold_weights[voice.trans_slots[by_syllable]];
  }
}

bool Join::IsFree(const CandidateList& current) const {
  const u8 before = previous_.phoneme->symbol, after = phoneme_.symbol;
  // The first candidate speaks for its whole list. With kJoinShifts on, both lists must therefore
  // hold at least one.
  const bool is_flagged =
      voice_.IsOn(VbParam::kJoinShifts) && (previous_.front().recording.end.join_shift != 0 ||
                                            current.front().recording.start.join_shift != 0);
  if ((before == kSilenceSymbol || after == kSilenceSymbol) && !is_flagged) return true;
  return voice_.IsOne(VbParam::kEarlyEmission) && current.half() == Half::kRight &&
         voice_.IsSafe(after);
}

Join::Link Join::CalculateCost(const UnitCandidate& candidate, bool restricted) const {
  const bool is_sorted = voice_.IsOne(VbParam::kSortCandidates);
  Link best;
  for (size_t index = 0; index < previous_.size(); ++index) {
    const UnitCandidate& before = previous_[index];
    if (before.cost >= best.cost) {
      // In a sorted list the later predecessors cost at least as much, and a join never lowers a
      // cost, so none of them can win.
      if (is_sorted) break;
      continue;
    }
    const Sum cost = is_free_ ? before.cost : CostVia(before, candidate, restricted, best.cost);
    // Equal costs keep the earlier predecessor. The index is stored in a u8, so the previous list
    // may hold at most 256 candidates.
    if (cost < best.cost) best = {Cost(cost), u8(index)};
  }
  return best;
}

// The terms that are cheap to compute come first.
Join::Sum Join::CostVia(const UnitCandidate& before, const UnitCandidate& after, bool restricted,
                        Cost best) const {
  const UnitEdge &end = before.recording.end, &start = after.recording.start;
  Sum sum = before.cost;
  bool natural = before.IsFollowedBy(after.ref);
  if (!natural) {
    if (restricted && (end.join_shift != 0 || start.join_shift != 0)) return kRuledOut;
    const Cost penalty = BasePenalty(before, after);
    // From here on an allowed extension counts as natural too: it pays a share of the penalty and
    // is spared the acoustic terms.
    natural = !before.successors.empty() && before.MayBeFollowedBy(after.ref);
    sum += natural ? Percent(penalty, Setting(VbParam::kExtensionJoinPercent)) : penalty;
  }
  if (voice_.IsOn(VbParam::kProsodicContextMode)) sum += SyllablePenalty(before, after, natural);
  if (!natural) {
    if (pitch_ && sum < best) sum += PitchCost(before, after);
    if (spectrum_ && sum < best) sum += SpectrumCost(end, start);
    if (gradient_ && sum < best) sum += GradientCost(before.gradient, after.gradient);
    if (energy_ && sum < best) sum += EnergyCost(before.energy, after.energy);
  }
  if (syllable_pitch_ && sum < best) sum += SyllablePitchCost(before, after);
  return sum;
}

Cost Join::BasePenalty(const UnitCandidate& before, const UnitCandidate& after) const {
  if (!voice_.IsOne(VbParam::kJoinShifts)) return base_penalty_;
  const int shift = before.recording.end.join_shift + after.recording.start.join_shift;
  // Each step of shift doubles the penalty: 1000 with shifts of 1 and 2 becomes 8000. The shift is
  // done in 64 bits so that a large result saturates instead of wrapping.
  return Saturated(u64{base_penalty_} << shift);
}

// Favours syllables that were recorded whole. Units that are listed for their syllable alone can
// be entered and left only at its edges.
Join::Sum Join::SyllablePenalty(const UnitCandidate& before, const UnitCandidate& after,
                                bool natural) const {
  // At the end of a syllable even a natural join is charged if the next unit does not match its
  // own syllable.
  if (previous_.ends_syllable()) {
    return after.matches_syllable || phoneme_.symbol == kSilenceSymbol ? 0 : kBrokenSyllablePenalty;
  }
  if (before.listed_for_syllable != after.listed_for_syllable) return kRuledOut;
  if (natural) return 0;
  if (before.listed_for_syllable) return kRuledOut;
  // Leaving a matching syllable that has been unbroken so far costs extra; once it is broken,
  // further joins inside it do not.
  return before.is_unbroken && before.matches_syllable ? kBrokenSyllablePenalty : 0;
}

Join::Sum Join::PitchCost(const UnitCandidate& before, const UnitCandidate& after) const {
  const i32 end = before.recording.end.pitch, start = after.recording.start.pitch;
  const auto cost_at = [&](i32 index) { return Sum{*pitch_} * voice_.pitch_join_costs[index]; };
  const bool is_unknown = std::min(end, start) < kLowestJoinPitch;
  // Between voiced phonemes a missing pitch is priced as ten times the last table entry, so it
  // cannot pass for a cheap join. This comes before the test of age and ignores the limit.
  if (is_unknown && is_voiced_) return cost_at(kLastPitchIndex) * kTenfold;
  const bool is_old = before.pitch_age > kOldestUsablePitch;
  if ((is_unknown || is_old) && !voice_.IsOne(VbParam::kJoinAnyPitch)) return 0;

  const u32 step = Difference(start, end);
  if (step > Setting(VbParam::kPitchJoinLimit)) return kRuledOut;
  // The middle of the table stands for no change: a rise of 10 reads ten entries above it, a fall
  // of 10 ten below. Steps that lead out of the table use its outermost entry.
  return cost_at(std::clamp(kLevelPitchIndex + start - end, 0, kLastPitchIndex)) *
         KneeFactor(step, Setting(VbParam::kPitchJoinKnee));
}

Join::Sum Join::SpectrumCost(const UnitEdge& end, const UnitEdge& start) const {
  const Codebooks& books = voice_.codebooks;
  const u32 knee = Setting(VbParam::kSpectrumKnee);
  if (voice_.layout() == UnitLayout::kOneCodebook) {
    const u32 distance = books.Between(codebook_, end.codeword, start.codeword);
    if (distance > Setting(VbParam::kSpectrumLimit)) return kRuledOut;
    return Sum{*spectrum_} * distance * KneeFactor(distance, knee);
  }
  u32 distance = 0;
  for (size_t book = 0; book < kCodebooks; ++book) {
    // The crosswise comparison counts double. Distances of 5, 4 and 6, in the order written, make
    // 10 + 4 + 6 = 20 for this book.
    distance += 2 * books.Between(book, end.earlier[book], start.later[book]) +
                books.Between(book, end.later[book], start.later[book]) +
                books.Between(book, end.earlier[book], start.earlier[book]);
  }
  // The knee is held against a tenth of the sum. A total of 300 costs 600 times the weight, or
  // 6000 times if the knee is below 30.
  return Sum{*spectrum_} * distance * 2 * KneeFactor(distance / 10, knee);
}

Join::Sum Join::GradientCost(i32 before, i32 after) const {
  const u32 step = Difference(before, after);
  if (step > Setting(VbParam::kGradientLimit)) return kRuledOut;
  // A change of sign is a turn of the melody; a zero on either side is not. From -3 to 4 the step
  // of 7 counts as 70, and as 700 if it also exceeds the knee.
  const bool turns = before * after < 0;
  return Sum{*gradient_} * step * KneeFactor(step, Setting(VbParam::kGradientKnee)) *
         (turns ? kTenfold : 1);
}

Join::Sum Join::EnergyCost(i32 before, i32 after) const {
  constexpr u32 kScale = 10;
  const u32 step = Difference(before, after);
  if (step > Setting(VbParam::kEnergyLimit)) return kRuledOut;
  // A step of 4 counts as 40, or as 400 beyond the knee.
  return Sum{*energy_} * step * kScale * KneeFactor(step, Setting(VbParam::kEnergyKnee));
}

// A step from the last nucleus is free between the inner thresholds, grows dearer towards the outer
// ones, and costs tenfold beyond them.
Cost Join::SyllablePitchCost(const UnitCandidate& before, const UnitCandidate& after) const {
  if (before.syllable_anchor == UnitCandidate::kNoPitch ||
      after.syllable_pitch == UnitCandidate::kNoPitch) {
    return 0;
  }
  const i32 step = after.syllable_pitch - before.syllable_anchor;
  const auto [lowest, low, high, highest] = phoneme_.thresholds;
  // With thresholds of -40, -10, 20 and 60 and a weight of 100, a step of 30 gives 10 * 100 / 40 =
  // 25 and one of -25 gives 15 * 100 / 30 = 50.
  const auto ramp = [&](i32 inner, i32 outer) {
    return Difference(step, inner) * threshold_weight_ / Difference(outer, inner);
  };
  const u32 beyond = kTenfold * threshold_weight_;
  // The order of the tests keeps the ramps from dividing by zero: where an inner and an outer
  // threshold coincide, an earlier branch has already taken the step. The upper bound itself
  // counts as beyond, the lower one still lies on the ramp.
  const u32 size = step >= highest  ? beyond
                   : step >= high   ? ramp(high, highest)
                   : step >= low    ? 0
                   : step >= lowest ? ramp(low, lowest)
                                    : beyond;
  return Times(*syllable_pitch_, size);
}

}  // namespace kx::uselect
