// Word and character look-ups for the Chinese and Thai word parsers: keys from region text, the
// choice among a key's entries by text-normalisation domain or by frequency, and the stretches of
// a region that lie under a domain of their own.
//
// Chinese text is UTF-8. Thai text is Windows-874, one byte for each character.
#pragma once

#include "fe/support/dictionaries.h"
#include "fe/wordparsers/core/region_editor.h"
#include "interfaces/wparser_impl.h"

namespace kx {

inline constexpr ModuleInfo kWparserImplModule{"WPARSER_IMPL", "5.0", 0xc2};
inline constexpr std::string_view kNormalDomain = "normal";

// Longer Chinese keys are not built; the character that crosses the limit stays in the key.
inline constexpr size_t kMaxChineseKeyBytes = 63;
// Thai words are at most this long, in bytes.
inline constexpr size_t kMaxThaiKey = 64;
// Longest Thai word that the parser looks up.
inline constexpr size_t kThaiWordLength = 22;

enum class Language : u8 { kChinese, kThai };

// What a look-up found at the start of a text.
struct WordmEntry {
  enum class Type : u8 { kNone = 0, kFound = 2, kLatin = 3 };

  explicit WordmEntry(Heap heap) : transcription(heap) {}

  bool found() const { return type != Type::kNone; }
  void Clear() {
    type = Type::kNone;
    orthography = {};
    from_word_dictionary = false;
    transcription.Clear();
  }

  Type type = Type::kNone;
  std::string_view orthography;  // the start of the text that the entry covers
  bool from_word_dictionary = false;
  mrblstring transcription;
};

// A word that a domain of its own gives at a position of the region's text.
struct DomainSegment {
  u16 start = 0;
  u16 length = 0;  // of its orthography
  WordmEntry::Type type = WordmEntry::Type::kNone;
  u32 transcription = 0;  // offset of its NUL-terminated transcription in DomainSegments::texts
};

struct DomainSegments {
  explicit DomainSegments(Heap heap) : segments(heap), texts(heap) {}

  std::string_view TranscriptionOf(const DomainSegment& segment) const {
    return UpToNul(Slice(texts.view(), segment.transcription));
  }
  void Clear() {
    segments.Clear();
    texts.Clear();
  }

  Vector<DomainSegment> segments;  // in text order
  mrblstring texts;
};

class DictionaryWords {
 public:
  enum class CharMode : u8 { kReading = 0, kAlternative = 1 };

  DictionaryWords(Heap heap, const Log& log) : heap_(heap), log_(log), key_(heap), value_(heap) {}

  void Init(const WparserDctAccess& access) { access_ = access; }
  const WparserDctAccess& access() const { return access_; }
  const Log& log() const { return log_; }

  // One look-up in the word dictionaries. `found` is false when none has the key or none of its
  // entries suits the domain.
  ErrorCode LookUpWord(std::string_view key, std::string_view domain, bool& found,
                       mrblstring& transcription);
  // One look-up in "char"; `reading` stays empty when no entry is chosen.
  ErrorCode LookUpChar(std::string_view key, CharMode mode, u32 variant, std::string_view domain,
                       mrblstring& reading);
  // The same for the first Thai character; a blank stands for 0xB0 in its own entries.
  ErrorCode LookUpThaiChar(std::string_view text, CharMode mode, u32 variant,
                           std::string_view domain, mrblstring& reading);

  // The longest word at the start of the text, or its first character from "char".
  ErrorCode LookupChinese(std::string_view text, size_t max_characters, std::string_view domain,
                          WordmEntry& word);
  ErrorCode LookupThai(std::string_view text, size_t max_bytes, std::string_view domain,
                       WordmEntry& word);
  // The first character in "char", with its alternative form.
  ErrorCode CharLookupChinese(std::string_view text, u32 variant, std::string_view domain,
                              WordmEntry& word);
  ErrorCode CharLookupThai(std::string_view text, u32 variant, std::string_view domain,
                           WordmEntry& word);

  // Whether the language maps traditional characters to simplified ones.
  bool HasT2s() const;
  // Replaces traditional characters by simplified ones of the same length.
  ErrorCode MapT2s(std::span<char> text);

  // The words of the stretches of the region under a domain other than "normal". `source` holds
  // for each byte of `text` its offset in the region's own text, and its end behind the last.
  ErrorCode GetDomainSegmentations(const RegionEditor& region, std::string_view text,
                                   std::span<const u16> source, Language language,
                                   size_t max_characters, DomainSegments& out);

 private:
  ErrorCode ChooseSolution(const DctEntries& entries, std::string_view domain, bool& found,
                           mrblstring& transcription) const;
  ErrorCode ChooseBackTransSolution(std::string_view key, const DctEntries& entries,
                                    std::string_view domain, bool& found,
                                    mrblstring& transcription);
  ErrorCode SegmentStretch(std::string_view text, size_t start, size_t end, Language language,
                           size_t max_characters, std::string_view domain, DomainSegments& out);

  Heap heap_;
  Log log_;
  WparserDctAccess access_;
  mrblstring key_;
  mrblstring value_;
};

// Whether a character counts as Latin text: an upper-case letter, a blank, digit, quote or
// punctuation.
bool wchar_is_latin(std::string_view character);

// The log line for a word that finds no alignment entry.
inline constexpr char kNoAlignmentEntry[] =
    "[UTOI] cant find non-deleted word to align new word number %d with";

// A reading "#" followed by a number stands for the byte of that value.
void DecodeNumberedByte(mrblstring& reading);

}  // namespace kx
