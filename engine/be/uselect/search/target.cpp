/*
 * Turns one position of a sentence into a short list of feature targets and prices units against
 * it. ExtractFeatFromMsg has to run first: it stores the position, settles the named unit, and
 * fills features_ with those features that can cost something there. CostOf then sums their
 * distances for one unit after another, and Excludes tells which units are out of the question.
 * The object keeps a pointer to the sentence, which must stay alive and unmoved meanwhile. The two
 * percentiles outlast a position and are dropped only by OnPartsChanged.
 */
#include "be/uselect/search/target.h"

#include <numeric>

#include "be/uselect/voice/codes.h"

namespace kx::uselect {
namespace {

// On the scale of the fuzzy tables' values: without a listed value, a unit that differs costs 100
// times the weight.
constexpr u32 kMismatch = 100;
constexpr Cost kUnknownPitchCost = 500'000;
constexpr u32 kPitchWeightScale = 1000;
constexpr u32 kDurationWeightScale = 10;
// As a unit's sentence type.
constexpr u8 kUnusableUnit = 255;

// Two values of a fuzzy table that stand for a cost that no weight changes.
constexpr u16 kSevereMismatch = 150;
constexpr u16 kWorstMismatch = 200;
constexpr Cost kSevereMismatchCost = 5'000'000;
constexpr Cost kWorstMismatchCost = 15'000'000;

// A kind that has no row in kFeatureBytes keeps a null member pointer, for which TargetValue
// answers 0.
constexpr auto kFieldByKind = [] {
  EnumArray<PreselKind, u8 FeatVectorRecord::*, kPreselKinds> fields{};
  // Backwards, so that a value's row replaces that of its spread.
  for (size_t row = kFeatureBytes.size(); row-- > 0;) {
    fields[kFeatureBytes[row].kind] = kFeatureBytes[row].field;
  }
  return fields;
}();

Cost FuzzyDistance(const FeatureTarget& target, u8 unit_byte) {
  const u8 value = target.feature.width == CHAR_BIT ? unit_byte : target.feature.FieldOf(unit_byte);
  const std::optional<u16> listed = target.fuzzy_table != nullptr
                                        ? target.fuzzy_table->Lookup(target.value, value)
                                        : std::nullopt;
  // Without a table, or for a pair that the table does not list, only equality counts. With a
  // weight of 30, a listed 40 costs 30 * 40 = 1200 and an unlisted mismatch 30 * 100 = 3000.
  if (!listed) return value == target.value ? 0 : Times(target.weight, kMismatch);
  if (target.feature.distance == Distance::kFixedPenalty) {
    if (*listed == kSevereMismatch) return kSevereMismatchCost;
    if (*listed == kWorstMismatch) return kWorstMismatchCost;
  }
  return Times(target.weight, *listed);
}

// The distance is squared and measured in variances, then scaled by the knee's factor. With weight
// 2000, a wanted 120, a unit at 110 and variance 25, it is 2000 * 100 / 25 = 8000 before that
// factor. The variance must not be 0.
Cost SquaredDistance(const FeatureTarget& target, u8 value) {
  const u32 difference = Difference(target.value, value);
  return Times(Times(target.weight, difference * difference) / target.variance,
               KneeFactor(difference, target.knee));
}

Cost PitchDistance(const FeatureTarget& target, u8 pitch) {
  // The upper bound is tested first and excludes the lower one. By default neither can be crossed:
  // no byte is above kNoBound or below 0.
  const Cost penalty = pitch > target.upper_bound   ? target.upper_penalty
                       : pitch < target.lower_bound ? target.lower_penalty
                                                    : 0;
  const bool is_unknown = pitch == 0 && target.weight != 0;
  return Plus(is_unknown ? kUnknownPitchCost : SquaredDistance(target, pitch), penalty);
}

// A spread of 0 gives 1, since SquaredDistance divides by the result.
constexpr u32 VarianceOf(u8 spread) { return std::max(1, spread * spread); }

// What a bias weight of 100 percent is.
Cost BiasBase(const UselVoice& voice) {
  constexpr u32 kFactor = 5;
  constexpr Cost kUsualWeight = 1000;
  // The accent type goes before the syllable role, and the first that the voice has decides. A
  // voice with neither gets 1000 * 5 = 5000.
  for (PreselKind kind : {PreselKind::kAccentType, PreselKind::kSyllableRole}) {
    if (voice.Has(kind)) return Times(voice.presel_weights[voice.presel_slots[kind]], kFactor);
  }
  return kUsualWeight * kFactor;
}

// Visits one range for each half, or, when the voice splits its ranges by context, one for each
// half and each neighbour in the alphabet. Either way the caller sees the symbol's units in both
// halves.
template <class Visit>
void ForEachRangeOf(const UselVoice& voice, u8 symbol, Visit visit) {
  for (Half half : kHalves) {
    if (!voice.IsOn(VbParam::kRangesByContext)) {
      visit(voice.RangeIndex(symbol, half));
      continue;
    }
    for (char neighbour : voice.alphabet) visit(voice.RangeIndex(symbol, half, u8(neighbour)));
  }
}

}  // namespace

Cost FeatureTarget::DistanceTo(u8 unit_byte) const {
  switch (feature.distance) {
    case Distance::kContext:
      return Times(weight, context_table->Between(value, unit_byte));
    case Distance::kPitch:
      return PitchDistance(*this, unit_byte);
    case Distance::kDuration:
      return SquaredDistance(*this, unit_byte);
    case Distance::kUnitBias:
      // Here the feature's shift picks a single bit of the byte, and a unit that has it set pays
      // the plain weight.
      return feature.shift < CHAR_BIT && (unit_byte >> feature.shift & 1) != 0 ? weight : 0;
    default:
      return FuzzyDistance(*this, unit_byte);
  }
}

u8 uselect_GetP95Value(const DataParts& parts, PreselKind kind) {
  const UselVoice& voice = parts.voice();
  const PreselFeatureEntry* feature = voice.Feature(kind);
  if (feature == nullptr) return 0;
  // A histogram with a counter for each byte value, which the partial sum below turns into the
  // number of units at or below that value.
  std::array<u64, UINT8_MAX + 1> counts{};
  for (u8 symbol : AsBytes(voice.alphabet)) {
    if (kind == PreselKind::kPitch ? !voice.IsVoiced(symbol) : symbol == kSilenceSymbol) continue;
    ForEachRangeOf(voice, symbol, [&](u32 range) {
      for (const DataPart& part : parts.all()) {
        const auto [first, count] = part.units->Range(range);
        for (u32 i = 0; i < count; ++i) ++counts[feature->FieldIn(part.units->features[first + i])];
      }
    });
  }
  std::partial_sum(counts.begin(), counts.end(), counts.begin());
  if (counts.back() == 0) return 0;
  // Finds the first value whose running count exceeds 95 percent of the total. For 200 units that
  // is the first count above 190. The last count always exceeds the threshold when it is not 0, so
  // the result stays within a byte.
  return u8(std::upper_bound(counts.begin(), counts.end(), counts.back() * 95 / 100) -
            counts.begin());
}

// ApplyBias computes a percentile once and reuses it at later positions, so this must be called
// when the parts change, or biases would be measured against the old units.
void SelectionTarget::OnPartsChanged() {
  pitch_percentile_.reset();
  duration_percentile_.reset();
}

ErrorCode SelectionTarget::ExtractFeatFromMsg(const SentenceInput& sentence, size_t position) {
  sentence_ = &sentence;
  position_ = position;
  sentence_type_ = voice().Feature(PreselKind::kSentenceType);
  no_reuse_ =
      settings_.no_reuse_weight != 0 ? sentence.no_reuse_biases.GetElemAt(position) : nullptr;
  // Relies on sentence_ and position_, which half() and record() read. Likewise, sentence_type_
  // has to be set before AimAtPitch gets to the pitch bounds.
  KX_TRY(FindNamedUnit());

  feature_count_ = 0;
  for (size_t slot = 0; slot < voice().presel_count; ++slot) {
    const PreselFeatureEntry& feature = voice().presel[slot];
    // The entry counts only once feature_count_ moves past it. A feature that cannot cost anything
    // is overwritten by the next one, and the assignment resets its bounds, variance and tables.
    FeatureTarget& target = features_[feature_count_];
    target = {.feature = feature,
              .value = TargetValue(feature.kind),
              .weight = record().presel_weights[slot],
              .fuzzy_table = voice().fuzzy_tables.GetElemAt(record().fuzzy_tables[slot])};
    if (feature.distance == Distance::kPitch) KX_TRY(AimAtPitch(target));
    if (feature.distance == Distance::kDuration) KX_TRY(AimAtDuration(target));
    if (feature.distance == Distance::kContext) {
      target.context_table =
          &voice().ContextTable(voice().symbol_index[symbol()], half(), NeighbourOf(feature.kind));
    }
    // Asked last, because aiming at pitch or duration can replace both the value and the weight
    // that CanCost looks at.
    if (CanCost(target)) ++feature_count_;
  }
  return kOk;
}

// A prompt's unit goes before a frozen one, unless it is unit 0 or only preferred. A prompt's unit
// that the voice does not have, as a database made for another voice may name, is left out.
ErrorCode SelectionTarget::FindNamedUnit() {
  u32 id = half() == Half::kLeft ? record().prompt_units.first : record().prompt_units.second;
  if (id != kNoUnit && !parts_.splitGID(id & ~kPreferredUnit)) id = kNoUnit;
  const u32* frozen = sentence_->frozen_units.GetElemAt(position_);
  // Read as signed, an id with its top bit set is negative, so a single comparison covers such ids
  // and unit 0.
  if (i32(id) < 1 && frozen != nullptr && *frozen != kNoUnit) id = *frozen;
  is_forced_ = (id & kPreferredUnit) == 0;
  named_unit_ = id != kNoUnit ? parts_.splitGID(id & ~kPreferredUnit) : std::nullopt;
  // Only a frozen unit can fail here, since a prompt's unknown unit has already become kNoUnit
  // above.
  return id == kNoUnit || named_unit_ ? kOk : kBadInput;
}

std::optional<u8> SelectionTarget::ValueOf(PreselKind kind) const {
  return voice().Has(kind) ? std::optional(TargetValue(kind)) : std::nullopt;
}

u8 SelectionTarget::TargetValue(PreselKind kind) const {
  const auto symbol_near = [&](int offset) {
    return sentence_->SymbolNear(position_, offset, kSilenceSymbol);
  };
  switch (kind) {
    // These four give the index of a phoneme and stop at a silence, through ContextPhoneme. The
    // symbol kinds below give the raw symbol at a fixed distance, whatever lies between. Beyond
    // the sentence both see silence.
    case PreselKind::kPreviousPhoneme:
    case PreselKind::kNextPhoneme:
    case PreselKind::kSecondPreviousPhoneme:
    case PreselKind::kSecondNextPhoneme:
      return voice().symbol_index[ContextPhoneme(NeighbourOf(kind))];
    case PreselKind::kPreviousSymbol:
      return symbol_near(-1);
    case PreselKind::kNextSymbol:
      return symbol_near(1);
    case PreselKind::kSecondPreviousSymbol:
      return symbol_near(-2);
    case PreselKind::kSecondNextSymbol:
      return symbol_near(2);
    default:
      return kFieldByKind[kind] != nullptr ? record().*kFieldByKind[kind] : 0;
  }
}

// Nothing is heard across a silence, nor from one half of it to the other.
u8 SelectionTarget::ContextPhoneme(Neighbour neighbour) const {
  const bool looks_back =
      neighbour == Neighbour::kPrevious || neighbour == Neighbour::kSecondPrevious;
  const int step = looks_back ? -1 : 1;
  // The left half of a silence knows only what comes before it, and the right half only what comes
  // after.
  if (is_silence() && looks_back == (half() == Half::kRight)) return kSilenceSymbol;
  const u8 nearest = sentence_->SymbolNear(position_, step, kSilenceSymbol);
  // A silence next door hides what is behind it: in "a, silence, k" the second previous phoneme of
  // k is silence, not a. The comparison needs kPrevious and kNext to stand before the two second
  // neighbours in the enum.
  if (nearest == kSilenceSymbol || neighbour <= Neighbour::kNext) return nearest;
  return sentence_->SymbolNear(position_, 2 * step, kSilenceSymbol);
}

ErrorCode SelectionTarget::AimAtPitch(FeatureTarget& target) {
  // The bias may put a new weight in place of the phoneme's, so it has to come before the scaling,
  // which applies to either.
  KX_TRY(ApplyBias(&ProsodyBias::pitch, settings_.pitch_bias_weight, pitch_percentile_, target));
  target.weight = Times(target.weight, kPitchWeightScale);
  target.variance = VarianceOf(record().pitch_spread);
  target.knee = voice().params[VbParam::kPitchKnee];
  if (voice().IsOn(VbParam::kPitchBounds) && voice().IsVowel(symbol()) &&
      ValueOf(PreselKind::kSyllableRole) == SyllableRole::kSentenceFinal) {
    SetPitchBounds(target);
  }
  return kOk;
}

void SelectionTarget::SetPitchBounds(FeatureTarget& target) const {
  if (sentence_type_ == nullptr) return;
  // The bounds are flat lists of a penalty and a bound for each sentence type, so type 3 reads
  // elements 6 and 7.
  const size_t pair = 2 * record().sentence_type;
  target.upper_penalty = voice().upper_pitch_bounds.GetOr(pair, 0);
  // Without a penalty the bound stays at kNoBound. A bound of 0 would send every known pitch into
  // the upper case of PitchDistance, at no cost, and the lower penalty would never apply.
  if (target.upper_penalty != 0) target.upper_bound = voice().upper_pitch_bounds.GetOr(pair + 1, 0);
  target.lower_penalty = voice().lower_pitch_bounds.GetOr(pair, 0);
  target.lower_bound = voice().lower_pitch_bounds.GetOr(pair + 1, 0);
}

ErrorCode SelectionTarget::AimAtDuration(FeatureTarget& target) {
  if (is_silence()) {
    // A wanted duration of 0 makes CanCost drop the feature.
    target.value = 0;
    return kOk;
  }
  KX_TRY(ApplyBias(&ProsodyBias::duration, settings_.duration_bias_weight, duration_percentile_,
                   target));
  target.weight = Times(target.weight, kDurationWeightScale);
  target.variance = VarianceOf(record().duration_spread);
  target.knee = voice().params[VbParam::kDurationKnee];
  return kOk;
}

ErrorCode SelectionTarget::ApplyBias(ProsodyBias::Change ProsodyBias::*change, u32 weight_percent,
                                     std::optional<u8>& percentile, FeatureTarget& target) const {
  using Change = ProsodyBias::Change;
  const ProsodyBias* bias = sentence_->prosody_biases.GetElemAt(position_);
  const auto [mode, percent] = bias != nullptr ? bias->*change : Change();
  // Without a bias, the phoneme's own value and weight stand.
  if (mode == Change::kIgnore || percent == 0) return kOk;
  const std::optional<UnitRef> reference = parts_.splitGID(bias->unit);
  if (!reference) return kBadInput;
  // This goes through the units of all parts, so it waits until a bias needs it and is then kept.
  if (!percentile) percentile = uselect_GetP95Value(parts_, target.feature.kind);

  const i32 value = target.feature.FieldIn(reference->features());
  const i32 share = mode == Change::kRaise ? percent : mode == Change::kKeep ? 0 : -percent;
  // Moves the reference unit's value by a share of its distance from the percentile. From 100 with
  // a percentile of 140, 50 percent gives 100 + 40 * 50 / 100 = 120 when raised and 80 when
  // lowered. The distance has no sign, so raising goes up even from above the percentile. The cast
  // keeps the product signed for a negative share.
  target.value = u8(value + i32(Difference(value, *percentile)) * share / 100);
  target.weight = Percent(BiasBase(voice()), weight_percent);
  return kOk;
}

bool SelectionTarget::CanCost(const FeatureTarget& target) const {
  const bool has_weight = target.weight != 0;
  switch (target.feature.distance) {
    case Distance::kPitch:
      // Even without weight, a pitch outside the sentence type's bounds costs its penalty.
      return voice().IsVoiced(symbol()) &&
             (has_weight || target.upper_penalty != 0 || target.lower_penalty != 0);
    case Distance::kDuration:
      return has_weight && target.value != 0;
    case Distance::kFixedPenalty:
      // Voices rely on the penalties of a three-bit feature without weight, in the flat search.
      return has_weight || (target.feature.width == 3 && !voice().IsOn(VbParam::kRangesByContext));
    default:
      return has_weight;
  }
}

bool SelectionTarget::Excludes(UnitRef unit) const {
  const u32 unit_count = unit.part->units->unit_count;
  // Has to come first, as the unit's number indexes the reduction and its features below.
  if (unit.unit >= unit_count) return true;
  // A reduction that was made for another voice means nothing.
  const bool is_reduced = unit.part == &parts_.main() && settings_.reduction.size() == unit_count;
  if (is_reduced && settings_.reduction[unit.unit] == SearchSettings::kRemovedUnit) return true;
  return sentence_type_ != nullptr && sentence_type_->ByteIn(unit.features()) == kUnusableUnit;
}

Cost SelectionTarget::CostOf(UnitRef unit, u64 limit, Cost extra) const {
  const ByteSpan values = unit.features();
  // Summed in 64 bits and cut to a Cost only on return.
  u64 sum = extra;
  for (const FeatureTarget& target : std::span(features_).first(feature_count_)) {
    sum += target.DistanceTo(target.feature.ByteIn(values));
    // Leaves out the remaining features and the no-reuse bias. For a limit of up to kMaxCost, a
    // result below it is therefore complete, while one at or above it says only that the unit is
    // too expensive.
    if (sum >= limit) return Saturated(sum);
  }
  return Saturated(no_reuse_ != nullptr ? sum + NoReuseCost(unit) : sum);
}

Cost SelectionTarget::NoReuseCost(UnitRef unit) const {
  constexpr u32 kScale = 100 * 100;
  // The listed numbers count units of the main part, so an add-on's unit with the same number must
  // not match.
  if (unit.part != &parts_.main()) return 0;
  const std::span<const u32> listed =
      LayerView<const u32>(no_reuse_->units).Range(0, no_reuse_->count);
  const auto found = std::find(listed.begin(), listed.end(), unit.unit);
  if (found == listed.end()) return 0;
  // The biases run parallel to the listed units. A weight of 50 percent and a bias of 3 cost 50 *
  // 10000 * 3 = 1500000.
  return Times(Times(settings_.no_reuse_weight, kScale), no_reuse_->biases[found - listed.begin()]);
}

}  // namespace kx::uselect
