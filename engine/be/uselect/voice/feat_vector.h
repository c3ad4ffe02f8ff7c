// What "be/featextract" tells "uselect/bet1" about a phoneme. The stream holds one record for each
// phoneme of a sentence, the outer silences included.
#pragma once

#include "be/layers/layers.h"

namespace kx::uselect {

inline constexpr char kFeatVectorContentType[] = "application/x-brevatone-feat-vector";

struct FeatVectorRecord {
  u8 marker_count = 0;
  u8 symbol = 0;
  u16 unused = 0;
  PromptSegmentIds prompt_units;
  u8 plosive_class = 0;
  // From here to the pause, only the syllable's edges and the voice's features are filled in.
  u8 syllable_role = 0;
  u8 accent_type = 0;
  u8 word_role = 0;
  u8 phoneme_position = 0;
  u8 sentence_type = 0;
  u8 syllable_in_group = 0;
  u8 ends_syllable = 0;
  u8 starts_syllable = 0;
  u8 stress = 0;
  u8 pitch = 0;
  u8 pitch_spread = 0;
  u8 duration = 0;
  u8 duration_spread = 0;
  u8 mark_after = 0;
  u8 mark_before = 0;
  u8 stress_distance = 0;
  u8 tone = 0;
  u8 prominence = 0;
  u8 syllable_edge = 0;
  u8 accent_code = 0;
  u8 word_edge = 0;
  u8 break_before_phoneme = 0;
  u8 break_after_phoneme = 0;
  u8 break_before_syllable = 0;
  u8 break_after_syllable = 0;
  u8 break_before_word = 0;
  u8 break_after_word = 0;
  u8 next_syllable_mark = 0;
  u8 phrase_type = 0;
  u8 syllable_number = 0;
  u8 syllables_to_word_end = 0;
  u16 pause_ms = 0;
  JoinThresholds thresholds{};
  SyllableContext syllable;
  u8 padding = 0;
  // By feature slot.
  std::array<u32, kPreselKinds> presel_weights{};
  std::array<u8, kPreselKinds> fuzzy_tables{};
  // For the join behind the left half, and for that behind the right half.
  std::array<u32, kTransSlots> left_join_weights{};
  std::array<u32, kTransSlots> right_join_weights{};
};
static_assert(sizeof(FeatVectorRecord) == 348 && offsetof(FeatVectorRecord, presel_weights) == 64);

// Where the target value of a feature comes from, and where it travels.
struct FeatureByte {
  PreselKind kind;
  Layer layer;
  u8 FeatVectorRecord::*field;
};

// Pitch and duration have a second row, for the spread.
inline constexpr auto kFeatureBytes = [] {
  using K = PreselKind;
  using R = FeatVectorRecord;
  return std::to_array<FeatureByte>({
      {K::kPitch, Layer::kPitchMean, &R::pitch},
      {K::kPitch, Layer::kPitchSpread, &R::pitch_spread},
      {K::kDuration, Layer::kDurationMean, &R::duration},
      {K::kDuration, Layer::kDurationSpread, &R::duration_spread},
      {K::kSyllableRole, Layer::kSyllableRole, &R::syllable_role},
      {K::kAccentType, Layer::kAccentType, &R::accent_type},
      {K::kWordRole, Layer::kWordRole, &R::word_role},
      {K::kPhonemePosition, Layer::kPhonemePosition, &R::phoneme_position},
      {K::kSentenceType, Layer::kSentenceType, &R::sentence_type},
      {K::kSyllableInGroup, Layer::kSyllableInGroup, &R::syllable_in_group},
      {K::kFixedSyllableInGroup, Layer::kSyllableInGroup, &R::syllable_in_group},
      {K::kStress, Layer::kStress, &R::stress},
      {K::kFixedStress, Layer::kStress, &R::stress},
      {K::kMarkAfter, Layer::kMarkAfter, &R::mark_after},
      {K::kMarkBefore, Layer::kMarkBefore, &R::mark_before},
      {K::kStressDistance, Layer::kStressDistance, &R::stress_distance},
      {K::kTone, Layer::kTone, &R::tone},
      {K::kProminence, Layer::kProminence, &R::prominence},
      {K::kSyllableEdge, Layer::kSyllableEdge, &R::syllable_edge},
      {K::kAccentCode, Layer::kAccentCode, &R::accent_code},
      {K::kWordEdge, Layer::kWordEdge, &R::word_edge},
      {K::kBreakBeforePhoneme, Layer::kBreakBeforePhoneme, &R::break_before_phoneme},
      {K::kBreakAfterPhoneme, Layer::kBreakAfterPhoneme, &R::break_after_phoneme},
      {K::kBreakBeforeSyllable, Layer::kBreakBeforeSyllable, &R::break_before_syllable},
      {K::kBreakAfterSyllable, Layer::kBreakAfterSyllable, &R::break_after_syllable},
      {K::kBreakBeforeWord, Layer::kBreakBeforeWord, &R::break_before_word},
      {K::kBreakAfterWord, Layer::kBreakAfterWord, &R::break_after_word},
      {K::kNextSyllableMark, Layer::kNextSyllableMark, &R::next_syllable_mark},
      {K::kPhraseType, Layer::kPhraseType, &R::phrase_type},
      {K::kSyllableNumber, Layer::kSyllableNumber, &R::syllable_number},
      {K::kSyllablesToWordEnd, Layer::kSyllablesToWordEnd, &R::syllables_to_word_end},
  });
}();

}  // namespace kx::uselect
