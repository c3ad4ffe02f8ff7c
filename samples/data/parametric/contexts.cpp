// The layers tell the five phonemes around a slot and all about its own syllable and word, but only
// roughly where it is in its phrase, and little of the syllables and words beside it. Each context
// of the source has a function here that gives its value, or the likeliest one for what is known.
#include "samples/data/parametric/contexts.h"

#include <algorithm>
#include <cmath>

#include "be/layers/layer_kinds.h"
#include "be/layers/voice_config.h"

namespace kx::samples {
namespace {

using datakit::Question;
using enum Manner;

constexpr int kUndefined = -1;     // the source's "x"
constexpr int kOutsideCode = 255;  // a neighbour beyond the sentence

// The source's sentences have few that are longer.
constexpr int kMaxSyllablePhonemes = 6;
constexpr int kMaxWordSyllables = 5;
constexpr int kMaxPhraseSyllables = 20;

// Of English prose.
constexpr int kTypicalPhraseSyllables = 7;
constexpr double kWordsPerSyllable = 0.72;
constexpr double kStressesPerSyllable = 0.6;
constexpr double kAccentsPerSyllable = 0.35;
constexpr double kContentWordsPerSyllable = 0.4;

// The parts of speech, as the source names them. "0" is for no word.
constexpr Layer kPartOfSpeech = Layer::kFirstVoiceDefined;
constexpr std::string_view kPartsOfSpeech[] = {"content", "det", "in",  "to",  "md",
                                               "cc",      "wp",  "pps", "aux", "0"};
// The values index kPartsOfSpeech, so the two orders must agree: kPreposition is 2, the place of
// "in", and kNoWord is 9, the last of ten.
enum PartOfSpeech { kContent, kDeterminer, kPreposition, kNoWord = std::size(kPartsOfSpeech) - 1 };

// The code is the phoneme's place in kPhonemes plus 1, found from its address, so the argument
// must be the table's own element and not a copy.
int CodeOf(const Phoneme& phoneme) { return int(&phoneme - kPhonemes) + 1; }

std::set<int> CodesNamed(const std::vector<std::string>& names) {
  std::set<int> codes;
  for (const std::string& name : names) {
    // As a phoneme, "x" stands for a neighbour beyond the sentence, whereas ParseOperand turns it
    // into kUndefined.
    if (name == "x") codes.insert(kOutsideCode);
    if (const Phoneme* phoneme = FindPhoneme(name)) codes.insert(CodeOf(*phoneme));
  }
  return codes;
}

int Scaled(int syllables, double share) { return int(std::lround(syllables * share)); }

// Phonemes.

bool IsVowel(Probe& slot, auto feature) {
  static const std::set<int> vowels = CodesOf({kVowel});
  return slot.Is(feature, vowels);
}
bool IsSilence(Probe& slot) { return slot.Is(Layer::kPhoneme, CodesOf({kSilence})); }
bool StartsSyllable(Probe& slot) { return slot.Is(Layer::kSyllableStart, {1}); }
bool EndsSyllable(Probe& slot) { return slot.Is(Layer::kSyllableEnd, {1}); }

int SyllablePhonemes(Probe& slot) {
  return slot.Value(Layer::kSyllablePhonemes, 2, 2 * kMaxSyllablePhonemes) / 2;
}

// Whether the two phonemes before could open a syllable together.
bool FollowsCluster(Probe& slot) {
  if (slot.Is(Question::kBefore, CodesNamed({"l", "r", "w", "y"}))) {
    return slot.Is(Question::kSecondBefore, CodesNamed({"p", "b", "t", "d", "k", "g", "f", "th"}));
  }
  return slot.Is(Question::kSecondBefore, CodesNamed({"s"})) &&
         slot.Is(Question::kBefore, CodesNamed({"p", "t", "k", "m", "n"}));
}

// The layers used here mark a syllable's ends and its length, so the places between are worked out
// from the neighbours. In "t r ae p", "r" has a vowel after it and gets 2, "ae" follows a cluster
// and gets 3, and "p" ends the syllable and gets the count, 4.
int PhonemeFromStart(Probe& slot) {
  if (StartsSyllable(slot)) return 1;
  const int count = SyllablePhonemes(slot);
  if (EndsSyllable(slot)) return count;
  if (count <= 3) return 2;
  if (IsVowel(slot, Layer::kPhoneme)) return count > 4 || FollowsCluster(slot) ? 3 : 2;
  // A consonant is in the coda if a vowel is just before it or none is in the two places after it.
  // In "b eh s t", "s" follows the vowel and gets 4 - 1 = 3.
  const bool in_coda = IsVowel(slot, Question::kBefore) ||
                       (!IsVowel(slot, Question::kAfter) && !IsVowel(slot, Question::kSecondAfter));
  return in_coda ? count - 1 : 2;
}
// Counts back from the other estimate: the second of four phonemes gives 4 + 1 - 2 = 3. One that
// does not end its syllable gets at least 2, whatever the estimates say.
int PhonemeFromEnd(Probe& slot) {
  return EndsSyllable(slot) ? 1 : std::max(SyllablePhonemes(slot) + 1 - PhonemeFromStart(slot), 2);
}

// Looks for the vowel in the slot itself, then in the nearest neighbours, then in those two away.
// "eh" stands in where none is found.
int SyllableVowel(Probe& slot) {
  const auto code = [&](auto feature) { return slot.Value(feature, 1, std::size(kPhonemes)); };
  if (IsSilence(slot)) return kOutsideCode;
  if (IsVowel(slot, Layer::kPhoneme)) return code(Layer::kPhoneme);
  const bool may_be_coda = !StartsSyllable(slot), may_be_onset = !EndsSyllable(slot);
  for (const auto feature :
       {Question::kBefore, Question::kAfter, Question::kSecondBefore, Question::kSecondAfter}) {
    // Neighbours before the slot can share its syllable only if it does not start one, and those
    // after only if it does not end one. The comparison relies on both earlier neighbours having
    // values up to kBefore and both later ones having higher values.
    const bool possible = feature <= Question::kBefore ? may_be_coda : may_be_onset;
    if (possible && IsVowel(slot, feature)) return code(feature);
  }
  return CodeOf(*FindPhoneme("eh"));
}

// Words.

int WordSyllables(Probe& slot) { return slot.Value(Layer::kWordSyllables, 1, kMaxWordSyllables); }
int SyllablesToWordEnd(Probe& slot) {
  return slot.Value(Layer::kSyllablesLeft, 1, kMaxWordSyllables);
}
// The syllables left include the current one: in a word of three with two left, 3 + 1 - 2 = 2. The
// floor of 1 holds even if the two layers disagree.
int SyllableInWord(Probe& slot) {
  return std::max(WordSyllables(slot) + 1 - SyllablesToWordEnd(slot), 1);
}
int WordClass(Probe& slot) { return slot.Value(kPartOfSpeech, kContent, kNoWord - 1); }
bool IsContentWord(Probe& slot) { return slot.Is(kPartOfSpeech, {kContent}); }

// A silence is placed by its neighbour instead of by its word: the first one has nothing of the
// sentence before it.
bool InFirstWord(Probe& slot) {
  return IsSilence(slot) ? slot.Is(Question::kBefore, {kOutsideCode})
                         : slot.Is(Layer::kWordInSentence, {WordInSentence::kInitial});
}
bool InLastWord(Probe& slot) {
  return IsSilence(slot) ? slot.Is(Question::kAfter, {kOutsideCode})
                         : slot.Is(Layer::kWordInSentence, {WordInSentence::kFinal});
}
bool WordOpensPhrase(Probe& slot) {
  return slot.Is(Layer::kWordInSentence, {WordInSentence::kInitial, WordInSentence::kAfterPause});
}
bool WordEndsPhrase(Probe& slot) {
  return slot.Is(Layer::kWordInSentence, {WordInSentence::kBeforePause, WordInSentence::kFinal});
}

int PreviousWordClass(Probe& slot) { return InFirstWord(slot) ? kNoWord : kContent; }
int NextWordClass(Probe& slot) {
  if (InLastWord(slot)) return kNoWord;
  // A preposition is taken to lead to a determiner, as in "in the house"; after other words a
  // content word is assumed.
  return slot.Is(kPartOfSpeech, {kPreposition}) ? kDeterminer : kContent;
}

// Phrases, which are the engine's pause groups.

int PhraseSyllables(Probe& slot) {
  return slot.Value(Layer::kGroupSyllables, 1, kMaxPhraseSyllables);
}
int WordsIn(int syllables) { return Scaled(syllables, kWordsPerSyllable); }

// Turns the rough place into a count. With 11 syllables `last` is 10, so kEarly gives 2, the
// default 5, kLate 8 and kPenultimate 9.
int SyllablesBefore(Probe& slot) {
  const int last = PhraseSyllables(slot) - 1;
  switch (slot.Value(Layer::kSyllableInGroup, 0, SyllableInGroup::kPenultimate)) {
    case SyllableInGroup::kFirst:
      return 0;
    case SyllableInGroup::kSecond:
      return 1;
    case SyllableInGroup::kEarly:
      return std::max(last / 5, 2);
    case SyllableInGroup::kLate:
      return last - std::max(last / 5, 2);
    case SyllableInGroup::kPenultimate:
      return last - 1;
    case SyllableInGroup::kLast:
      return last;
    default:
      return last / 2;
  }
}
int SyllablesAfter(Probe& slot) { return PhraseSyllables(slot) - 1 - SyllablesBefore(slot); }
bool OpensPhrase(Probe& slot) {
  return slot.Is(Layer::kSyllableRole, {SyllableRole::kGroupInitial, SyllableRole::kWholeGroup});
}
bool EndsPhrase(Probe& slot) { return slot.Is(Layer::kSyllableInGroup, {SyllableInGroup::kLast}); }

// A word that does not open the phrase is at least the second: 5 syllables before it make 3.6,
// rounded to 4 words, so it is the fifth.
int WordFromStart(Probe& slot) {
  return WordOpensPhrase(slot) ? 1 : 1 + std::max(WordsIn(SyllablesBefore(slot)), 1);
}
int WordFromEnd(Probe& slot) {
  return WordEndsPhrase(slot) ? 1 : 1 + std::max(WordsIn(SyllablesAfter(slot)), 1);
}

// Zero means that no earlier phrase is assumed. Outside a silence, only the word right after a
// pause gets the typical 7, so later words of the same phrase get 0 as well.
int PreviousPhraseSyllables(Probe& slot) {
  const bool known = IsSilence(slot)
                         ? !InFirstWord(slot)
                         : slot.Is(Layer::kWordInSentence, {WordInSentence::kAfterPause});
  return known ? kTypicalPhraseSyllables : 0;
}
int NextPhraseSyllables(Probe& slot) {
  const bool known = IsSilence(slot) ? !InLastWord(slot) : slot.Is(Layer::kBeforeLastPause, {1});
  return known ? kTypicalPhraseSyllables : 0;
}
// For a silence, two typical phrases, 14 syllables, stand for the sentence. Otherwise a following
// phrase adds 7, so 10 becomes 17.
int SentenceSyllables(Probe& slot) {
  const int others = NextPhraseSyllables(slot);
  return IsSilence(slot) ? 2 * kTypicalPhraseSyllables : PhraseSyllables(slot) + others;
}
int Phrases(Probe& slot) { return NextPhraseSyllables(slot) > 0 ? 2 : 1; }

// Stress and accent.

bool IsStressed(Probe& slot) { return !slot.Is(Layer::kStress, {Stress::kNone}); }
bool IsAccented(Probe& slot) { return slot.Is(Layer::kStress, {Stress::kPrimary}); }
bool StartsWord(Probe& slot) { return !slot.Is(Layer::kBreakBeforeSyllable, {Break::kSyllable}); }
bool EndsWord(Probe& slot) { return slot.Is(Layer::kSyllablesLeft, {1}); }
bool IsFirstSyllable(Probe& slot) { return InFirstWord(slot) && StartsWord(slot); }
bool IsLastSyllable(Probe& slot) { return InLastWord(slot) && EndsWord(slot); }
bool FollowsAccent(Probe& slot) { return slot.Is(Layer::kStressDistance, {StressDistance::kNext}); }
// A function word other than a preposition is taken to stand right before an accented content
// word, as "the" does in "the house", unless its phrase ends there.
bool PrecedesAccent(Probe& slot) {
  return slot.Is(Layer::kStressDistance, {StressDistance::kBefore}) ||
         (!IsContentWord(slot) && !slot.Is(kPartOfSpeech, {kPreposition}) && !EndsPhrase(slot));
}

bool NoAccentBefore(Probe& slot) {
  return OpensPhrase(slot) ||
         slot.Is(Layer::kAccentType, {AccentType::kFirstOfSentence, AccentType::kFirstAfterPause});
}
// In a phrase's last word no further accent is expected, unless the layer puts the slot before
// one.
bool NoAccentAfter(Probe& slot) {
  return slot.Is(Layer::kAccentType, {AccentType::kLastOfGroup, AccentType::kLastOfSentence}) ||
         (WordEndsPhrase(slot) && !slot.Is(Layer::kStressDistance, {StressDistance::kBefore}));
}

// Stressed and unstressed syllables tend to take turns.
int PreviousIsStressed(Probe& slot) {
  if (IsFirstSyllable(slot)) return 0;
  if (FollowsAccent(slot)) return 1;
  return !IsAccented(slot) && !slot.Is(Layer::kStressDistance, {StressDistance::kLater});
}
int NextIsStressed(Probe& slot) {
  if (IsLastSyllable(slot)) return 0;
  // An unstressed syllable at a word's end is taken to have a stressed one after it.
  return PrecedesAccent(slot) || (EndsWord(slot) && !IsStressed(slot));
}

// The distances are 0 where the phrase has no such syllable.
int SyllablesFromStress(Probe& slot) {
  return OpensPhrase(slot) ? 0 : PreviousIsStressed(slot) ? 1 : 2;
}
int SyllablesToStress(Probe& slot) {
  if (WordEndsPhrase(slot) && NoAccentAfter(slot)) return 0;
  return NextIsStressed(slot) ? 1 : 2;
}
int SyllablesFromAccent(Probe& slot) {
  if (NoAccentBefore(slot)) return 0;
  if (FollowsAccent(slot)) return 1;
  // Accents are taken to be three syllables apart, so an accented slot is farther from the last
  // one than an unaccented slot is.
  return IsAccented(slot) ? 3 : 2;
}
int SyllablesToAccent(Probe& slot) {
  if (NoAccentAfter(slot)) return 0;
  if (PrecedesAccent(slot)) return 1;
  return IsAccented(slot) ? 3 : 2;
}

// The source counts these from 1.
int AccentsBefore(Probe& slot) {
  // The leading 1 is the source's offset, not an accent: 6 syllables before make 2.1, so 2 accents
  // and the value 3.
  return NoAccentBefore(slot) ? 1 : 1 + Scaled(SyllablesBefore(slot), kAccentsPerSyllable);
}
int AccentsAfter(Probe& slot) {
  if (NoAccentAfter(slot)) return 1;
  // An accent is known to follow here, so at least one counts: a single syllable after gives 0.35,
  // rounded to 0, raised to 1, and the value is 2.
  return 1 + std::max(Scaled(SyllablesAfter(slot), kAccentsPerSyllable), 1);
}

// A syllable's consonants go to the next where they can, so one that ends with its vowel is short.
int PreviousSyllablePhonemes(Probe& slot) {
  if (IsFirstSyllable(slot) || (IsSilence(slot) && InFirstWord(slot))) return 0;
  // When the slot starts its syllable, the phoneme before it ends the previous one. Otherwise the
  // slot is taken as second in its syllable, which puts that end two back. A vowel there means an
  // open syllable of 2 phonemes, anything else one of 3.
  return IsVowel(slot, StartsSyllable(slot) ? Question::kBefore : Question::kSecondBefore) ? 2 : 3;
}
int NextSyllablePhonemes(Probe& slot) {
  if (IsLastSyllable(slot) || (IsSilence(slot) && InLastWord(slot))) return 0;
  // A syllable that opens with its vowel has no onset and counts as short. The next phoneme shows
  // this only when the slot ends its own syllable.
  if (EndsSyllable(slot) && IsVowel(slot, Question::kAfter)) return 2;
  return NextIsStressed(slot) ? 3 : 2;
}

struct Context {
  std::string_view name;
  Rule::Function value;
};

// These are undefined in a silence.
std::vector<Context> OwnContexts() {
  return {
      {"Seg_Fw", PhonemeFromStart},
      {"Seg_Bw", PhonemeFromEnd},
      {"C-Syl_Stress", IsStressed},
      {"C-Syl_Accent", IsAccented},
      {"C-Syl_Num-Segs", SyllablePhonemes},
      {"Pos_C-Syl_in_C-Word(Fw)", SyllableInWord},
      {"Pos_C-Syl_in_C-Word(Bw)", SyllablesToWordEnd},
      {"Pos_C-Syl_in_C-Phrase(Fw)", [](Probe& slot) { return 1 + SyllablesBefore(slot); }},
      {"Pos_C-Syl_in_C-Phrase(Bw)", [](Probe& slot) { return 1 + SyllablesAfter(slot); }},
      {"Num-StressedSyl_before_C-Syl_in_C-Phrase",
       [](Probe& slot) { return 1 + int(SyllablesBefore(slot) * kStressesPerSyllable); }},
      {"Num-StressedSyl_after_C-Syl_in_C-Phrase",
       [](Probe& slot) {
         if (SyllablesToStress(slot) == 0) return 1;
         return 1 + Scaled(SyllablesAfter(slot), kStressesPerSyllable);
       }},
      {"Num-AccentedSyl_before_C-Syl_in_C-Phrase", AccentsBefore},
      {"Num-AccentedSyl_after_C-Syl_in_C-Phrase", AccentsAfter},
      {"Num-Syl_from_prev-StressedSyl", SyllablesFromStress},
      {"Num-Syl_from_next-StressedSyl", SyllablesToStress},
      {"Num-Syl_from_prev-AccentedSyl", SyllablesFromAccent},
      {"Num-Syl_from_next-AccentedSyl", SyllablesToAccent},
      {"C-Word_GPOS", WordClass},
      {"C-Word_Num-Syls", WordSyllables},
      {"Pos_C-Word_in_C-Phrase(Fw)", WordFromStart},
      {"Pos_C-Word_in_C-Phrase(Bw)", WordFromEnd},
      {"Num-ContWord_before_C-Word_in_C-Phrase",
       [](Probe& slot) {
         if (WordOpensPhrase(slot)) return 1;
         return 1 + Scaled(SyllablesBefore(slot), kContentWordsPerSyllable);
       }},
      {"Num-ContWord_after_C-Word_in_C-Phrase",
       [](Probe& slot) {
         // Unlike the count before the word, this one starts from 0, and a later word in the
         // phrase brings it to at least 1.
         if (WordEndsPhrase(slot)) return 0;
         return std::max(Scaled(SyllablesAfter(slot), kContentWordsPerSyllable), 1);
       }},
      {"Num-Words_from_prev-ContWord",
       [](Probe& slot) { return WordOpensPhrase(slot) ? 0
                                : IsContentWord(slot) ? 2
                                                      : 1; }},
      {"Num-Words_from_next-ContWord",
       [](Probe& slot) {
         return WordEndsPhrase(slot) ? 0 : NextWordClass(slot) == kContent ? 1 : 2;
       }},
      {"C-Phrase_Num-Syls", PhraseSyllables},
      {"C-Phrase_Num-Words", [](Probe& slot) { return WordsIn(PhraseSyllables(slot)); }},
  };
}

// These functions give a value in a silence too, so the constructor enters them without the check
// for kUndefined.
std::vector<Context> SurroundingContexts() {
  return {
      {"L-Syl_Stress", PreviousIsStressed},
      {"L-Syl_Accent", FollowsAccent},
      {"L-Syl_Num-Segs", PreviousSyllablePhonemes},
      {"R-Syl_Stress", NextIsStressed},
      {"R-Syl_Accent", PrecedesAccent},
      {"R-Syl_Num-Segs", NextSyllablePhonemes},
      {"L-Word_GPOS", PreviousWordClass},
      {"L-Word_Num-Syls", [](Probe& slot) { return InFirstWord(slot) ? 0 : 1; }},
      {"R-Word_GPOS", NextWordClass},
      {"R-Word_Num-Syls", [](Probe& slot) { return InLastWord(slot) ? 0 : 1; }},
      {"L-Phrase_Num-Syls", PreviousPhraseSyllables},
      {"L-Phrase_Num-Words", [](Probe& slot) { return WordsIn(PreviousPhraseSyllables(slot)); }},
      {"R-Phrase_Num-Syls", NextPhraseSyllables},
      {"R-Phrase_Num-Words", [](Probe& slot) { return WordsIn(NextPhraseSyllables(slot)); }},
      {"Pos_C-Phrase_in_Utterance(Fw)",
       [](Probe& slot) { return PreviousPhraseSyllables(slot) > 0 ? 2 : 1; }},
      {"Pos_C-Phrase_in_Utterance(Bw)", Phrases},
      {"Num-Syls_in_Utterance", SentenceSyllables},
      {"Num-Words_in_Utterance", [](Probe& slot) { return WordsIn(SentenceSyllables(slot)); }},
      {"Num-Phrases_in_Utterance", Phrases},
  };
}

// The feature of a question about a phoneme, such as "LL-Nasal".
int PhonemeFeature(const std::string& question) {
  static const std::map<std::string, int> features{{"LL", Question::kSecondBefore},
                                                   {"L", Question::kBefore},
                                                   {"C", int(Layer::kPhoneme)},
                                                   {"R", Question::kAfter},
                                                   {"RR", Question::kSecondAfter}};
  // "LL-Nasal" is cut to "LL"; a prefix that the map lacks throws.
  return features.at(question.substr(0, question.find('-')));
}

// The number or the part of speech that a question compares with.
int ParseOperand(const std::string& context, const std::string& text) {
  if (!context.ends_with("GPOS")) return text == "x" ? kUndefined : std::stoi(text);
  // An unknown name gives 10, one past the table, which no word class equals.
  return int(std::ranges::find(kPartsOfSpeech, text) - kPartsOfSpeech);
}

}  // namespace

std::set<int> CodesOf(std::initializer_list<Manner> manners) {
  std::set<int> codes;
  for (const Phoneme& phoneme : kPhonemes) {
    if (std::ranges::count(manners, phoneme.manner) > 0) codes.insert(CodeOf(phoneme));
  }
  return codes;
}

std::set<int> VoicedCodes() {
  std::set<int> codes;
  for (const Phoneme& phoneme : kPhonemes) {
    if (phoneme.voiced) codes.insert(CodeOf(phoneme));
  }
  return codes;
}

void DeclareFeatures(datakit::ParametricVoice& voice) {
  voice.alphabet = Alphabet();
  for (const Phoneme& phoneme : kPhonemes) voice.phoneme_codes[phoneme.code] = CodeOf(phoneme);
  voice.preselection_features = {int(PreselKind::kSyllablesLeft), int(PreselKind::kWordSyllables)};

  datakit::GenericFeatureDefinition word_class{"POS", {{"FEATIDX", int(kPartOfSpeech)}}};
  // Codes 1 to 8 go in under the source's own names. Content words, code 0, get the names below,
  // and kNoWord is left out, as it marks the lack of a word.
  for (int code = kDeterminer; code < kNoWord; ++code) {
    word_class.codes.emplace_back(kPartsOfSpeech[code], code);
  }
  // The front end's names for content words, and for pronouns, which the source counts among them.
  for (const char* name : {"N", "pron"}) word_class.codes.emplace_back(name, kContent);
  voice.generic_features = {word_class};
}

TreeTranslator::TreeTranslator() : syllable_vowel_(SyllableVowel) {
  for (const Context& context : SurroundingContexts()) rules_.emplace(context.name, context.value);
  for (const Context& context : OwnContexts()) {
    // The silence check is wrapped around each function here, so the functions need not return
    // kUndefined themselves.
    rules_.emplace(context.name, Rule([&](Probe& slot) {
                     return IsSilence(slot) ? kUndefined : context.value(slot);
                   }));
  }
}

// A name whose context is in rules_ becomes a question about a number; the rest become questions
// about phonemes, with question.values as the phonemes' names.
Branch TreeTranslator::Translate(const SourceQuestion& question, Branch no, Branch yes,
                                 TreeBuilder& builder) const {
  const std::string& name = question.name;
  // Both relations take two characters, so "Seg_Fw<=2" splits into "Seg_Fw" and, from relation +
  // 2, "2". Without a relation the whole name is the context.
  const std::size_t relation = name.find_first_of("<=");
  const std::string context = name.substr(0, relation);
  const auto rule = rules_.find(context);
  if (rule == rules_.end()) {
    const std::set<int> codes = CodesNamed(question.values);
    // Contexts such as C-Syl_Stress also start with "C-Syl" but were found in rules_, so a name
    // with that start that gets here asks about the syllable's vowel.
    if (!name.starts_with("C-Syl")) return builder.Add({PhonemeFeature(name), codes}, no, yes);
    return builder.Add(syllable_vowel_, [&](int code) { return codes.contains(code) ? yes : no; });
  }

  const int operand = ParseOperand(context, name.substr(relation + 2));
  const bool at_most = name[relation] == '<';
  const bool takes_undefined = std::ranges::count(question.values, "x") > 0;
  return builder.Add(rule->second, [&](int value) {
    // This has to come first: kUndefined is -1 and would otherwise pass as at most 2. A silence
    // goes to yes only where the question lists "x" among its values.
    if (value == kUndefined) return takes_undefined ? yes : no;
    return value == operand || (at_most && value < operand) ? yes : no;
  });
}

Branch TreeTranslator::Translate(const SourceTree& tree, TreeBuilder& builder,
                                 const std::function<Branch(int)>& leaf) const {
  const std::function<Branch(SourceTree::Branch)> translate = [&](SourceTree::Branch branch) {
    if (branch.is_leaf) return leaf(branch.index);
    const SourceTree::Node& node = tree.nodes.at(branch.index);
    // The children are built first, since a node is added with both its branches known.
    const Branch no = translate(node.no), yes = translate(node.yes);
    return Translate(node.question, no, yes, builder);
  };
  // The root is node 0, so a tree without nodes makes at() throw.
  return translate({.is_leaf = false, .index = 0});
}

datakit::DecisionTree TreeTranslator::Translate(const SourceTree& tree) const {
  TreeBuilder builder;
  return builder.Finish(Translate(tree, builder, datakit::DecisionTree::Leaf));
}

}  // namespace kx::samples
