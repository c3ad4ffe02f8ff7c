/*
 * Decides how each phoneme is spoken. A decision tree asks about stress, position and phrase and
 * ends in a style number; StylesOf searches the same tree, so that units are made for exactly the
 * styles it can ask for. UsualHalfMs gives the length that a style's factor is applied to, and
 * HertzOf the pitch of its tones. The trees and the units are linked only by the style numbers,
 * which must therefore stay unique.
 */
#include "samples/data/diphones/styles.h"

namespace kx::samples {
namespace {

using datakit::UselTree;
using uselect::CartModel;
using enum Tone;

// Vowels, and then those of the last syllable before a pause.
constexpr Style kWeak{1, 0.7, kMid, kMid};
constexpr Style kUnaccented{2, 0.8, kMid, kMid};
constexpr Style kFirstAccent{3, 1, kHigh, kTop};
constexpr Style kAccent{4, 1, kHigh, kHigh};
constexpr Style kTail{5, 0.75, kLow, kLow};
constexpr Style kFall{6, 1.3, kHigh, kLow};
constexpr Style kLowEnd{7, 1.1, kLow, kLow};
constexpr Style kHalfFall{8, 1.3, kHigh, kMid};
constexpr Style kLevelEnd{9, 1.1, kMid, kMid};
constexpr Style kRise{10, 1.3, kHigh, kTop};
constexpr Style kHighEnd{11, 1.1, kHigh, kTop};

// Consonants.
constexpr Style kStrongOnset{12, 1.1, kMid, kMid, Reading::kOnset};
constexpr Style kWeakOnset{13, 0.85, kMid, kMid, Reading::kOnset};
constexpr Style kInCluster{14, 0.8, kMid, kMid, Reading::kUnaspirated};
constexpr Style kCoda{15, 0.85, kMid, kMid};
constexpr Style kLowCoda{16, 1.2, kLow, kLow};
constexpr Style kHighCoda{17, 1.2, kHigh, kHigh};
constexpr Style kFlap{18, 0.45, kMid, kMid, Reading::kUnaspirated};

constexpr Style kPause{19, 1, kMid, kMid};

// StylesOf looks only here. A style that a tree names but this list lacks would get no units.
constexpr Style kStyles[] = {kWeak,    kUnaccented,  kFirstAccent, kAccent,    kTail,
                             kFall,    kLowEnd,      kHalfFall,    kLevelEnd,  kRise,
                             kHighEnd, kStrongOnset, kWeakOnset,   kInCluster, kCoda,
                             kLowCoda, kHighCoda,    kFlap,        kPause};

// In an accented syllable inside a phrase.
const std::map<std::string_view, int> kUsualMs = {
    {"pau", 40}, {"aa", 125}, {"ae", 130}, {"ah", 90},  {"ao", 125}, {"aw", 165}, {"ax", 70},
    {"ay", 155}, {"eh", 95},  {"er", 120}, {"ey", 135}, {"ih", 80},  {"iy", 115}, {"ow", 140},
    {"oy", 170}, {"uh", 80},  {"uw", 115}, {"p", 95},   {"b", 75},   {"t", 80},   {"d", 60},
    {"k", 95},   {"g", 75},   {"ch", 120}, {"jh", 95},  {"f", 100},  {"v", 60},   {"th", 95},
    {"dh", 50},  {"s", 110},  {"z", 85},   {"sh", 115}, {"zh", 85},  {"hh", 70},  {"m", 75},
    {"n", 65},   {"ng", 80},  {"l", 75},   {"r", 70},   {"w", 75},   {"y", 70}};

UselTree Use(const Style& style) { return UselTree::Leaf(style.number, 1); }

UselTree If(Layer layer, std::vector<int> one_of, UselTree yes, UselTree no) {
  return UselTree::Ask(int(layer), one_of, yes, no);
}

UselTree IfAccented(UselTree yes, UselTree no) {
  return If(Layer::kStress, {Stress::kPrimary}, yes, no);
}

UselTree IfUnstressed(UselTree yes, UselTree no) {
  return If(Layer::kStress, {Stress::kNone}, yes, no);
}

UselTree IfLastSyllable(UselTree yes, UselTree no) {
  return If(Layer::kSyllableInGroup, {SyllableInGroup::kLast}, yes, no);
}

// By what the phoneme's word ends, if anything.
UselTree ByEnding(UselTree statement, UselTree question, UselTree other) {
  // The question branch needs both the sentence's last word and the phrase type kY. A last word in
  // any other phrase counts as a statement, and every earlier word takes the third branch.
  return If(Layer::kWordInSentence, {WordInSentence::kFinal},
            If(Layer::kPhraseType, {PhraseType::kY}, question, statement), other);
}

// Whether a neighbour is a vowel, or the consonant `also`.
UselTree IfVowel(CartModel::Feature neighbour, std::string_view also, UselTree yes, UselTree no) {
  std::vector<int> indexes;
  for (const Phoneme& phoneme : kPhonemes) {
    // The tree compares places in kPhonemes, not phoneme codes.
    if (phoneme.is_vowel() || phoneme.name == also) indexes.push_back(int(&phoneme - kPhonemes));
  }
  return UselTree::Ask(neighbour, indexes, yes, no);
}

UselTree VowelTree() {
  // The last syllable is asked about first and so overrides the first accent: a statement of one
  // accented syllable gets kFall, not kFirstAccent.
  const UselTree last = IfAccented(ByEnding(Use(kFall), Use(kRise), Use(kHalfFall)),
                                   ByEnding(Use(kLowEnd), Use(kHighEnd), Use(kLevelEnd)));
  const UselTree accented =
      If(Layer::kAccentType, {AccentType::kFirstOfSentence, AccentType::kFirstAfterPause},
         Use(kFirstAccent), ByEnding(Use(kAccent), Use(kUnaccented), Use(kAccent)));
  const UselTree plain = IfUnstressed(Use(kWeak), Use(kUnaccented));
  const UselTree unaccented =
      If(Layer::kStressDistance, {StressDistance::kNext, StressDistance::kLater},
         ByEnding(Use(kTail), plain, plain), plain);
  return IfLastSyllable(last, IfAccented(accented, unaccented));
}

UselTree ConsonantTree(const Phoneme& phoneme) {
  UselTree weak_onset = Use(kWeakOnset);
  if (phoneme.name == "t") {  // as in "water" and "party"
    // A flap needs everything at once: "t" at the start of a syllable inside a word, no stress, a
    // vowel or "r" before it and a vowel behind it. A failed test leads back to the weak onset.
    const UselTree inner = IfVowel(CartModel::kNextSymbol, "", Use(kFlap), weak_onset);
    weak_onset =
        If(Layer::kPhonemePosition, {PhonemePosition::kSyllableInitial},
           IfUnstressed(IfVowel(CartModel::kPreviousSymbol, "r", inner, weak_onset), weak_onset),
           weak_onset);
  }
  const UselTree coda =
      IfLastSyllable(ByEnding(Use(kLowCoda), Use(kHighCoda), Use(kCoda)), Use(kCoda));
  // A medial consonant before a vowel or "r" is taken to lead into the vowel, and any other to
  // close the syllable.
  const UselTree medial = IfVowel(CartModel::kNextSymbol, "r", Use(kInCluster), coda);
  return If(Layer::kPhonemePosition,
            {PhonemePosition::kWordInitial, PhonemePosition::kSyllableInitial},
            IfAccented(Use(kStrongOnset), weak_onset),
            If(Layer::kPhonemePosition, {PhonemePosition::kMedial}, medial, coda));
}

bool CanName(const UselTree& tree, const Style& style) {
  // A node without answers is a leaf. Elsewhere the first and last answers are the two branches
  // that Ask was given, and a match in either is enough.
  if (tree.answers.empty()) return tree.value == style.number;
  return CanName(tree.answers.front(), style) || CanName(tree.answers.back(), style);
}

}  // namespace

// These are steps of the engine's pitch scale.
double HertzOf(Tone tone) {
  // Indexed by Tone, so the order must follow the enum. Neighbouring tones are some 12.7 percent
  // apart.
  constexpr double kHertz[] = {84.8, 95.6, 107.8, 121.5};
  return kHertz[int(tone)];
}

UselTree StyleTree(const Phoneme& phoneme) {
  if (phoneme.code == kSilence) return Use(kPause);
  return phoneme.is_vowel() ? VowelTree() : ConsonantTree(phoneme);
}

// Vowels get eleven styles, "t" seven, the other consonants six and the pause one, since only the
// tree of "t" can reach kFlap.
std::vector<Style> StylesOf(const Phoneme& phoneme) {
  const UselTree tree = StyleTree(phoneme);
  std::vector<Style> styles;
  std::ranges::copy_if(kStyles, std::back_inserter(styles),
                       [&](const Style& style) { return CanName(tree, style); });
  return styles;
}

double UsualHalfMs(const Phoneme& phoneme, uselect::Half half, const Phoneme& neighbour) {
  constexpr double kSlowing = 1.14;  // to some 175 words a minute
  constexpr double kBeforePause = 1.6, kVowelOpening = 1.1;
  constexpr double kBeforeUnvoiced = 0.8, kBesideConsonant = 0.9;
  // The table has whole phonemes, hence the half: "aa" gives 125 / 2 * 1.14 = 71.25 ms. As a right
  // half it lasts 114 ms before a pause and 57 ms before an unvoiced sound.
  const double ms = kUsualMs.at(phoneme.name) / 2.0 * kSlowing;
  const bool is_right = half == uselect::Half::kRight;
  // Behind a pause, a closure is only more silence.
  if (neighbour.code == kSilence && !is_right && phoneme.manner == Manner::kPlosive) return 0;
  // Pauses are settled before the other rules, so a vowel there is neither shortened as before an
  // unvoiced sound nor lengthened for its opening.
  if (neighbour.code == kSilence) return is_right ? ms * kBeforePause : ms;
  if (phoneme.is_vowel())
    return !is_right ? ms * kVowelOpening : neighbour.voiced ? ms : ms * kBeforeUnvoiced;
  return neighbour.is_vowel() ? ms : ms * kBesideConsonant;
}

}  // namespace kx::samples
