// The diacritiser's settings, read for each request, and the character classes that they define.
// The text is a Latin transliteration in which each vowel mark is a character of its own.
#pragma once

#include <optional>

#include "common/runtime/log.h"
#include "common/runtime/param_container.h"
#include "fe/support/settings.h"

namespace kx::arabic {

inline constexpr ModuleInfo kModule{"FE_ARAPARSER", "5.0", 199};

enum class Event {
  kOutOfMemory = 54000,
  kMissingKeyword = 54002,
  kCountMismatch = 54003,
  kNoWordMarker = 54004,
  kNoModel = 54005,
};

enum class AraParserMode { kDictionaryAndNgrams, kDictionaryOnly, kNgramsOnly };

// The letter that stands for all its variants in look-ups.
inline constexpr char kPlainAlif = 'A';
// A word that begins so stands for phonetic input.
inline constexpr std::string_view kPhoneticSign = "§";

struct NgramDictionary {
  mrblstring name;
  u8 level = 0;  // letters in a key
};

// A rule with an empty `from` never matches.
struct AraPostCorrRule {
  enum class Condition { kAlways, kAtEnd, kNotFollowedByContext };

  mrblstring from;
  mrblstring to;
  mrblstring context;
  Condition condition = Condition::kAlways;
};

// `to` has the length of `from`.
struct AraStandardizeRule {
  mrblstring from;
  mrblstring to;
};

struct AraEmbeddedCharRule {
  char from;
  char to;
};

class Settings {
 public:
  explicit Settings(Heap heap) : heap_(heap) {}

  // The mode, the span, the part counts and the switches keep their values unless they are given.
  ErrorCode Read(const Dictionaries& dictionaries, const ParamContainer& params, const Log& log);
  void FreeRequestData();

  // A dictionary key is shorter than this.
  size_t key_limit() const { return 10 * size_t{multiword_span}; }

  bool IsDiacritic(char ch) const { return Contains(List(kDiacritics), ch); }
  bool IsMappedLetter(char ch) const { return maps_letters && Contains("XBI", ch); }
  bool IsSpacedOut(char ch) const { return Contains(List(kSpacedOut), ch); }
  bool IsSmsPunctuation(char ch) const { return Contains(List(kSmsPunctuation), ch); }
  bool IsPunctuationWord(std::string_view word) const;
  // What stands for a punctuation word in an n-gram key.
  std::string_view PunctuationSymbol(char first) const;

  // Both leave the first and the last character alone.
  void ApplyEmbeddedRules(std::span<char> word) const { RewriteInner(word, false); }
  void UndoEmbeddedRules(std::span<char> word) const { RewriteInner(word, true); }

 private:
  Heap heap_;

 public:
  AraParserMode mode = AraParserMode::kDictionaryAndNgrams;
  u8 multiword_span = 1;  // further words in one look-up
  u8 ngram_parts = 1;
  u8 tn_parts = 1;
  bool maps_letters = true;
  bool punctuation_anywhere = true;  // else only a word's first character makes it punctuation
  bool is_arabic = true;
  Vector<NgramDictionary> ngram_dictionaries{heap_};  // in back-off order
  Vector<AraPostCorrRule> post_corrections{heap_};
  Vector<AraStandardizeRule> standardizations{heap_};
  Vector<AraEmbeddedCharRule> embedded_rules{heap_};

 private:
  enum CharacterList {
    kSpacedOut,
    kSmsPunctuation,
    kDiacritics,
    kClass1,
    kClass2,
    kClass3,
    kListCount
  };

  std::string_view List(CharacterList list) const;
  void RewriteInner(std::span<char> word, bool undo) const;
  ErrorCode ReadNgramDictionaries(FeSettings& settings, const Log& log);
  ErrorCode ReadTail(FeSettings& settings);
  ErrorCode ReadLists(FeSettings& settings);
  ErrorCode AddPostCorrection(std::string_view text);
  ErrorCode AddStandardization(std::string_view text);
  ErrorCode AddEmbeddedRule(std::string_view text);

  std::array<std::optional<mrblstring>, kListCount> lists_;
};

}  // namespace kx::arabic
