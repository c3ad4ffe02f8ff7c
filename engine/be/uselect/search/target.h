// What is wanted at one position of a sentence, and what it costs to take a unit for it.
#pragma once

#include "be/uselect/search/search_input.h"

namespace kx::uselect {

// One feature of the target, ready to be compared with many units.
struct FeatureTarget {
  static constexpr u32 kNoBound = UINT32_MAX;

  // From the unit's byte at the feature's offset.
  Cost DistanceTo(u8 unit_byte) const;

  PreselFeatureEntry feature;
  u8 value = 0;
  Cost weight = 0;
  const FuzzyTable* fuzzy_table = nullptr;
  const ContextDistanceTable* context_table = nullptr;
  // Pitch and duration.
  u32 variance = 1;
  u32 knee = 0;
  // Pitch.
  u32 upper_bound = kNoBound;
  u32 lower_bound = 0;
  Cost upper_penalty = 0;
  Cost lower_penalty = 0;
};

// The 95th percentile of the units' durations, silences left out, or of the voiced units' pitches.
u8 uselect_GetP95Value(const DataParts& parts, PreselKind kind);

class SelectionTarget {
 public:
  // Above every cost, even one that has saturated.
  static constexpr u64 kNoLimit = u64{kMaxCost} + 1;

  SelectionTarget(const DataParts& parts, const SearchSettings& settings)
      : parts_(parts), settings_(settings) {}

  // Forgets what it has learnt about the voice and its add-ons.
  void OnPartsChanged();
  // Fails when the input names a unit that does not exist.
  ErrorCode ExtractFeatFromMsg(const SentenceInput& sentence, size_t position);

  const DataParts& parts() const { return parts_; }
  const UselVoice& voice() const { return parts_.voice(); }
  const SearchSettings& settings() const { return settings_; }

  const FeatVectorRecord& record() const { return sentence_->RecordAt(position_); }
  u8 symbol() const { return record().symbol; }
  Half half() const { return HalfAt(position_); }
  bool is_silence() const { return symbol() == kSilenceSymbol; }
  // 0 beyond the sentence.
  u8 SymbolNear(int offset) const { return sentence_->SymbolNear(position_, offset, 0); }
  // Nothing for a feature that the voice does not have.
  std::optional<u8> ValueOf(PreselKind kind) const;

  // The unit that the input asks for, and whether no other may be considered.
  const std::optional<UnitRef>& named_unit() const { return named_unit_; }
  bool is_forced() const { return is_forced_; }

  // Whether the unit is not to be used, or does not exist.
  bool Excludes(UnitRef unit) const;
  // `extra`, the feature distances and the no-reuse bias. The sum may stop once it reaches `limit`.
  Cost CostOf(UnitRef unit, u64 limit, Cost extra = 0) const;

 private:
  ErrorCode FindNamedUnit();
  u8 TargetValue(PreselKind kind) const;
  u8 ContextPhoneme(Neighbour neighbour) const;
  ErrorCode AimAtPitch(FeatureTarget& target);
  ErrorCode AimAtDuration(FeatureTarget& target);
  ErrorCode ApplyBias(ProsodyBias::Change ProsodyBias::*change, u32 weight_percent,
                      std::optional<u8>& percentile, FeatureTarget& target) const;
  void SetPitchBounds(FeatureTarget& target) const;
  bool CanCost(const FeatureTarget& target) const;
  Cost NoReuseCost(UnitRef unit) const;

  const DataParts& parts_;
  const SearchSettings& settings_;
  std::optional<u8> pitch_percentile_;
  std::optional<u8> duration_percentile_;

  const SentenceInput* sentence_ = nullptr;
  size_t position_ = 0;
  std::optional<UnitRef> named_unit_;
  bool is_forced_ = false;
  const NoReuseBias* no_reuse_ = nullptr;
  const PreselFeatureEntry* sentence_type_ = nullptr;
  // Only those that can cost anything here.
  std::array<FeatureTarget, kPreselKinds> features_{};
  size_t feature_count_ = 0;
};

}  // namespace kx::uselect
