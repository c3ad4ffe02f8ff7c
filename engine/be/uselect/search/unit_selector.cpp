/*
 * Runs a least-cost path search over the positions of a sentence, two for each phoneme. Advance
 * gathers the candidates of one position in next_, then links and records the list before it, so
 * linking runs one position late. Ids and predecessor indices go into tables with one row of
 * max_candidates_ cells for each position, and TraceBack follows them backwards into chosen_.
 * SetMaxCandidates comes first, then BeginSentence, then the blocks in order. Setting
 * next_position_ to 0 makes the next block start the search over.
 */
#include "be/uselect/search/unit_selector.h"

#include "be/uselect/search/join_cost.h"
#include "be/uselect/voice/codes.h"
#include "common/base/sort.h"

namespace kx::uselect {
namespace {

// Stays in place at position 0, where there is no path to inherit from. Halves without pitch that
// follow count on from it: 101, 102 and so on.
constexpr u8 kAgeOfNoPitch = 100;

bool WeighsSyllablePitch(const UselVoice& voice) {
  return voice.Has(TransKind::kThresholdsByMark) || voice.Has(TransKind::kThresholdsByAccent);
}

// CandidateFrom and Inherit must agree on this: the one writes an end pitch of 0 as a mark, and
// the other replaces that 0 with the predecessor's pitch.
bool InheritsPitch(const UselVoice& voice) {
  return voice.Has(TransKind::kPitchHisto) && !voice.IsOn(VbParam::kKeepLowEndPitch);
}

// The units for the halves of a silence that has no neighbours; kNoUnit when there are none.
std::array<u32, 2> SilenceUnits(const UselVoice& voice) {
  const auto range = [&](Half half, auto... neighbour) {
    return voice.units.Range(voice.RangeIndex(kSilenceSymbol, half, neighbour...));
  };
  if (!voice.IsOn(VbParam::kRangesByContext)) {
    const UnitRange left = range(Half::kLeft), right = range(Half::kRight);
    // Takes the first unit on the left and the last on the right: left units 40 to 42 and right
    // units 50 to 53 give 40 and 53.
    if (left.count > 0 && right.count > 0) return {left.first, right.first + right.count - 1};
  } else {
    // The counter is a u32 because a u8 could never pass a max_symbol of 255, and the loop would
    // not end.
    for (u32 neighbour = kSilenceSymbol; neighbour <= voice.max_symbol; ++neighbour) {
      const UnitRange left = range(Half::kLeft, u8(neighbour));
      if (left.count > 0) return {left.first, range(Half::kRight, u8(neighbour)).first};
    }
  }
  return {kNoUnit, kNoUnit};
}

}  // namespace

UnitSelector::UnitSelector(const ResourceBundle& rsrc, const DataParts& parts,
                           const SearchSettings& settings)
    : log_(rsrc, kUselectModule),
      parts_(parts),
      target_(parts, settings),
      results_(rsrc.heap),
      flat_search_(rsrc.heap, target_, results_),
      previous_(rsrc.heap),
      current_(rsrc.heap),
      next_(rsrc.heap),
      ids_(rsrc.heap),
      predecessors_(rsrc.heap),
      chosen_(rsrc.heap) {}

ErrorCode UnitSelector::SetMaxCandidates(u32 wanted) {
  size_t count = wanted != 0 ? wanted : u8(voice().params[VbParam::kMaxCandidates]);
  if (voice().IsOn(VbParam::kProsodicContextMode)) count += FlatSearch::kSyllableCandidates;
  // Predecessor indices are stored as u8, and the links array in SelectBestPredecessor has a fixed
  // size, so both depend on this cap.
  count = std::min(count, kMaxCandidates);

  next_position_ = 0;
  max_candidates_ = 0;  // until all the lists have their room
  for (CandidateList* list : {&previous_, &current_, &next_}) KX_TRY(list->SetCapacity(count));
  KX_TRY(results_.SetCapacity(count));
  KX_TRY(flat_search_.Prepare(count));
  max_candidates_ = count;
  return kOk;
}

// The new search starts at position 0, but TraceBack rewrites chosen_ only from the current block
// on, so units already handed out stay as they are.
void UnitSelector::OnPartsChanged() {
  target_.OnPartsChanged();
  next_position_ = 0;
}

ErrorCode UnitSelector::BeginSentence(const SentenceInput& sentence) {
  sentence_ = &sentence;
  next_position_ = 0;
  KX_TRY(chosen_.Fill(sentence.positions(), kNoUnit));
  if (voice().IsOn(VbParam::kRangesByContext)) return kOk;
  for (const FeatVectorRecord& phoneme : sentence.phonemes) {
    const UnitRange left = voice().units.Range(voice().RangeIndex(phoneme.symbol, Half::kLeft));
    if (left.count == 0 && voice().IsPhoneme(phoneme.symbol)) {
      return FailWithoutUnits(log_, phoneme.symbol);
    }
  }
  return kOk;
}

bool UnitSelector::IsSilent() const {
  const Vector<FeatVectorRecord>& phonemes = sentence_->phonemes;
  return phonemes.size() == 2 && phonemes[0].symbol == kSilenceSymbol &&
         phonemes[1].symbol == kSilenceSymbol;
}

ErrorCode UnitSelector::ProcessUnitSelector(Block block) {
  if (IsSilent()) return TakeSilenceUnits();
  if (next_position_ == 0) KX_TRY(Restart());
  // Reaches one whole phoneme past the block. With a last phoneme of 5 in a long sentence the end
  // is position 14, which leaves position 12 in previous_ and 13 in current_. The next block goes
  // on at 14.
  const size_t end = std::min(PositionOf(block.last + 2, Half::kLeft), sentence_->positions());
  for (; next_position_ < end; ++next_position_) KX_TRY(Advance(next_position_));
  TraceBack(block.first_position());
  // The last half is never played, so nothing is linked to it.
  if (end == sentence_->positions()) chosen_.back() = current_.front().ref.id();
  return kOk;
}

ErrorCode UnitSelector::TakeSilenceUnits() {
  const std::array<u32, 2> halves = SilenceUnits(voice());
  if (std::max(halves[0], halves[1]) >= voice().units.unit_count) {
    return FailWithoutUnits(log_, kSilenceSymbol);
  }
  for (size_t position = 0; position < chosen_.size(); ++position) {
    chosen_[position] = halves[size_t(HalfAt(position))];
  }
  return kOk;
}

ErrorCode UnitSelector::Restart() {
  if (max_candidates_ == 0) return FailWithoutUnits(log_, sentence_->phonemes.front().symbol);
  for (CandidateList* list : {&previous_, &current_, &next_}) list->Clear();
  const size_t cells = sentence_->positions() * max_candidates_;
  KX_TRY(ids_.Resize(cells));
  return predecessors_.Resize(cells);
}

// Finds the candidates of a position, and links those of the one before it.
ErrorCode UnitSelector::Advance(size_t position) {
  const bool starts_phoneme = position >= 2 && HalfAt(position) == Half::kLeft;
  const bool carries_forward = starts_phoneme && GetsSecondPass(position);
  KX_TRY(SelectNextCandidate(position, carries_forward ? Pass::kForward : Pass::kPlain));
  // The backward pass appends to current_, so it has to run before that list is linked and
  // recorded below.
  if (starts_phoneme && position > 2 && GetsSecondPass(position - 1)) {
    KX_TRY(SelectNextCandidate(position - 1, Pass::kBackward));
  }
  if (position == 0) {
    for (UnitCandidate& candidate : next_) candidate.cost = 0;  // the first half is never played
  } else {
    if (position > 1) SelectBestPredecessor();
    Record(current_);
  }
  std::swap(previous_, current_);
  std::swap(current_, next_);
  next_.Clear();
  return kOk;
}

bool UnitSelector::GetsSecondPass(size_t position) const {
  return voice().IsOn(VbParam::kRangesByContext) && voice().IsOn(VbParam::kSecondPass) &&
         !voice().IsSonorant(sentence_->RecordAt(position).symbol);
}

ErrorCode UnitSelector::SelectNextCandidate(size_t position, Pass pass) {
  KX_TRY(target_.ExtractFeatFromMsg(*sentence_, position));
  if (voice().IsOn(VbParam::kRangesByContext)) {
    Cascade(target_, results_, max_candidates_, pass).Run(current_, next_);
  } else {
    flat_search_.Run(current_);
  }
  CandidateList& list = pass == Pass::kBackward ? current_ : next_;
  list.position = position;
  list.phoneme = &target_.record();
  for (const PreselResult& result : results_) list.Append(CandidateFrom(result, position));
  return list.empty() ? FailWithoutUnits(log_, target_.symbol()) : kOk;
}

UnitCandidate UnitSelector::CandidateFrom(const PreselResult& result, size_t position) const {
  const UnitDatabase& units = *result.ref.part->units;
  UnitCandidate candidate;
  static_cast<PreselResult&>(candidate) = result;
  UnitRecording& recording = candidate.recording;
  recording = units.Recording(result.ref.unit, voice().params);
  const Half half = HalfAt(position);
  candidate.energy =
      tts_kx_uselect_extractQuantization(recording.energies, half, Quantity::kEnergy);
  candidate.gradient =
      tts_kx_uselect_extractQuantization(recording.gradients, half, Quantity::kGradient);
  if (voice().params[VbParam::kExtensionJoinPercent] < 100) {
    candidate.successors = units.SuccessorsOf(result.ref.unit);
  }
  if (InheritsPitch(voice()) && recording.end.pitch < kLowestJoinPitch) {
    recording.end.pitch = 0;
    candidate.pitch_age = kAgeOfNoPitch;
  }
  const PreselFeatureEntry* pitch = voice().Feature(PreselKind::kPitch);
  if (pitch != nullptr && WeighsSyllablePitch(voice())) {
    candidate.syllable_pitch = pitch->ByteIn(result.ref.features());
    if (IsNucleus(PhonemeAt(position))) candidate.syllable_anchor = candidate.syllable_pitch;
  }
  return candidate;
}

// Whether it is the first vowel behind the end of a syllable.
bool UnitSelector::IsNucleus(size_t phoneme) const {
  if (!voice().IsVowel(sentence_->phonemes[phoneme].symbol)) return false;
  while (phoneme-- > 0) {
    const FeatVectorRecord& earlier = sentence_->phonemes[phoneme];
    // Tested before the vowel, so that a vowel which closes its own syllable counts as the
    // boundary. A vowel with no syllable end anywhere before it gives false.
    if (earlier.ends_syllable == 1) return true;
    if (voice().IsVowel(earlier.symbol)) break;
  }
  return false;
}

void UnitSelector::SelectBestPredecessor() {
  const Join join(voice(), previous_, current_);
  std::array<Join::Link, kMaxCandidates> links;
  // The links are kept apart from the candidates, so a second round without the restriction starts
  // from unchanged costs and pitches. That round runs only if no candidate at all was reached; a
  // single reached one keeps the restriction for the whole list.
  const auto link_all = [&](bool restricted) {
    bool any_reached = false;
    for (size_t index = 0; index < current_.size(); ++index) {
      links[index] = join.CalculateCost(current_[index], restricted);
      any_reached |= links[index].cost < kUnreachable;
    }
    return any_reached;
  };
  const bool restricted = voice().IsOn(VbParam::kJoinFlags);
  if (!link_all(restricted) && restricted) link_all(false);

  const Join::Link* link = links.data();
  for (UnitCandidate& candidate : current_) {
    candidate.cost = Plus(candidate.cost, link->cost);
    candidate.predecessor = link->predecessor;
    Inherit(previous_[link++->predecessor], candidate);
  }
  // Sorting has to come after linking and before Record: the next list's predecessor indices count
  // in this order, and so do the cells of the table row.
  if (voice().IsOne(VbParam::kSortCandidates)) {
    StableSort(std::span(current_.begin(), current_.end()), kByCost);
  }
}

// What a candidate knows of the path that leads to it.
void UnitSelector::Inherit(const UnitCandidate& before, UnitCandidate& candidate) const {
  if (candidate.syllable_anchor == UnitCandidate::kNoPitch) {
    candidate.syllable_anchor = before.syllable_anchor;
  }
  if (candidate.recording.end.pitch == 0 && InheritsPitch(voice())) {
    candidate.recording.end.pitch = before.recording.end.pitch;
    // Saturates: 255 + 1 stays 255 instead of wrapping to 0, which would make a very old pitch
    // look new.
    candidate.pitch_age = u8(std::min(before.pitch_age + 1, UINT8_MAX));
  }
  // The end of a syllable sets it afresh. After that, one join between units that do not follow
  // each other clears it until the next syllable.
  candidate.is_unbroken =
      previous_.ends_syllable() || (before.is_unbroken && before.IsFollowedBy(candidate.ref));
}

void UnitSelector::Record(const CandidateList& list) {
  // With 60 candidates at most, position 3 owns cells 180 to 239; a shorter list leaves the rest
  // of its row unused.
  size_t cell = list.position * max_candidates_;
  for (const UnitCandidate& candidate : list) {
    ids_[cell] = candidate.ref.id();
    predecessors_[cell++] = candidate.predecessor;
  }
}

void UnitSelector::TraceBack(size_t first_position) {
  // The costs in current_ hold no joins yet, so the path is picked in the list before it.
  // Positions past the block get provisional units here, which the next block overwrites.
  size_t index = std::min_element(previous_.begin(), previous_.end(), kByCost) - previous_.begin();
  for (size_t position = previous_.position + 1; position-- > first_position;) {
    const size_t cell = position * max_candidates_ + index;
    chosen_[position] = ids_[cell];
    index = predecessors_[cell];
  }
}

}  // namespace kx::uselect
