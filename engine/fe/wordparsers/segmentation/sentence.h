// One sentence as the segmentation stage works on it: its text and markers, what kind of text each
// byte is, and the words that the grammar may join, split or read differently.
#pragma once

#include "common/runtime/log.h"
#include "common/sentence/text_edit.h"

namespace kx::wordseg {

inline constexpr ModuleInfo kModule{"FE_WORDSEG", "5.0", 202};
inline constexpr std::string_view kGrammar = "word_segmentation";

enum class Event {
  kOutOfMemory = 61000,
  kBadReplacement = 61002,
  kInconsistent = 61005,
  kGrammarFailed = 61006,
  kLayerLengthsDiffer = 61008,
  kLayerBoundariesDiffer = 61009,
  kResultNotApplied = 61010,
  kTooLong = 61011,
  kSyllableLost = 61012,
  kBadAnnotation = 61013,
};

// How the word parser wrote dictionary words. Only in pinyin can the grammar change a reading.
enum class Form { kPinyin, kCharacters };

// The grammar sees these codes where there is no word.
enum Region : char {
  kNormal = 'n',
  kSpelled = 's',
  kPhonetic = 'p',
  kPinyinInput = 't',
  kLatin = 'l',
  kBlank = ' ',
  kChanged = 'X',
};

// A word's hex string has one group for each character of the input: its 16-bit code, low byte
// first.
inline constexpr size_t kGroupDigits = 4;
char16_t CodeOfGroup(std::string_view group);

inline constexpr size_t kMaxSyllableBytes = 63;
inline constexpr size_t kMaxTextBytes = 0xffff;

// The length of the syllable that `text` starts with, or 0: a character, or small letters closed by
// a tone digit or by "r'".
size_t SyllableLength(std::string_view text, Form form);
// 0 unless the syllables fill the word exactly.
size_t CountSyllables(std::string_view word, Form form);

// The views are of the stage's input.
struct WordDef {
  size_t marker_index = 0;  // until markers are added or removed
  u32 ref_pos = 0;
  u32 ref_len = 0;
  std::string_view orthography;
  std::string_view part_of_speech;
  std::string_view attribute;
  std::string_view hex;
  bool has_hex = false;
  size_t syllable_count = 1;
  bool bopomofo = false;
  bool single_character = false;  // one byte that is no syllable

  size_t group_count() const { return hex.size() / kGroupDigits; }
  std::string_view Group(size_t index) const {
    return Slice(hex, index * kGroupDigits, kGroupDigits);
  }
};

struct SegSentence {
  SegSentence(const Log& log, Heap heap)
      : log(log),
        text(heap),
        regions(heap),
        syllable_marks(heap),
        markers(heap),
        words(heap),
        new_hex_strings(heap) {}

  size_t Offset(const MarkerT& marker) const { return OffsetOf(marker, BasePosition(markers)); }
  size_t Offset(const WordDef& word) const { return Offset(markers[word.marker_index]); }
  Region RegionAt(size_t offset) const { return Region(CharAt(regions, offset)); }
  // The first marker of this type at the offset, not counting the sentence's own; or null.
  MarkerT* FindMarker(MarkerType type, size_t offset);

  // Edits the text and keeps all else in step; the new bytes are kChanged.
  ErrorCode Replace(size_t offset, size_t count, std::string_view replacement);

  void LogMarkers(const char* title) const;
  // Three lines, each behind its label: the text, and a region code and a mark for each character.
  void LogTexts(const char* text_label, const char* region_label, const char* marks_label) const;

  Log log;
  Form form = Form::kPinyin;
  mrblstring text;
  mrblstring regions;         // a Region for each byte of the text
  mrblstring syllable_marks;  // for the log: "x" on each byte that closes a syllable
  Vector<MarkerT> markers;
  Vector<WordDef> words;
  Vector<mrblstring> new_hex_strings;  // of the markers that the stage adds
};

// Appends one of the `codes` for each character of `text`, which has as many bytes.
ErrorCode AppendPerCharacter(mrblstring& out, std::string_view text, std::string_view codes);

}  // namespace kx::wordseg
