/*
 * Costs the units of one phoneme half and keeps the cheapest, plus a separate short list chosen by
 * how well their whole syllable fits. Prepare sets the sizes and must come before Run, which is
 * then called for the positions in sentence order, because nearest_context_ lives on from one
 * position to the next within a syllable. Run picks the units, decides whether a prefilter leaves
 * enough of them, and passes the survivors to Examine, which tightens limit_ as the list fills.
 * Prune then cuts the sorted results before the syllable list is appended behind them.
 */
#include "be/uselect/search/flat_search.h"

namespace kx::uselect {
namespace {

enum class PrefilterMode : u32 { kOuterNeighbour = 1, kSentenceType = 2, kSentenceTypeAndMark = 3 };
enum class ProsodicContextMode : u32 { kByNeighbours = 1, kByPenalty = 2 };

// The starting value of nearest_context_ for a syllable, high enough that the first real distance
// normally replaces it.
constexpr u32 kFarthestContext = 100'000;
constexpr u32 kContextTolerance = 100;

constexpr size_t kHistogramBins = 40;
constexpr Cost kBinWidth = 2500;

bool ByContextThenCost(const PreselResult& a, const PreselResult& b) {
  return std::pair(a.context_distance, a.cost) < std::pair(b.context_distance, b.cost);
}

}  // namespace

// When even the last lookup finds nothing, the empty result makes Units fall back on the whole
// range of the half.
std::optional<PackedArray<u32>> tts_kx_uselect_GetOffsetAndCountInCache3Table(
    const UselVoice& voice, Half half, u8 previous, u8 symbol, u8 next) {
  const auto find = [&](u8 left, u8 right) {
    return voice.units.triphones[half].Find(voice.TriphoneKey(left, symbol, right));
  };
  if (const auto exact = find(previous, next)) return exact;
  if (const auto outer = half == Half::kLeft ? find(previous, 0) : find(0, next)) return outer;
  return find(0, 0);
}

// A list of the triphone cache, or else a range.
struct FlatSearch::Units {
  size_t size() const { return listed ? listed->size() : range.count; }
  u32 operator[](size_t index) const {
    return listed ? (*listed)[index] : range.first + u32(index);
  }

  std::optional<PackedArray<u32>> listed;
  UnitRange range;
};

bool FlatSearch::Prefilter::Passes(ByteSpan features) const {
  return std::all_of(tests.begin(), tests.end(), [&](const Test& test) {
    // An unused slot passes, so a default Prefilter lets every unit through.
    if (test.feature == nullptr) return true;
    const bool is_phoneme = test.feature->distance == Distance::kContext;
    return test.value ==
           (is_phoneme ? test.feature->ByteIn(features) : test.feature->FieldIn(features));
  });
}

ErrorCode FlatSearch::Prepare(size_t max_candidates) {
  const size_t by_syllable = voice().IsOn(VbParam::kProsodicContextMode) ? kSyllableCandidates : 0;
  // The two lists share the room: of 60 candidates, 40 are chosen by cost and 20 by syllable. The
  // subtraction is unsigned, so max_candidates must not be below kSyllableCandidates when the mode
  // is on.
  capacity_ = max_candidates - by_syllable;
  nearest_context_ = 0;
  return by_syllable_.SetCapacity(by_syllable);
}

void FlatSearch::Run(const CandidateList& previous) {
  results_.Clear();
  by_syllable_.Clear();
  limit_ = SelectionTarget::kNoLimit;
  beam_limit_ = kMaxCost;
  ReadWantedSyllable();
  if (target_.named_unit()) Examine({.ref = *target_.named_unit()}, 0, previous);
  if (target_.is_forced()) return;

  const Units units = UnitsToExamine();
  const Prefilter prefilter = ChoosePrefilter(units);
  for (size_t index = 0; index < units.size(); ++index) {
    PreselResult result{.ref = InVoice(units[index])};
    if (target_.Excludes(result.ref) || !prefilter.Passes(result.ref.features())) continue;
    // Must precede the next test, since this call sets matches_syllable.
    const Cost extra = syllable_ ? CompareSyllables(result) : 0;
    if (prefilter.needs_syllable && !result.matches_syllable) continue;
    Examine(result, extra, previous);
  }

  // Has to run before the appending below, as it relies on results_ being sorted by cost.
  Prune();
  for (PreselResult result : by_syllable_) {
    result.listed_for_syllable = true;
    // Tested again because nearest_context_ may have dropped since the unit was listed. A unit at
    // 400 is near while the nearest is 400, but once a unit at 250 turns up only distances below
    // 350 remain. A unit may end up in results_ twice, told apart by listed_for_syllable.
    if (IsNearEnough(result.context_distance)) results_.Append(result);
  }
}

// ---- Which units are examined ----

FlatSearch::Units FlatSearch::UnitsToExamine() const {
  return {LookUpTriphone(),
          voice().units.Range(voice().RangeIndex(target_.symbol(), target_.half()))};
}

std::optional<PackedArray<u32>> FlatSearch::LookUpTriphone() const {
  if (!voice().IsOne(VbParam::kTriphoneCache) || !target_.settings().use_triphone_cache) return {};
  u8 previous = target_.SymbolNear(-1), next = target_.SymbolNear(1);
  // A reference, so the assignments below change the key itself. For a left half between 12 and 7,
  // ignoring the far neighbour looks up 12 and 0.
  u8& far = target_.half() == Half::kLeft ? next : previous;
  if (target_.is_silence()) far = kSilenceSymbol;
  if (IgnoresFarNeighbour()) far = 0;
  return tts_kx_uselect_GetOffsetAndCountInCache3Table(voice(), target_.half(), previous,
                                                       target_.symbol(), next);
}

// Where intonation matters most, the search needs more units to choose from.
bool FlatSearch::IgnoresFarNeighbour() const {
  const auto loosens = [&](VbParam setting, PreselKind kind, u8 value) {
    return voice().IsOne(setting) && target_.ValueOf(kind) == value;
  };
  constexpr PreselKind kRole = PreselKind::kSyllableRole;
  return voice().IsVoiced(target_.symbol()) &&
         (loosens(VbParam::kLoosenBeforePause, kRole, SyllableRole::kBeforePause) ||
          loosens(VbParam::kLoosenWholeGroup, kRole, SyllableRole::kWholeGroup) ||
          loosens(VbParam::kLoosenSentenceFinal, kRole, SyllableRole::kSentenceFinal) ||
          loosens(VbParam::kLoosenQuestion, PreselKind::kSentenceType,
                  BuiltInSentenceType::kQuestion));
}

FlatSearch::Prefilter FlatSearch::ProposedPrefilter() const {
  const auto test = [&](PreselKind kind) {
    // A target without a value for the feature is tested as 0.
    return Prefilter::Test{voice().Feature(kind), target_.ValueOf(kind).value_or(0)};
  };
  const auto mode = PrefilterMode(voice().params[VbParam::kPrefilterMode]);
  Prefilter prefilter;
  if (mode == PrefilterMode::kOuterNeighbour) {
    const bool is_left = target_.half() == Half::kLeft;
    prefilter.tests[0] = test(is_left ? PreselKind::kPreviousPhoneme : PreselKind::kNextPhoneme);
  } else if (syllable_ && (mode == PrefilterMode::kSentenceType ||
                           mode == PrefilterMode::kSentenceTypeAndMark)) {
    prefilter.tests[0] = test(PreselKind::kSentenceType);
    if (mode == PrefilterMode::kSentenceTypeAndMark)
      prefilter.tests[1] = test(PreselKind::kMarkAfter);
    const auto context_mode = ProsodicContextMode(voice().params[VbParam::kProsodicContextMode]);
    // At the syllable's edge a mismatch costs nothing in CompareSyllables, so it is no ground for
    // exclusion there. This is set only where syllable_ has a value, which HasWantedSyllable
    // depends on.
    prefilter.needs_syllable =
        context_mode == ProsodicContextMode::kByPenalty && !IsAtSyllableEdge();
  }
  return prefilter;
}

// Tries the proposed filter on the units and keeps it only if more than capacity_ of them pass.
// With a capacity of 40, the syllable is demanded as well if at least 21 of those passing have it.
// If 100 pass but 15 have it, the filter stays without that demand; if just 40 pass, there is no
// filter.
FlatSearch::Prefilter FlatSearch::ChoosePrefilter(const Units& units) const {
  if (!voice().IsOn(VbParam::kPrefilterMode) || target_.is_silence() || target_.named_unit()) {
    return {};
  }
  Prefilter prefilter = ProposedPrefilter();
  // Only the outer neighbour counts what is left after the exclusions.
  const bool counts_excluded =
      PrefilterMode(voice().params[VbParam::kPrefilterMode]) != PrefilterMode::kOuterNeighbour;
  size_t passing = 0, with_syllable = 0;
  for (size_t index = 0; index < units.size(); ++index) {
    const UnitRef unit = InVoice(units[index]);
    if ((!counts_excluded && target_.Excludes(unit)) || !prefilter.Passes(unit.features())) {
      continue;
    }
    ++passing;
    // The short circuit protects HasWantedSyllable, which reads syllable_ without a check.
    with_syllable += prefilter.needs_syllable && HasWantedSyllable(unit);
    if (passing > capacity_ && (!prefilter.needs_syllable || with_syllable > capacity_ / 2)) {
      return prefilter;
    }
  }
  prefilter.needs_syllable = false;
  return passing > capacity_ ? prefilter : Prefilter();
}

// ---- Whole syllables ----

void FlatSearch::ReadWantedSyllable() {
  syllable_.reset();
  if (!voice().IsOn(VbParam::kProsodicContextMode)) return;
  if (target_.record().starts_syllable != 0 && target_.half() == Half::kLeft) {
    // Done before the early returns below, so that the new syllable starts afresh even if its
    // context cannot be used.
    nearest_context_ = kFarthestContext;
  }
  SyllableContext syllable = target_.record().syllable;
  for (u8* symbol : {&syllable.before, &syllable.after, &syllable.first, &syllable.last}) {
    // Works on a local copy: one symbol that is no phoneme leaves syllable_ empty, and the
    // position is searched without regard to syllables.
    if (!voice().IsPhoneme(*symbol)) return;
    *symbol = voice().symbol_index[*symbol];
  }
  if (syllable.phonemes.front() != 0) syllable_ = syllable;
}

// Compares the phonemes at the head of the recorded entry; its neighbours are left to
// NeighbourDistance.
bool FlatSearch::HasWantedSyllable(UnitRef unit) const {
  const std::string_view recorded = AsText(unit.part->units->syllables[unit.unit]);
  return !target_.is_silence() && recorded.starts_with(AsText(syllable_->phonemes));
}

bool FlatSearch::IsAtSyllableEdge() const {
  const u8 edge = target_.half() == Half::kLeft ? PhonemePosition::kSyllableInitial
                                                : PhonemePosition::kSyllableFinal;
  return target_.ValueOf(PreselKind::kPhonemePosition) == edge;
}

// Notes in the result how well the unit's syllable matches, and gives what a mismatch costs.
Cost FlatSearch::CompareSyllables(PreselResult& result) {
  const auto mode = ProsodicContextMode(voice().params[VbParam::kProsodicContextMode]);
  const bool same_phonemes = HasWantedSyllable(result.ref);
  if (mode == ProsodicContextMode::kByPenalty) {
    result.matches_syllable = same_phonemes;
    // The mismatch is forgiven at the edge, but matches_syllable stays false there.
    return same_phonemes || IsAtSyllableEdge() ? 0 : voice().params[VbParam::kKeyMismatchPenalty];
  }
  if (mode != ProsodicContextMode::kByNeighbours || !same_phonemes) return 0;
  if (const std::optional<u32> distance = NeighbourDistance(result.ref)) {
    result.context_distance = *distance;
    // In this mode a syllable never adds cost. It decides only whether the unit may compete for
    // by_syllable_.
    result.matches_syllable = IsNearEnough(*distance);
    nearest_context_ = std::min(nearest_context_, *distance);
  }
  return 0;
}

std::optional<u32> FlatSearch::NeighbourDistance(UnitRef unit) const {
  const ByteSpan recorded = unit.part->units->syllables[unit.unit];
  const u8 before = ByteOf(recorded, offsetof(SyllableContext, before));
  const u8 after = ByteOf(recorded, offsetof(SyllableContext, after));
  if (!voice().IsPhoneme(before) || !voice().IsPhoneme(after)) return std::nullopt;
  const auto& onset = voice().ContextTable(syllable_->first, Half::kLeft, Neighbour::kPrevious);
  const auto& coda = voice().ContextTable(syllable_->last, Half::kRight, Neighbour::kNext);
  // Only the recorded neighbours are translated here; ReadWantedSyllable has already turned those
  // of syllable_ into indexes.
  return onset.Between(syllable_->before, voice().symbol_index[before]) +
         coda.Between(syllable_->after, voice().symbol_index[after]);
}

bool FlatSearch::IsNearEnough(u32 context_distance) const {
  return context_distance < nearest_context_ + kContextTolerance;
}

// ---- Which units are kept ----

void FlatSearch::Examine(PreselResult result, Cost extra, const CandidateList& previous) {
  // A unit of the wanted syllable is costed in full even if it is too dear for results_, because
  // it may still enter by_syllable_.
  const u64 limit = result.matches_syllable ? SelectionTarget::kNoLimit : limit_;
  result.cost = target_.CostOf(result.ref, limit, extra);
  if (result.cost >= limit) return;
  // Added after the limit test. The penalty can only raise the cost, so a unit rejected without it
  // could not have entered with it, and the scan of the previous candidates is saved.
  result.cost = Plus(result.cost, DiscontinuityPenalty(result.ref, previous));

  const size_t rank = results_.InsertSorted(result, capacity_, kByCost);
  if (rank == 0 && voice().params[VbParam::kBeam] != kVbParamOff) {
    beam_limit_ = Plus(result.cost, voice().params[VbParam::kBeam]);
    limit_ = std::min<u64>(limit_, beam_limit_);
  }
  if (rank < capacity_ && results_.size() == capacity_) {
    // In a full list, a newcomer has to beat the last entry.
    limit_ = std::min<u64>(limit_, results_.back().cost);
  }
  if (result.matches_syllable) {
    by_syllable_.InsertSorted(result, kSyllableCandidates, ByContextThenCost);
  }
}

// Free if some previous candidate is directly followed by this unit in its recording. If one
// merely may be followed by it, a penalty of 1000 at 60 percent becomes 600. Otherwise, as with an
// empty previous list, it is charged in full.
Cost FlatSearch::DiscontinuityPenalty(UnitRef unit, const CandidateList& previous) const {
  const Cost penalty = voice().params[VbParam::kDiscontinuityPenalty];
  const auto any = [&](bool (UnitCandidate::*relation)(UnitRef) const) {
    return std::any_of(previous.begin(), previous.end(),
                       [&](const UnitCandidate& before) { return (before.*relation)(unit); });
  };
  if (penalty == 0 || any(&UnitCandidate::IsFollowedBy)) return 0;
  const u32 percent = voice().params[VbParam::kExtensionPenaltyPercent];
  return percent < 100 && any(&UnitCandidate::MayBeFollowedBy) ? Percent(penalty, percent)
                                                               : penalty;
}

void FlatSearch::Prune() {
  if (voice().params[VbParam::kBeam] == kVbParamOff || results_.empty()) return;
  const Cost threshold = voice().params[VbParam::kHistogramSlope] == kVbParamOff
                             ? beam_limit_
                             : HistogramThreshold().value_or(kMaxCost);
  // A unit exactly on the threshold stays.
  results_.TrimWhile([&](const PreselResult& result) { return result.cost > threshold; });
}

// The beam narrows with each unit that lies within it.
std::optional<Cost> FlatSearch::HistogramThreshold() const {
  const Cost best = results_.front().cost;
  u32 within = 0;
  // Takes the first width that exceeds the narrowed beam. With a beam of 10000 and a slope of 500,
  // 5 units within 2500 leave 7500, 8 within 5000 leave 6000, and 10 within 7500 leave 5000, so
  // the cut falls at best + 7500. The widest step tried is 97500; if that does not exceed the beam
  // either, nothing is pruned.
  for (Cost width = kBinWidth; width < kHistogramBins * kBinWidth; width += kBinWidth) {
    while (within < results_.size() && results_[within].cost - best < width) ++within;
    // Unsigned: a beam that narrows to less than nothing prunes nothing.
    const Cost beam =
        voice().params[VbParam::kBeam] - Times(voice().params[VbParam::kHistogramSlope], within);
    if (width > beam) return Plus(best, width);
  }
  return std::nullopt;
}

}  // namespace kx::uselect
