/*
 * Derives the features that need the whole sentence, working on layers that already hold phonemes,
 * boundaries, stress and running syllable indexes. RunSentencePasses calls the passes in a fixed
 * order, and they communicate through the layers: one pass writes what a later one reads. Backward
 * passes let a slot take over what was found for the slot behind it. The passes rely on a silence
 * in the first and last slot, which is what lets them read a neighbour without a range check.
 * Steps that add or remove slots come at the end, since the outline and the earlier passes refer
 * to fixed slot numbers.
 */
#include "be/layers/sentence_passes.h"

#include "be/layers/context_rules.h"

namespace kx {
namespace {

using Layers = UsextractLayers;

constexpr u8 kMaxSyllableNumber = 7;
constexpr u16 kSilenceForRecordingMs = 1;

constexpr std::pair<Layer, u8> kSilenceValues[] = {
    {Layer::kProminence, Prominence::kSilence},     {Layer::kSyllableEdge, Edge::kSilentSyllable},
    {Layer::kAccentCode, AccentCode::kSilence},     {Layer::kWordEdge, Edge::kSilentWord},
    {Layer::kBreakBeforePhoneme, Break::kSilence},  {Layer::kBreakAfterPhoneme, Break::kSilence},
    {Layer::kLastBreak, Break::kSilence},           {Layer::kBreakAfterSyllable, Break::kSilence},
    {Layer::kBreakBeforeWord, Break::kSilence},     {Layer::kBreakAfterWord, Break::kSilence},
    {Layer::kBreakBeforeSyllable, Break::kSilence}, {Layer::kPhraseType, PhraseType::kOther},
};

// Each sets a layer to `value_of(slot)`, which may read what has been set so far.
void SetForwards(Layers& layers, Layer kind, auto value_of) {
  // A layer that the voice does not use is skipped here, so passes built on these helpers need no
  // check of their own.
  if (!layers[kind].exists()) return;
  for (size_t slot = 0; slot < layers.phoneme_count; ++slot) layers[kind].Set(slot, value_of(slot));
}
void SetBackwards(Layers& layers, Layer kind, auto value_of) {
  if (!layers[kind].exists()) return;
  // The test comes before the decrement, so slot 0 is still visited and the unsigned counter does
  // not wrap inside the loop.
  for (size_t slot = layers.phoneme_count; slot-- > 0;) layers[kind].Set(slot, value_of(slot));
}

void FixSilences(Layers& layers) {
  for (size_t slot = 0; slot < layers.phoneme_count; ++slot) {
    if (!layers.IsSilence(slot)) continue;
    for (const auto& [kind, value] : kSilenceValues) layers[kind].Set(slot, value);
  }
}

void FindNextSyllableMarks(Layers& layers) {
  const UsextractVoiceConfig& voice = layers.voice();
  if (!voice.Has(PreselKind::kMarkAfter) || !voice.Has(PreselKind::kNextSyllableMark)) return;
  // For syllables "ab" and "cd" before a silence, d gets the silence mark and c copies it from d.
  // Then b, which ends its syllable, takes the mark of c, and a copies it from b. The final
  // silence returns 0 before slot + 1 is read.
  SetBackwards(layers, Layer::kNextSyllableMark, [&](size_t slot) -> u8 {
    if (slot + 1 < layers.phoneme_count && layers.IsSilence(slot + 1)) return voice.SilenceMark();
    if (layers.IsSilence(slot)) return 0;
    const bool ends_syllable = layers[Layer::kBoundary][slot] != Boundary::kNone;
    return layers[ends_syllable ? Layer::kMarkAfter : Layer::kNextSyllableMark][slot + 1];
  });
}

void SpreadBuiltInSentenceType(const SentenceOutline& outline, Layers& layers) {
  if (layers.voice().Has(PreselKind::kSentenceType)) return;
  // A question of one syllable keeps its own type; the special value is for statements alone.
  const bool monosyllable =
      outline.syllables == 1 && outline.type == BuiltInSentenceType::kStatement;
  layers[Layer::kSentenceType].Fill(
      0, layers.phoneme_count,
      monosyllable ? u8{BuiltInSentenceType::kMonosyllable} : outline.type);
}

void MarkSyllableEdges(Layers& layers) {
  // The phoneme before a silence gets a pause boundary whatever the word walk left there. This has
  // to precede the two passes below, which derive syllable ends from boundaries and syllable
  // starts from those ends.
  for (size_t slot = 1; slot + 1 < layers.phoneme_count; ++slot) {
    if (layers.IsSilence(slot + 1)) layers[Layer::kBoundary].Set(slot, Boundary::kPause);
  }
  SetForwards(layers, Layer::kSyllableEnd, [&](size_t slot) {
    return layers.IsSilence(slot) || layers[Layer::kBoundary][slot] != Boundary::kNone;
  });
  SetForwards(layers, Layer::kSyllableStart, [&](size_t slot) {
    // Slot 0 is a silence and so does not reach the read of slot - 1.
    return layers.IsSilence(slot) || layers[Layer::kSyllableEnd][slot - 1] != 0;
  });
}

void LookUpPlosives(Layers& layers) {
  const UsextractVoiceConfig& voice = layers.voice();
  // Speech input and voices laid out without plosives leave this layer as it is.
  if (voice.IsOn(VbParam::kSpeechInput)) return;
  if (voice.params[VbParam::kUnitLayout] == kUnitLayoutWithoutPlosives) return;
  SetForwards(layers, Layer::kPlosiveClass, [&](size_t slot) -> u8 {
    if (layers.IsSilence(slot)) return PlosiveClass::kUnknown;
    return voice.ClassOf(voice.plosive_classes, layers[Layer::kPhoneme][slot]);
  });
}

void FindWordRoles(Layers& layers) {
  SetForwards(layers, Layer::kWordRole, [&](size_t slot) {
    if (layers.IsSilence(slot)) return WordRole::kFinal;
    switch (layers[Layer::kWordInSentence][slot]) {
      case WordInSentence::kInitial:
        return WordRole::kInitial;
      case WordInSentence::kMedial:
        return WordRole::kMedial;
      case WordInSentence::kAfterPause:
        return WordRole::kAfterPause;
      case WordInSentence::kBeforePause:
        return WordRole::kBeforePause;
      default:
        return WordRole::kFinal;
    }
  });
}

constexpr u8 PlaceInGroup(int index, int last) {
  // With last = 14 the margin is 4: indexes 2 and 3 are early, 4 to 10 middle, 11 and 12 late, 13
  // penultimate and 14 last. The order of the tests settles short groups: a single syllable is
  // last, not first, and the first of two is penultimate.
  const int margin = 3 * last / 10;
  if (index == last) return SyllableInGroup::kLast;
  if (index == last - 1) return SyllableInGroup::kPenultimate;
  if (index == 0) return SyllableInGroup::kFirst;
  if (index == 1) return SyllableInGroup::kSecond;
  if (index > last - margin) return SyllableInGroup::kLate;
  return index >= margin ? SyllableInGroup::kMiddle : SyllableInGroup::kEarly;
}

void PlaceSyllablesInGroups(Layers& layers) {
  u8 last = 0;
  SetBackwards(layers, Layer::kSyllableInGroup, [&](size_t slot) {
    const u8 index = layers[Layer::kGroupSyllables][slot];
    // Going backwards, the slot with the pause boundary is the first one met of its group and
    // holds the group's highest syllable index. This needs the running indexes, so it must come
    // before TurnIndexesIntoLengths overwrites them.
    if (slot == 0 || layers[Layer::kBoundary][slot] == Boundary::kPause) last = index;
    return PlaceInGroup(index, last);
  });
}

bool IsWholeGroup(const Layers& layers, size_t slot) {
  // Index 0 that is also the last index means that the group has a single syllable.
  return layers[Layer::kSyllableInGroup][slot] == SyllableInGroup::kLast &&
         layers[Layer::kGroupSyllables][slot] == 0;
}

void MarkLastAccents(Layers& layers) {
  // Counted from the end of the sentence: silences is 1 while the walk is in the last group, and
  // later_primaries includes the syllable that the walk is in.
  size_t silences = 0, later_primaries = 0;
  SetBackwards(layers, Layer::kAccentType, [&](size_t slot) -> u8 {
    if (layers.IsSilence(slot)) {
      ++silences;
      later_primaries = 0;
    }
    const bool primary = layers[Layer::kStress][slot] == Stress::kPrimary;
    // Counting at the syllable's last phoneme alone adds one per syllable, and its other phonemes
    // then see the same number. With two primary syllables in a group, the later one sees 1 and
    // the earlier one 2.
    if (primary && layers[Layer::kSyllableEnd][slot] != 0) ++later_primaries;

    const u8 type = layers[Layer::kAccentType][slot];
    const bool in_last_group = silences == 1;
    const bool last_of_group =
        primary && later_primaries == 1 && (in_last_group || type == AccentType::kLaterPrimary);
    // The only syllable of a group counts as its last accent if it has the type kFirstAfterPause,
    // even when it lacks primary stress.
    const bool alone = type == AccentType::kFirstAfterPause && IsWholeGroup(layers, slot);
    if (!last_of_group && !alone) return type;
    return in_last_group ? AccentType::kLastOfSentence : AccentType::kLastOfGroup;
  });
}

void FindSyllableRoles(Layers& layers) {
  SetForwards(layers, Layer::kSyllableRole, [&](size_t slot) {
    if (layers.IsSilence(slot)) return SyllableRole::kSentenceFinal;
    // Tested before the group-initial case, because a lone syllable has index 0 too and would be
    // taken for the start of a longer group.
    if (IsWholeGroup(layers, slot)) return SyllableRole::kWholeGroup;
    if (layers[Layer::kGroupSyllables][slot] == 0) return SyllableRole::kGroupInitial;
    if (layers[Layer::kSyllableInGroup][slot] == SyllableInGroup::kLast) {
      return layers[Layer::kBeforeLastPause][slot] != 0 ? SyllableRole::kBeforePause
                                                        : SyllableRole::kSentenceFinal;
    }
    switch (layers[Layer::kSyllableInWord][slot]) {
      case SyllableInWord::kFirst:
        return SyllableRole::kWordInitial;
      case SyllableInWord::kMiddle:
        return SyllableRole::kWordMedial;
      default:
        return SyllableRole::kWordFinal;
    }
  });
}

// The walk has left running indexes; the last of a stretch gives its length.
void TurnIndexesIntoLengths(Layers& layers) {
  u8 syllables = 1;
  SetBackwards(layers, Layer::kGroupSyllables, [&](size_t slot) {
    if (layers[Layer::kBoundary][slot] == Boundary::kPause) {
      // Syllable indexes 0, 0, 1, 2, 2 become a length of 3 in all five slots. The sum is formed
      // as an int and capped at 255, so index 255 does not wrap to 0.
      syllables = u8(std::min(layers[Layer::kGroupSyllables][slot] + 1, UINT8_MAX));
    }
    return syllables;
  });
  SetBackwards(layers, Layer::kSyllablePhonemes, [&](size_t slot) -> u8 {
    if (layers.IsSilence(slot)) return 1;
    // The last phoneme keeps its own value and the others copy it from the right, where it has
    // already been set: 1, 2, 3 becomes 3, 3, 3.
    return layers[Layer::kSyllablePhonemes][layers[Layer::kSyllableEnd][slot] ? slot : slot + 1];
  });
}

// The count of a slot that is parted by `boundary` from one with the count `neighbour`.
constexpr u8 CountSyllables(u8 boundary, u8 neighbour, u8 limit) {
  if (boundary >= Boundary::kWord) return 1;
  // A syllable boundary adds one until the limit is reached; with a limit of 7, a neighbour at 7
  // gives 7 again. Within a syllable the count is passed on unchanged.
  return neighbour + (boundary == Boundary::kSyllable && neighbour < limit);
}

void NumberSyllablesInWords(Layers& layers) {
  const LayerView<u8> boundaries = layers[Layer::kBoundary];
  SetForwards(layers, Layer::kSyllableNumber, [&](size_t slot) -> u8 {
    if (layers.IsSilence(slot)) return 0;
    // The first phoneme after a silence starts a new count, whatever boundary the silence itself
    // has.
    if (layers.IsSilence(slot - 1)) return 1;
    return CountSyllables(boundaries[slot - 1], layers[Layer::kSyllableNumber][slot - 1],
                          kMaxSyllableNumber);
  });
  // Mirrors the numbering above: a word of three syllables is numbered 1, 2, 3 there and 3, 2, 1
  // here. The two layers filled this way differ in their limit and in the value that a silence
  // gets.
  const auto count_to_word_end = [&](Layer kind, u8 on_silence, u8 limit) {
    SetBackwards(layers, kind, [&](size_t slot) {
      if (layers.IsSilence(slot)) return on_silence;
      return CountSyllables(boundaries[slot], layers[kind][slot + 1], limit);
    });
  };
  count_to_word_end(Layer::kSyllablesToWordEnd, 0, kMaxSyllableNumber);
  count_to_word_end(Layer::kSyllablesLeft, 1, UINT8_MAX);
}

// The slot behind the syllable that `slot` is in.
size_t EndOfSyllable(const Layers& layers, size_t slot) {
  while (slot + 1 < layers.phoneme_count && layers[Layer::kSyllableEnd][slot] == 0) ++slot;
  // At most phoneme_count, since the search stops at the last slot even if no syllable ends there.
  return slot + 1;
}

void MarkStressZones(const SentenceOutline& outline, Layers& layers) {
  const size_t count = layers.phoneme_count;
  const LayerView<u8> zones = layers[Layer::kStressZoneInSentence];
  // Later fills overwrite earlier ones. In 20 slots, with the first stressed syllable ending in
  // slot 5 and the last stress at 14, slots 0 to 5 are first, 6 to 13 middle and 14 to 19 last.
  // Without stress, all slots are first except the final one, which is last.
  zones.Fill(0, count, Third::kMiddle);
  zones.Fill(0, EndOfSyllable(layers, outline.first_stressed.value_or(count - 1)), Third::kFirst);
  zones.Fill(outline.last_stressed.value_or(count - 1), count, Third::kLast);
}

void Predict(Layers& layers) {
  const UsextractVoiceConfig& voice = layers.voice();
  if (voice.predict == nullptr) return;
  const auto predict = [&](PredictionKind kind, size_t slot, Layer mean, Layer spread) {
    // The predictor is handed all the layers, so the passes above have to be done by now.
    const Prediction prediction = voice.predict(voice, kind, layers, slot);
    layers[mean].Set(slot, prediction.value);
    layers[spread].Set(slot, prediction.spread);
  };
  for (size_t slot = 0; slot < layers.phoneme_count; ++slot) {
    // Unvoiced phonemes get no pitch prediction, and their two pitch layers are left as they were.
    if (voice.Has(PreselKind::kPitch) && voice.IsVoiced(layers[Layer::kPhoneme][slot])) {
      predict(PredictionKind::kPitch, slot, Layer::kPitchMean, Layer::kPitchSpread);
    }
    if (voice.Has(PreselKind::kDuration)) {
      predict(PredictionKind::kDuration, slot, Layer::kDurationMean, Layer::kDurationSpread);
    }
  }
}

JoinThresholds FindThresholds(PackedArray<u16> first_record, u8 sentence_type,
                              PackedArray<i16> records, std::initializer_list<u8> keys) {
  constexpr size_t kKeysOffset = kDefaultJoinThresholds.size();
  // A record holds its thresholds first and then one value for each key, so the number of keys
  // decides how the table is cut up.
  const size_t width = kKeysOffset + keys.size();
  const size_t count = records.size() / width;
  if (sentence_type >= first_record.size()) return kDefaultJoinThresholds;
  // The run of the last type ends with the records.
  const size_t end = std::min<size_t>(first_record.GetOr(sentence_type + 1, count), count);
  for (size_t index = first_record.GetOr(sentence_type, 0); index < end; ++index) {
    const PackedArray<i16> record = records.Slice(index * width, width);
    size_t word = kKeysOffset;
    // The position moves on with each key compared and is reset for each record. The first record
    // that agrees in all keys wins.
    if (std::all_of(keys.begin(), keys.end(), [&](u8 key) { return record[word++] == key; })) {
      return {record[0], record[1], record[2], record[3]};
    }
  }
  return kDefaultJoinThresholds;
}

JoinThresholds ThresholdsBetween(const Layers& layers, size_t previous, size_t nucleus) {
  const ThresholdTables& tables = layers.voice().thresholds;
  const u8 type = layers[Layer::kSentenceType][nucleus];
  // Tables by mark take precedence over those by accent; the sentence type is that of the later
  // nucleus in both cases.
  if (layers.voice().Has(TransKind::kThresholdsByMark)) {
    const auto marks = layers[Layer::kMarkAfter];
    return FindThresholds(tables.first_record, type, tables.by_mark,
                          {marks[previous], marks[nucleus]});
  }
  const auto accents = layers[Layer::kAccentType], roles = layers[Layer::kSyllableRole];
  return FindThresholds(tables.first_record, type, tables.by_accent,
                        {accents[previous], roles[previous], accents[nucleus], roles[nucleus]});
}

void LookUpJoinThresholds(Layers& layers) {
  if (!layers.Thresholds().exists()) return;
  layers.Thresholds().Fill(0, layers.phoneme_count, kDefaultJoinThresholds);
  std::optional<size_t> previous;
  for (size_t slot = 0; slot < layers.phoneme_count; ++slot) {
    if (!layers.voice().IsVowel(layers[Layer::kPhoneme][slot])) continue;
    // The first nucleus has no predecessor and keeps the defaults, as do all slots that are not a
    // nucleus.
    if (previous) layers.Thresholds().Set(slot, ThresholdsBetween(layers, *previous, slot));
    previous = slot;
    // Goes to the end of the syllable, so that a second vowel in it is not taken for another
    // nucleus.
    slot = EndOfSyllable(layers, slot) - 1;
  }
}

void DescribeSyllables(Layers& layers) {
  if (!layers.SyllableContexts().exists()) return;
  const LayerView<u8> symbols = layers[Layer::kPhoneme];
  const size_t last = layers.phoneme_count - 1;
  for (size_t start = 0, end; start < last; start = end) {
    end = EndOfSyllable(layers, start);
    SyllableContext context{.after = symbols[end], .last = symbols[end - 1]};
    // A syllable too long for the context's phoneme array gets just its last symbol and the one
    // after it; the other fields keep their defaults.
    if (const std::span<u8> syllable = symbols.Range(start, end);
        syllable.size() <= context.phonemes.size()) {
      std::copy(syllable.begin(), syllable.end(), context.phonemes.begin());
      context.before = start > 0 ? symbols[start - 1] : kSilenceSymbol;
      context.first = symbols[start];
    }
    layers.SyllableContexts().Fill(start, end, context);
  }
  // The final silence is set by itself, as there is no symbol behind it to read.
  layers.SyllableContexts().Set(
      last, {.phonemes = {kSilenceSymbol}, .before = symbols[last - 1], .after = kSilenceSymbol});
}

// A recorded prompt is played as inserted audio, for which it leaves a silence.
void RemoveRecordedPrompts(Layers& layers) {
  const auto is_recorded = [&](size_t slot) {
    return layers.PromptIds()[slot].first == PromptSegmentIds::kRecorded;
  };
  for (size_t start = 1; start < layers.phoneme_count; ++start) {
    if (!is_recorded(start)) continue;
    // If slots 5 to 8 are recorded and follow speech, slot 5 becomes a silence of 1 ms and loses
    // its recorded id. The next round starts at 6, finds that silence before it and removes 6 to
    // 8. After an existing silence, all of 5 to 8 go.
    if (!layers.IsSilence(start - 1)) {
      layers.PassMarkersOn(start, Layers::kMaxMarkersPerSlot);
      layers[Layer::kPhoneme].Set(start, kSilenceSymbol);
      layers.Words(Layer::kDuration).Set(start, kSilenceForRecordingMs);
      layers.PromptIds().Set(start, {});
      continue;
    }
    size_t end = start;
    while (is_recorded(end)) ++end;
    layers.RemoveSlots(start, end);
  }
}

}  // namespace

ErrorCode RunSentencePasses(const SentenceOutline& outline, UsextractLayers& layers) {
  FixSilences(layers);
  FindNextSyllableMarks(layers);
  SpreadBuiltInSentenceType(outline, layers);
  MarkSyllableEdges(layers);
  LookUpPlosives(layers);
  FindWordRoles(layers);
  PlaceSyllablesInGroups(layers);
  MarkLastAccents(layers);
  FindSyllableRoles(layers);
  TurnIndexesIntoLengths(layers);
  NumberSyllablesInWords(layers);
  MarkStressZones(outline, layers);
  Predict(layers);
  LookUpJoinThresholds(layers);
  DescribeSyllables(layers);
  // Context rules run once the passes above have filled the layers, and before slots are added or
  // removed.
  KX_TRY(ApplyContextRules(layers));
  layers.AddSlotsForMarkers();
  if (layers.prompt_count > 0) RemoveRecordedPrompts(layers);
  return kOk;
}

}  // namespace kx
