// The kinds of feature layer and the values in them. A layer holds one value for each phoneme of a
// sentence. Voices refer to kinds and values by number, so none of the numbers can change.
//
// A "pause group" is the stretch between two silences.
#pragma once

#include "common/base/types.h"

namespace kx {

enum class Layer : u8 {
  kReserved = 0,           // always 0
  kLoggedMarkerCount = 1,  // always 0
  kPhoneme = 2,            // the symbol; kSilenceSymbol for a silence
  kDuration = 3,           // 16 bits: a silence's milliseconds
  kPlosiveClass = 4,
  kMarkerCount = 5,          // how many of the sentence's markers belong to the slot
  kSyllableEnd = 7,          // 1 on a syllable's last phoneme and on silences
  kSyllableStart = 8,        // 1 on its first and on silences
  kStress = 9,               // Stress
  kSyllableInWord = 10,      // SyllableInWord
  kWordInSentence = 11,      // WordInSentence
  kBoundary = 12,            // Boundary behind the slot
  kSyllableInSentence = 13,  // Third
  kGroupSyllables = 14,      // of the pause group; until the passes, the syllable's index in it
  kBeforeLastPause = 15,     // 1 before the last inserted silence
  kSyllableInGroup = 16,     // SyllableInGroup
  kSyllableRole = 17,        // SyllableRole
  kAccentType = 18,          // AccentType
  kStressDistance = 19,      // StressDistance
  kWordRole = 20,            // WordRole
  kPhonemePosition = 21,     // PhonemePosition
  kSyllablePhonemes = 22,    // the number of phonemes of the syllable
  kJoinThresholds = 24,      // JoinThresholds
  kPitchMean = 25,           // this and the next three: from the voice's prediction trees
  kPitchSpread = 26,
  kDurationMean = 27,
  kDurationSpread = 28,
  kSentenceType = 29,          // BuiltInSentenceType, or the index of the voice's tag
  kMarkAfter = 31,             // the structure character behind the phoneme, counted from 1
  kMarkBefore = 32,            // the one before its syllable
  kTone = 33,                  // 0 to 3
  kStressZoneInWord = 34,      // Third: 2 in a stressed syllable, 3 behind the last one
  kStressZoneInSentence = 35,  // Third: cut at the first and the last stressed syllable
  kSyllablesLeft = 36,         // to the end of the word; 1 on its last
  kWordSyllables = 37,
  kSyllableContext = 46,     // SyllableContext
  kPreselWeights = 52,       // 32 bits for each preselection feature
  kTransWeights = 53,        // 32 bits for each transition slot
  kSecondTransWeights = 54,  // likewise
  kExclude = 55,             // EXCLUDE of the word's speech-input token
  kPreselFuzzyTables = 56,   // a byte for each preselection feature
  kProminence = 65,          // the word's LD_W_PRM
  kSyllableEdge = 66,        // Edge
  kAccentCode = 67,          // AccentCode
  kWordEdge = 68,            // Edge
  kBreakBeforePhoneme = 69,  // this and the next five: Break
  kBreakAfterPhoneme = 70,
  kLastBreak = 71,  // as kBreakBeforeSyllable, but a word's end does not lower it
  kBreakAfterSyllable = 72,
  kBreakBeforeWord = 73,
  kBreakAfterWord = 74,
  kNextSyllableMark = 75,     // kMarkAfter of the next syllable's first phoneme
  kPhraseType = 76,           // PhraseType
  kBreakBeforeSyllable = 77,  // Break
  kFirstVoiceDefined = 79,    // up to kLastVoiceDefined: generic features of a parametric voice
  kLastVoiceDefined = 94,
  kSyllableNumber = 171,      // in the word, 1 to 7; 0 on silences
  kSyllablesToWordEnd = 172,  // 1 on the last, at most 7; 0 on silences
};

inline constexpr size_t kLayerKinds = 173;
inline constexpr u8 kSilenceSymbol = '#';

// The values. Each set is a scope of plain bytes: `layers[Layer::kStress][i] == Stress::kPrimary`.

struct Stress {
  enum : u8 { kNone, kGrave, kSecondary, kPrimary };
};
struct Third {
  enum : u8 { kFirst = 1, kMiddle, kLast };
};
struct SyllableInWord {
  enum : u8 { kFirst = 1, kMiddle, kLastOrOnly };
};
struct WordInSentence {
  enum : u8 { kInitial = 1, kMedial, kAfterPause, kBeforePause, kFinal };
};
struct WordRole {
  enum : u8 { kAfterPause, kMedial, kBeforePause, kInitial, kFinal };
};
struct Boundary {
  enum : u8 { kNone, kSyllable, kWord, kPause };
};
struct SyllableInGroup {
  enum : u8 { kFirst, kSecond, kLate, kEarly, kLast, kMiddle, kPenultimate };
};
struct SyllableRole {
  enum : u8 {
    kGroupInitial,
    kBeforePause,
    kWholeGroup,
    kSentenceFinal,
    kWordInitial,
    kWordMedial,
    kWordFinal
  };
};
struct AccentType {
  enum : u8 {
    kNone,
    kSecondary,
    kLaterPrimary,
    kFirstOfSentence,
    kFirstAfterPause,
    kLastOfGroup,
    kLastOfSentence,
    kGrave
  };
};
// From the word's primary stress.
struct StressDistance {
  enum : u8 { kNoPrimary, kBefore, kStressed, kNext, kLater };
};
struct PhonemePosition {
  enum : u8 { kWordInitial, kSyllableInitial, kMedial, kSyllableFinal, kWordFinal };
};
// The tags "TM", "TQ", "TS" and "TW".
struct BuiltInSentenceType {
  enum : u8 { kMonosyllable, kQuestion, kStatement, kWhQuestion };
};
struct PlosiveClass {
  enum : u8 { kUniform = 'W', kUnknown = 'X' };
};
struct Prominence {
  enum : u8 { kAccented = 2, kEmphasised = 3, kSilence = 4 };
};
// By strength. The phrases are those of priority 2, of priority 1, and of any other.
struct Break {
  enum : u8 { kNone, kSyllable, kWord, kMinorPhrase, kMajorPhrase, kSentence, kSilence };
};
// The strongest stretch that a syllable or word fills, ends or begins: three codes for each
// stretch, from the sentence down.
struct Edge {
  enum Stretch : u8 { kSentence, kMajorPhrase, kMinorPhrase, kWord, kSyllable };
  enum Place : u8 { kWhole, kEnds, kBegins };

  static constexpr u8 Of(Stretch stretch, Place place) { return u8(3 * stretch + place); }

  // A word that touches no phrase's edge fills just a word, and likewise a syllable; a silence
  // takes the code behind.
  static const u8 kInnerWord;
  static const u8 kSilentWord;
  static const u8 kInnerSyllable;
  static const u8 kSilentSyllable;
};
inline constexpr u8 Edge::kInnerWord = Of(kWord, kWhole);
inline constexpr u8 Edge::kSilentWord = kInnerWord + 1;
inline constexpr u8 Edge::kInnerSyllable = Of(kSyllable, kWhole);
inline constexpr u8 Edge::kSilentSyllable = kInnerSyllable + 1;
static_assert(Edge::kInnerWord == 9 && Edge::kInnerSyllable == 12 &&
              Edge::Of(Edge::kMinorPhrase, Edge::kBegins) == 8);
struct AccentCode {
  enum : u8 {
    kEmphasis,
    kLastOfSentence,
    kLastOfPhrase,
    kFirstOfSentence,
    kFirstOfPhrase,
    kOtherAccent,
    kStressOnly,
    kGrave,
    kUnstressed,
    kSilence
  };
};
// By the first letter of the phrase's tag.
struct PhraseType {
  enum : u8 { kP, kT, kY, kOther };
};

}  // namespace kx
