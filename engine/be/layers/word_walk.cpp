/*
 * Turns the words of a sentence into slots, one for each phoneme or silence, and fills the feature
 * layers for them. Slot 0 is the leading silence and the last slot the trailing one. Phonetics are
 * read byte by byte: marks change the values in RunningFeatures, and each phoneme is stamped with
 * those values as it is written. What shows only later, such as the end of a word or phrase, is
 * corrected backwards over the last syllable or word. WordPlanner decides on silences and markers,
 * and PromptMatcher is told of prompt words and phonemes along the way.
 */
#include "be/layers/word_walk.h"

#include "be/layers/phonetics.h"
#include "be/layers/prompt_matcher.h"
#include "be/layers/word_planner.h"
#include "common/base/numbers.h"

namespace kx {
namespace {

using Event = UsextractEvent;

constexpr char kPrimaryStressMark = '"';
constexpr char kSecondaryStressMark = '\'';
constexpr char kGraveMark = '`';
constexpr std::string_view kDefaultSentenceTag = "\\TS\\";

// From the weakest; a phrase boundary also ends the weaker phrases.
enum PhraseLevel { kMinor, kMajor, kStrongest, kPhraseLevels };

// What a boundary of one level writes: a break code, the stretch for the edge layers and, if there
// is one, the ceiling that CapLastAccent puts on the last accent.
struct PhraseBoundary {
  u8 code;
  Edge::Stretch stretch;
  std::optional<u8> last_accent;
};

// Indexed by PhraseLevel, so the rows must keep the order of that enumeration.
constexpr PhraseBoundary kPhraseBoundaries[kPhraseLevels] = {
    {Break::kMinorPhrase, Edge::kMinorPhrase, std::nullopt},
    {Break::kMajorPhrase, Edge::kMajorPhrase, AccentCode::kLastOfPhrase},
    {Break::kSentence, Edge::kSentence, AccentCode::kLastOfSentence},
};

// Any priority other than the two named counts as the strongest boundary.
constexpr PhraseLevel LevelOfPriority(u16 priority) {
  return priority == kPhraseAfterPause     ? kMajor
         : priority == kPhraseWithoutPause ? kMinor
                                           : kStrongest;
}

constexpr u8 PhraseTypeOf(std::string_view tag) {
  switch (CharAt(tag, 0)) {
    case 'P':
      return PhraseType::kP;
    case 'T':
      return PhraseType::kT;
    case 'Y':
      return PhraseType::kY;
    default:
      return PhraseType::kOther;
  }
}

// By the syllable's next digit; "5" is the neutral tone.
constexpr u8 ToneOf(std::string_view syllable) {
  // The search also stops at '#' and '-', so a digit behind one of them is not taken for this
  // syllable. A '3' gives 2, while '5', '#' and '-' give 0.
  const char found = CharAt(syllable, syllable.find_first_of("12345#-"));
  return found >= '1' && found <= '4' ? u8(found - '1') : 0;
}

// Adds 1 below 255 and 0 at 255, so a very long word or group stays at the top instead of wrapping
// to 0.
constexpr void CountUp(u8& count) { count += count < UINT8_MAX; }
constexpr void RaiseTo(u8& value, u8 floor) { value = std::max(value, floor); }
constexpr void Change(u8& value, u8 from, u8 to) { value = value == from ? to : value; }

// The features that have a running value, which every phoneme is stamped with when it is read.
struct RunningFeatures {
  // The breaks before a phoneme, a syllable and a word, which the edge that they start at sets.
  void SetBreaksBefore(u8 code) {
    break_before_phoneme = last_break = break_before_syllable = break_before_word = code;
  }
  // Used at the start of a word: a stronger break that a phrase boundary has just set must
  // survive.
  void RaiseBreaksBefore(u8 floor) {
    for (u8* code :
         {&break_before_phoneme, &last_break, &break_before_syllable, &break_before_word}) {
      RaiseTo(*code, floor);
    }
  }

  u8 stress = Stress::kNone;
  u8 phoneme_position = PhonemePosition::kWordInitial;
  u8 group_syllables = 0;  // the syllable's index in its pause group
  u8 syllable_in_word = 0;
  u8 word_in_sentence = WordInSentence::kInitial;
  u8 syllable_phonemes = 0;
  u8 syllable_in_sentence = Third::kFirst;
  u8 accent_type = AccentType::kNone;
  // Moves from kBefore to kStressed at the primary stress, then to kNext and kLater with the
  // syllables behind it.
  u8 stress_distance = StressDistance::kNoPrimary;
  u8 sentence_type = 0;
  u8 tone = 0;
  u8 stress_zone_in_word = 0;
  u8 prominence = 0;
  u8 accent_code = AccentCode::kUnstressed;
  u8 syllable_edge = Edge::kInnerSyllable;
  u8 word_edge = Edge::kInnerWord;
  // Holds for one phoneme only; AddPhoneme resets it to kNone once it is stamped.
  u8 break_before_phoneme = Break::kSentence;
  // The breaks after keep these; the edges that end a phoneme, syllable or word overwrite them.
  u8 break_after_phoneme = Break::kNone;
  // Unlike the break before a phoneme, this one stays for all phonemes up to the next syllable or
  // boundary.
  u8 last_break = Break::kSentence;
  u8 break_before_syllable = Break::kSentence;
  u8 break_after_syllable = Break::kSyllable;
  u8 break_before_word = Break::kSentence;
  u8 break_after_word = Break::kWord;
  u8 phrase_type = PhraseType::kOther;
};

// The layer of each running value, in the order in which a phoneme is stamped.
constexpr std::pair<Layer, u8 RunningFeatures::*> kStampedLayers[] = {
    {Layer::kStress, &RunningFeatures::stress},
    {Layer::kPhonemePosition, &RunningFeatures::phoneme_position},
    {Layer::kGroupSyllables, &RunningFeatures::group_syllables},
    {Layer::kSyllableInWord, &RunningFeatures::syllable_in_word},
    {Layer::kWordInSentence, &RunningFeatures::word_in_sentence},
    {Layer::kSyllablePhonemes, &RunningFeatures::syllable_phonemes},
    {Layer::kSyllableInSentence, &RunningFeatures::syllable_in_sentence},
    {Layer::kAccentType, &RunningFeatures::accent_type},
    {Layer::kStressDistance, &RunningFeatures::stress_distance},
    {Layer::kSentenceType, &RunningFeatures::sentence_type},
    {Layer::kTone, &RunningFeatures::tone},
    {Layer::kStressZoneInWord, &RunningFeatures::stress_zone_in_word},
    {Layer::kProminence, &RunningFeatures::prominence},
    {Layer::kAccentCode, &RunningFeatures::accent_code},
    {Layer::kSyllableEdge, &RunningFeatures::syllable_edge},
    {Layer::kWordEdge, &RunningFeatures::word_edge},
    {Layer::kBreakBeforePhoneme, &RunningFeatures::break_before_phoneme},
    {Layer::kBreakAfterPhoneme, &RunningFeatures::break_after_phoneme},
    {Layer::kLastBreak, &RunningFeatures::last_break},
    {Layer::kBreakBeforeSyllable, &RunningFeatures::break_before_syllable},
    {Layer::kBreakAfterSyllable, &RunningFeatures::break_after_syllable},
    {Layer::kBreakBeforeWord, &RunningFeatures::break_before_word},
    {Layer::kBreakAfterWord, &RunningFeatures::break_after_word},
    {Layer::kPhraseType, &RunningFeatures::phrase_type},
};

// The state of one walk over one sentence. The planner, the running values and the slot counters
// are used up by Run, so an object serves for a single run.
class WordWalk {
 public:
  WordWalk(const Log& log, bool keep_marked_pauses, UsextractLayers& layers,
           SentenceOutline& outline)
      : log_(log),
        keep_marked_pauses_(keep_marked_pauses),
        layers_(layers),
        voice_(layers.voice()),
        outline_(outline),
        planner_(layers.markers()),
        prompts_(log, layers) {
    // Clears whatever the caller's outline held. The type stays the default until ReadPhonetics
    // meets a sentence tag.
    outline_ = {.type = default_type_};
  }

  ErrorCode Run(const Sentence& sentence) {
    Preset();
    AddOuterSilence(0, planner_.leading_markers(), WordInSentence::kInitial, Third::kFirst);
    for (Word word : sentence.Words()) {
      // The boundary closes the phrase before it and sets the values that the next phonemes are
      // stamped with, so it must come before the phonetics are read.
      if (word.Is(WORD_PHRASE)) AddPhraseBoundary(word);
      if (word.IsSpoken()) KX_TRY(AddWord(word));
    }
    return EndSentence();
  }

 private:
  void Preset();
  void AddOuterSilence(size_t slot, std::span<const MarkerT> markers, u8 word_place, u8 third);
  ErrorCode EndSentence();
  void AddPhraseBoundary(Word phrase);
  void EndPhrase(PhraseLevel level);
  void CapLastAccent(u8 cap);

  ErrorCode AddWord(Word word);
  ErrorCode InsertSilence(const WordPlan& plan);
  void StartWord();
  ErrorCode ReadPhonetics();
  void EndWord(size_t first_slot);
  void StampGenericFeatures(std::string_view nlu, size_t first_slot);
  void TakeExclusion(size_t slot);

  ErrorCode AddPhoneme(u8 symbol, char next);
  void ReadMark(char mark, std::string_view& rest);
  void MarkPrimaryStress();
  void MarkStress(u8 stress, u8 accent_type);
  u8 AccentOfStressedSyllable();
  void ResetSyllable(std::string_view rest);
  void StartNextSyllable(std::string_view rest);

  // Asked before a phoneme, an inserted silence or the trailing silence is written, since slot_
  // may already equal the number of allocated slots.
  ErrorCode CheckRoom() const {
    if (slot_ < layers_.allocated_slots()) return kOk;
    return FailTooManyPhonemes(log_, layers_.allocated_slots(),
                               std::max(layers_.phoneme_count, slot_ + 1));
  }
  void Complain(Event event) const { log_.OutPublic(event, {"word", phonetics_}); }
  // This only logs. The misplaced mark still takes effect, from the next phoneme on.
  void ExpectSyllableStart(Event event) const {
    if (syllable_start_ != slot_) Complain(event);
  }
  // Both ranges end at word_end_ and not at slot_, so a silence inserted behind the word is left
  // alone. They are empty before the first word, and cover the word being finished only once
  // EndWord has moved word_end_.
  std::span<u8> LastSyllable(Layer kind) { return layers_[kind].Range(syllable_start_, word_end_); }
  std::span<u8> LastWord(Layer kind) { return layers_[kind].Range(word_start_, word_end_); }
  static void SetAll(std::span<u8> values, u8 value) {
    std::fill(values.begin(), values.end(), value);
  }
  static void LowerAll(std::span<u8> values, u8 ceiling) {
    for (u8& value : values) value = std::min(value, ceiling);
  }
  static void RaiseAll(std::span<u8> values, u8 floor) {
    for (u8& value : values) RaiseTo(value, floor);
  }
  static void ChangeAll(std::span<u8> values, u8 from, u8 to) {
    for (u8& value : values) Change(value, from, to);
  }
  // A layer that the voice lacks reads as 0 and drops what is written to it.
  void RaiseAt(Layer kind, size_t slot, u8 floor) {
    const LayerView<u8> layer = layers_[kind];
    layer.Set(slot, std::max(layer[slot], floor));
  }
  void ChangeAt(Layer kind, size_t slot, u8 from, u8 to) {
    const LayerView<u8> layer = layers_[kind];
    if (layer[slot] == from) layer.Set(slot, to);
  }

  const Log& log_;
  const bool keep_marked_pauses_;
  UsextractLayers& layers_;
  const UsextractVoiceConfig& voice_;
  SentenceOutline& outline_;
  WordPlanner planner_;
  PromptMatcher prompts_;
  // Must be declared behind voice_, which it is computed from, because members are initialised in
  // the order of their declaration.
  const u8 default_type_ = usextract_GetSentType(voice_, kDefaultSentenceTag, 0, nullptr);
  RunningFeatures running_;

  size_t slot_ = 1;  // the next to be written
  size_t syllable_start_ = 1;
  size_t word_start_ = 1;
  size_t word_end_ = 1;
  // By level, the first slot of the current phrase. EndPhrase compares it with the start of the
  // last syllable and word to tell a whole phrase from the end of one.
  std::array<size_t, kPhraseLevels> phrase_starts_{1, 1, 1};
  std::array<bool, kPhraseLevels> phrase_has_accent_{};
  // Not cleared at a phrase boundary, so the end of the sentence can still cap an accent that lies
  // in an earlier phrase.
  std::optional<size_t> last_accented_;
  // 0 while there is none, which is unambiguous because slot 0 is the leading silence.
  size_t last_silence_ = 0;  // of those inserted
  bool group_has_primary_stress_ = false;

  std::string_view phonetics_;
  u8 word_syllables_ = 0;
  bool word_is_recorded_ = false;
  SpeechInputToken speech_input_;
};

// Gives every allocated slot its defaults before anything is written. Silences are not stamped
// with the running values, so in these layers they keep what is filled in here unless a later step
// replaces it.
void WordWalk::Preset() {
  const size_t count = layers_.allocated_slots();
  const bool uniform = voice_.params[VbParam::kUnitLayout] == kUnitLayoutWithoutPlosives;
  layers_[Layer::kPhonemePosition].Fill(0, count, PhonemePosition::kWordFinal);
  layers_[Layer::kSyllableInWord].Fill(0, count, SyllableInWord::kLastOrOnly);
  layers_[Layer::kSentenceType].Fill(0, count, default_type_);
  layers_[Layer::kPlosiveClass].Fill(0, count,
                                     uniform ? PlosiveClass::kUniform : PlosiveClass::kUnknown);
  layers_[Layer::kStressZoneInWord].Fill(0, count, Third::kFirst);
  layers_[Layer::kWordSyllables].Fill(0, count, 1);
  if (voice_.IsOn(VbParam::kSpeechInput)) return;

  const auto preset = [](auto row, const auto& defaults) {
    // The row decides how many defaults are copied, so it must not be wider than the voice's
    // array; an empty row takes none.
    std::copy_n(defaults.begin(), row.size(), row.begin());
  };
  for (size_t slot = 0; slot < count; ++slot) {
    preset(layers_.PreselWeights(slot), voice_.presel_weights);
    preset(layers_.PreselFuzzyTables(slot), voice_.presel_fuzzy_tables);
    preset(layers_.TransWeights(slot), voice_.trans_weights);
    preset(layers_.SecondTransWeights(slot), voice_.trans_weights);
  }
}

void WordWalk::AddOuterSilence(size_t slot, std::span<const MarkerT> markers, u8 word_place,
                               u8 third) {
  // Several pause markers add up in 64 bits and are capped only when stored: 40000 and 30000 ms
  // make 70000, which is written as 65535.
  u64 pause_ms = 0;
  for (const MarkerT& marker : markers) {
    if (marker.type == MARKER_INSERT_PAUSE && keep_marked_pauses_) pause_ms += marker.value();
  }
  layers_[Layer::kPhoneme].Set(slot, kSilenceSymbol);
  layers_.Words(Layer::kDuration).Set(slot, u16(std::min<u64>(pause_ms, UINT16_MAX)));
  layers_[Layer::kWordInSentence].Set(slot, word_place);
  layers_[Layer::kSyllableInSentence].Set(slot, third);
  layers_.AttachMarkers(slot, markers.size());
}

ErrorCode WordWalk::EndSentence() {
  prompts_.usextract_finishPrompt(slot_, Word());
  // The whole sentence ends here, so the last phoneme, syllable and word get the strongest
  // boundary before the trailing silence is added.
  EndPhrase(kStrongest);
  SetAll(LastSyllable(Layer::kSyllableInSentence), Third::kLast);
  SetAll(LastWord(Layer::kWordInSentence), WordInSentence::kFinal);
  // With the last inserted silence at slot 7, slots 0 to 6 are marked; without one the range is
  // empty.
  layers_[Layer::kBeforeLastPause].Fill(0, last_silence_, 1);

  KX_TRY(CheckRoom());
  AddOuterSilence(slot_, planner_.remaining_markers(), WordInSentence::kFinal, Third::kLast);
  // The trailing silence is not stamped, so it takes the sentence type from the slot before it.
  // That slot always exists, as slot_ starts at 1.
  layers_[Layer::kSentenceType].Set(slot_, layers_[Layer::kSentenceType][slot_ - 1]);
  TakeExclusion(slot_);
  layers_.phoneme_count = slot_ + 1;
  return kOk;
}

void WordWalk::AddPhraseBoundary(Word phrase) {
  const PhraseLevel level = LevelOfPriority(phrase.Get(LD_W_PRIORITY));
  // Has to run before the phrase starts are reset below, since it compares them with the last
  // syllable and word.
  EndPhrase(level);

  const PhraseBoundary& boundary = kPhraseBoundaries[level];
  running_.phrase_type = PhraseTypeOf(phrase.Text(LD_W_TNTAG));
  running_.SetBreaksBefore(boundary.code);
  running_.syllable_edge = running_.word_edge = Edge::Of(boundary.stretch, Edge::kBegins);
  // A boundary also restarts the weaker phrases: kMajor resets the entries for minor and major and
  // leaves the strongest as it is.
  std::fill_n(phrase_starts_.begin(), level + 1, slot_);
  std::fill_n(phrase_has_accent_.begin(), level + 1, false);
}

// Tells the last phoneme, syllable and word what follows them.
void WordWalk::EndPhrase(PhraseLevel level) {
  const PhraseBoundary& boundary = kPhraseBoundaries[level];
  const auto edge_of = [&](size_t start) {
    // In a phrase that starts at slot 5, a last word that starts at 5 is the whole phrase, while
    // one that starts at 9 only ends it.
    return Edge::Of(boundary.stretch, start == phrase_starts_[level] ? Edge::kWhole : Edge::kEnds);
  };
  layers_[Layer::kBreakAfterPhoneme].Set(word_end_ - 1, boundary.code);
  SetAll(LastSyllable(Layer::kBreakAfterSyllable), boundary.code);
  SetAll(LastWord(Layer::kBreakAfterWord), boundary.code);
  // The edge codes are lowered and not set, so a smaller code that the phonemes already carry
  // stays.
  LowerAll(LastSyllable(Layer::kSyllableEdge), edge_of(syllable_start_));
  LowerAll(LastWord(Layer::kWordEdge), edge_of(word_start_));
  if (boundary.last_accent) CapLastAccent(*boundary.last_accent);
}

void WordWalk::CapLastAccent(u8 cap) {
  // Without any accent so far, the range from slot_ to slot_ is empty and nothing changes.
  for (u8& code : layers_[Layer::kAccentCode].Range(last_accented_.value_or(slot_), slot_)) {
    // Codes from kStressOnly up are no accents, so the first of them shows that the accented
    // syllable is over.
    if (code >= AccentCode::kStressOnly) break;
    code = std::min(code, cap);
  }
}

// Handles one spoken word: plans it, inserts a silence if there is one, then reads its phonetics.
// A word with empty phonetics is still planned, which keeps the markers and pauses in step, but it
// writes no phonemes.
ErrorCode WordWalk::AddWord(Word word) {
  if (!word.Is(WORD_PROMPT)) prompts_.usextract_finishPrompt(slot_, word);
  phonetics_ = word.Text(LD_W_PHON);
  if (phonetics_.empty()) log_.OutPublic(Event::kEmptyPhonetics, {"empty phonetization", ""});
  if (layers_[Layer::kProminence].exists()) {
    running_.prominence = u8(tts_kx_cstdlib_atoi(word.Text(LD_W_PRM)));
  }

  // At slot 1 only the leading silence has been written, and no second silence may follow it
  // directly.
  const WordPlan plan = planner_.Plan(word, slot_ == 1);
  if (plan.silence_ms != 0) KX_TRY(InsertSilence(plan));
  if (layers_[Layer::kExclude].exists()) speech_input_ = word.FirstSpeechInputToken();
  // The token for the silence before a word is looked for among the word's own tokens, so it must
  // be taken before the phonemes ask for theirs.
  if (layers_.IsSilence(slot_ - 1)) TakeExclusion(slot_ - 1);
  if (word.Is(WORD_BEG_PROMPT) || word.Is(WORD_PROMPT)) prompts_.AddWord(word, slot_);
  word_is_recorded_ = plan.is_recorded;
  layers_.AttachMarkers(slot_, plan.markers);

  const size_t first_slot = slot_;
  if (!phonetics_.empty()) {
    StartWord();
    KX_TRY(ReadPhonetics());
    EndWord(first_slot);
  }
  // Done last, because the slots of the word are known only after its phonetics are read.
  if (!voice_.generic_features.empty()) StampGenericFeatures(word.Text(LD_W_NLU), first_slot);
  return kOk;
}

ErrorCode WordWalk::InsertSilence(const WordPlan& plan) {
  KX_TRY(CheckRoom());
  SetAll(LastWord(Layer::kWordInSentence), WordInSentence::kBeforePause);
  layers_[Layer::kBoundary].Set(slot_ - 1, Boundary::kPause);
  running_.word_in_sentence = WordInSentence::kAfterPause;
  // A pause starts a new group, so the syllable count and the first primary stress begin afresh.
  running_.group_syllables = 0;
  group_has_primary_stress_ = false;

  // When marked pauses are not kept, a silence that carries a pause marker gets duration 0, but
  // its slot remains to hold the markers. A silence without such a marker keeps its length.
  const bool has_length = keep_marked_pauses_ || plan.silence_markers == 0;
  layers_[Layer::kPhoneme].Set(slot_, kSilenceSymbol);
  layers_.Words(Layer::kDuration).Set(slot_, has_length ? plan.silence_ms : 0);
  layers_[Layer::kWordInSentence].Set(slot_, running_.word_in_sentence);
  layers_[Layer::kSyllableInSentence].Set(slot_, running_.syllable_in_sentence);
  layers_.AttachMarkers(slot_, plan.silence_markers);
  if (plan.silence_is_recorded) {
    layers_.PromptIds().Set(slot_, {PromptSegmentIds::kRecorded, PromptSegmentIds::kRecorded});
  }
  // A major phrase that would start at the silence starts behind it. Otherwise the start of its
  // first word would never equal the phrase start, and EndPhrase could not see that one word is
  // the whole phrase.
  if (phrase_starts_[kMajor] == slot_) ++phrase_starts_[kMajor];
  last_silence_ = slot_++;
  return kOk;
}

void WordWalk::StartWord() {
  // The first steps complete the previous word. Breaks are only raised, so a stronger code from
  // EndPhrase stays.
  RaiseAt(Layer::kBreakAfterPhoneme, slot_ - 1, Break::kWord);
  RaiseAll(LastSyllable(Layer::kBreakAfterSyllable), Break::kWord);
  // Must run while word_start_ still belongs to the previous word: if its last syllable also began
  // it, that syllable is the whole word.
  LowerAll(LastSyllable(Layer::kSyllableEdge),
           Edge::Of(Edge::kWord, syllable_start_ == word_start_ ? Edge::kWhole : Edge::kEnds));
  if (slot_ > 1) layers_[Layer::kBoundary].Set(slot_ - 1, Boundary::kWord);

  word_start_ = slot_;
  word_syllables_ = 0;
  ResetSyllable(phonetics_);
  running_.phoneme_position = PhonemePosition::kWordInitial;
  running_.syllable_in_word =
      Contains(phonetics_, kSyllableMark) ? SyllableInWord::kFirst : SyllableInWord::kLastOrOnly;
  running_.stress_distance = Contains(phonetics_, kPrimaryStressMark) ? StressDistance::kBefore
                                                                      : StressDistance::kNoPrimary;
  running_.RaiseBreaksBefore(Break::kWord);
  // Only an inner edge is replaced, so the edge that a phrase boundary set for this syllable is
  // kept.
  Change(running_.syllable_edge, Edge::kInnerSyllable, Edge::Of(Edge::kWord, Edge::kBegins));
}

ErrorCode WordWalk::ReadPhonetics() {
  for (std::string_view rest = phonetics_; !rest.empty();) {
    // Tags are tested first, or their bytes would be read as phonemes and marks. The type applies
    // to the phonemes that follow, and the last tag decides the outline's type.
    if (const size_t tag_length = TagLength(rest)) {
      outline_.type = usextract_GetSentType(voice_, rest, default_type_, &log_);
      running_.sentence_type = outline_.type;
      rest.remove_prefix(tag_length);
      continue;
    }
    const char byte = rest.front();
    rest.remove_prefix(1);
    // A byte that is in the alphabet is a phoneme even if it is also one of the marks.
    if (voice_.IsPhoneme(u8(byte))) {
      KX_TRY(AddPhoneme(u8(byte), CharAt(rest, 0)));
    } else {
      ReadMark(byte, rest);
    }
  }
  return kOk;
}

void WordWalk::EndWord(size_t first_slot) {
  if (slot_ == first_slot) {
    Complain(Event::kWordWithoutPhonemes);
  } else if (slot_ == syllable_start_) {
    Complain(Event::kMisplacedPrimaryStress);
  }
  // Moved before the layers are corrected below, because LastWord ends here.
  word_end_ = slot_;
  // An empty optional compares less than any slot, so a sentence without stress so far skips this.
  // In a word of four syllables with the stress on the second, the zones become first, middle,
  // last, last.
  if (outline_.last_stressed >= first_slot) {
    ChangeAll(layers_[Layer::kStressZoneInWord].Range(*outline_.last_stressed, slot_),
              Third::kFirst, Third::kLast);
  }
  // A position below kMedial is left as it is, so a final phoneme that is also an initial one
  // stays initial.
  if (layers_[Layer::kPhonemePosition][slot_ - 1] >= PhonemePosition::kMedial) {
    layers_[Layer::kPhonemePosition].Set(slot_ - 1, PhonemePosition::kWordFinal);
  }
  // The number of syllables is complete only now, so it is written back over all phonemes of the
  // word.
  SetAll(LastWord(Layer::kWordSyllables), word_syllables_);

  running_.syllable_edge = Edge::kInnerSyllable;
  running_.word_edge = Edge::kInnerWord;
  running_.break_before_word = running_.break_before_syllable = Break::kWord;
  running_.syllable_in_sentence = Third::kMiddle;
  running_.word_in_sentence = WordInSentence::kMedial;
  // Counts for the first syllable of the next word, as StartNextSyllable counts only the later
  // ones. Behind a pause, a word of two syllables has 0 and 1, and the next word starts with 2.
  CountUp(running_.group_syllables);
}

// Reads entries of the form "name:value;name:value". An unknown name or value is logged and
// skipped, while an entry without a value ends the reading.
void WordWalk::StampGenericFeatures(std::string_view nlu, size_t first_slot) {
  constexpr std::string_view kBlanks = " \t";
  const Vector<GenericFeature>& features = voice_.generic_features;
  while (!(nlu = TrimLeft(nlu, " \t;:")).empty()) {
    // If the next separator is not ':', the name has no value. In "a;b:c" the first one found is
    // ';', so b is not read either.
    if (CharAt(nlu, nlu.find_first_of(":;")) != ':') {
      return log_.OutPublic(Event::kBadGenericFeature, {"missing feature value", nlu});
    }
    const std::string_view name = Trim(TakeField(nlu, ':'), kBlanks);
    const std::string_view value = Trim(TakeField(nlu, ';'), kBlanks);
    const auto feature = std::find_if(features.begin(), features.end(),
                                      [&](const auto& known) { return known.name == name; });
    if (feature == features.end()) {
      log_.OutPublic(Event::kBadGenericFeature, {"unknown generic feature", name});
    } else if (const std::optional<u8> code = feature->CodeOf(value)) {
      // The position in the voice's list is also the index of the layer. The range covers the
      // word's phonemes and not the silence before it.
      layers_.Generic(feature - features.begin()).Fill(first_slot, slot_, *code);
    } else {
      log_.OutPublic(Event::kBadGenericFeature, {"unknown generic feature value", value});
    }
  }
}

// The word's next speech-input token is for this slot if it has the slot's symbol.
void WordWalk::TakeExclusion(size_t slot) {
  // Tokens for neither a silence nor a phoneme are passed over. One with another symbol stays for
  // a later slot: with slots a, b, c and tokens a, c, slot b is left unset and slot c takes the
  // second token.
  for (; speech_input_; speech_input_ = speech_input_.Next()) {
    const u8 symbol = u8(CharAt(speech_input_.Text(SYMBOL), 0));
    if (symbol != kSilenceSymbol && !voice_.IsPhoneme(symbol)) continue;
    if (symbol == layers_[Layer::kPhoneme][slot]) {
      layers_[Layer::kExclude].Set(slot, u8(speech_input_.Get(EXCLUDE)));
      speech_input_ = speech_input_.Next();
    }
    return;
  }
}

ErrorCode WordWalk::AddPhoneme(u8 symbol, char next) {
  KX_TRY(CheckRoom());
  // Counted before the stamping, so the first phoneme of a syllable gets 1.
  CountUp(running_.syllable_phonemes);
  layers_[Layer::kPhoneme].Set(slot_, symbol);
  for (const auto& [kind, value] : kStampedLayers) layers_[kind].Set(slot_, running_.*value);

  // Not found, the position plus one is 0.
  layers_[Layer::kMarkAfter].Set(slot_, u8(voice_.structure_characters.view().find(next) + 1));
  // The first phoneme of a syllable takes the mark that followed the phoneme before it, and the
  // later ones copy it from their predecessor, so that it spreads over the syllable.
  const Layer source = syllable_start_ == slot_ ? Layer::kMarkAfter : Layer::kMarkBefore;
  layers_[Layer::kMarkBefore].Set(
      slot_, layers_.IsSilence(slot_ - 1) ? voice_.SilenceMark() : layers_[source][slot_ - 1]);

  // From here on the values are prepared for the next phoneme; this one is already stamped.
  RaiseTo(running_.phoneme_position, PhonemePosition::kMedial);
  running_.break_before_phoneme = Break::kNone;
  // Needs the phoneme layer to be written, since the token's symbol is compared with it.
  TakeExclusion(slot_);
  prompts_.AddPhoneme(slot_);
  if (word_is_recorded_) {
    layers_.PromptIds().Set(slot_, {PromptSegmentIds::kRecorded, PromptSegmentIds::kRecorded});
  }
  ++slot_;
  return kOk;
}

// Handles a byte that is no phoneme. Stress marks stand before their syllable's phonemes and
// change the running values, which stay until ResetSyllable. Other structure characters pass
// without effect, and anything unknown is logged and dropped.
void WordWalk::ReadMark(char mark, std::string_view& rest) {
  // A grave does not go through MarkStress, so it changes neither the outline nor the stress zone.
  if (mark == kGraveMark) {
    ExpectSyllableStart(Event::kMisplacedGrave);
    running_.stress = Stress::kGrave;
    running_.accent_type = AccentType::kGrave;
    running_.accent_code = AccentCode::kGrave;
  } else if (mark == kPrimaryStressMark) {
    ExpectSyllableStart(Event::kMisplacedPrimaryStress);
    MarkPrimaryStress();
  } else if (mark == kSecondaryStressMark) {
    ExpectSyllableStart(Event::kMisplacedSecondaryStress);
    MarkStress(Stress::kSecondary, AccentType::kSecondary);
  } else if (mark == kSyllableMark) {
    // A mark at the start of a word or directly behind another mark opens no syllable, so the
    // counts stay right.
    if (syllable_start_ == slot_) return Complain(Event::kEmptySyllable);
    StartNextSyllable(rest);
    if (rest.starts_with(kOtherSyllableMark) && !voice_.IsPhoneme(kOtherSyllableMark)) {
      Complain(Event::kStarAfterBoundary);
      rest.remove_prefix(1);
    }
  } else if (mark >= '1' && mark <= '5' && layers_[Layer::kTone].exists()) {
    // The tone was found by looking ahead, so passing a digit means looking for the next one. In
    // "a1b3", a gets 0 from the '1', and at that digit the search finds '3' and gives b 2.
    running_.tone = ToneOf(rest);
  } else if (!Contains(voice_.structure_characters, mark)) {
    log_.OutPublic(Event::kUnknownPhoneme, {"phoneme", u8(mark), "word", phonetics_});
  }
}

void WordWalk::MarkPrimaryStress() {
  // The first primary stress of a pause group depends on whether any silence has been inserted
  // before it.
  const u8 first = last_silence_ > 0 ? AccentType::kFirstAfterPause : AccentType::kFirstOfSentence;
  MarkStress(Stress::kPrimary, group_has_primary_stress_ ? u8{AccentType::kLaterPrimary} : first);
  group_has_primary_stress_ = true;
  RaiseTo(running_.stress_distance, StressDistance::kStressed);
}

void WordWalk::MarkStress(u8 stress, u8 accent_type) {
  running_.stress = stress;
  running_.accent_type = accent_type;
  running_.stress_zone_in_word = Third::kMiddle;
  // This call also records the accent for the phrases, so it must be made just once for each
  // stress mark.
  running_.accent_code = AccentOfStressedSyllable();
  // The mark stands before its phoneme, so slot_ is where the stressed syllable goes on.
  outline_.last_stressed = slot_;
  if (!outline_.first_stressed) outline_.first_stressed = slot_;
}

u8 WordWalk::AccentOfStressedSyllable() {
  const u8 prominence = running_.prominence;
  if (prominence != Prominence::kAccented && prominence != Prominence::kEmphasised) {
    return AccentCode::kStressOnly;
  }
  // All levels are marked at once, before the emphasis is tested, so an emphasised syllable also
  // counts as an accent of its phrase. The first accent of a sentence is kFirstOfSentence, the
  // next in the same major phrase kOtherAccent, and the first behind a major boundary
  // kFirstOfPhrase.
  const auto had_accent = std::exchange(phrase_has_accent_, {true, true, true});
  last_accented_ = slot_;
  if (prominence == Prominence::kEmphasised) return AccentCode::kEmphasis;
  if (!had_accent[kStrongest]) return AccentCode::kFirstOfSentence;
  return had_accent[kMajor] ? AccentCode::kOtherAccent : AccentCode::kFirstOfPhrase;
}

// What the start of a word and of a later syllable have alike.
void WordWalk::ResetSyllable(std::string_view rest) {
  syllable_start_ = slot_;
  // Syllables are counted where they start, whether or not phonemes follow.
  ++outline_.syllables;
  CountUp(word_syllables_);
  running_.stress = Stress::kNone;
  running_.accent_type = AccentType::kNone;
  running_.accent_code = AccentCode::kUnstressed;
  running_.stress_zone_in_word = Third::kFirst;
  running_.syllable_phonemes = 0;
  running_.tone = ToneOf(rest);
}

// Finishes the syllable that ends at slot_ - 1 and sets up the next. ReadMark has made sure that
// the ending syllable holds a phoneme.
void WordWalk::StartNextSyllable(std::string_view rest) {
  layers_[Layer::kBoundary].Set(slot_ - 1, Boundary::kSyllable);
  layers_[Layer::kBreakAfterPhoneme].Set(slot_ - 1, Break::kSyllable);
  // Only a medial phoneme becomes final, so the single phoneme of a syllable keeps its initial
  // position.
  ChangeAt(Layer::kPhonemePosition, slot_ - 1, PhonemePosition::kMedial,
           PhonemePosition::kSyllableFinal);

  ResetSyllable(rest);
  CountUp(running_.group_syllables);
  running_.phoneme_position = PhonemePosition::kSyllableInitial;
  running_.syllable_in_word =
      Contains(rest, kSyllableMark) ? SyllableInWord::kMiddle : SyllableInWord::kLastOrOnly;
  running_.syllable_in_sentence = Third::kMiddle;
  running_.syllable_edge = Edge::kInnerSyllable;
  running_.break_before_phoneme = running_.last_break = running_.break_before_syllable =
      Break::kSyllable;
  // The order matters: with these two lines exchanged, kStressed would become kNext and then
  // kLater in one step, and no syllable would be marked as the next.
  Change(running_.stress_distance, StressDistance::kNext, StressDistance::kLater);
  Change(running_.stress_distance, StressDistance::kStressed, StressDistance::kNext);
}

}  // namespace

// The walk lives only for this call; its results are left in the layers and the outline, which may
// be partly filled when it fails.
ErrorCode WalkWords(const Log& log, const Sentence& sentence, bool keep_marked_pauses,
                    UsextractLayers& layers, SentenceOutline& outline) {
  return WordWalk(log, keep_marked_pauses, layers, outline).Run(sentence);
}

ErrorCode FailTooManyPhonemes(const Log& log, size_t allocated, size_t required) {
  log.OutPublic(Event::kTooManyPhonemes, {"allocated", allocated, "required", required});
  return kUselectModule.Error(kTooManyPhonemes);
}

}  // namespace kx
