// For language data before version 5.2.5, whose token rules mark the language of each word in
// LD_T_LANGMAP: cuts the sentence into regions anew, one for each run of one type and language.
//
// A tag "spell_eng" is taken apart into the map name "spell" and the letter 'E' with the suffix
// "eng". The letter of the sentence's own language is 'N'.
#pragma once

#include <array>

#include "common/runtime/log.h"
#include "common/sentence/sentence.h"
#include "fe/support/dictionaries.h"

namespace kx::punctuation {

// Serves one sentence.
class LanguageMapExpansion {
 public:
  // `types` lists the text-normalisation types, each followed by "|"; other tags are languages.
  LanguageMapExpansion(const Sentence& sentence, std::string_view text, std::string_view types,
                       const Log& log, Heap heap)
      : sentence_(sentence), text_(text), types_(types), log_(log), heap_(heap) {}

  ErrorCode Run(const Dictionaries& dictionaries);

 private:
  enum class Action { kUnchanged, kInsert, kDelete };

  // What is known of a byte of the text, or of a region.
  struct Label {
    char letter = '\0';
    u16 name = 0;           // an index into `names_`
    bool detected = false;  // the language was not given but identified
  };
  struct LangMapRecord {
    Token token;
    size_t from;
    size_t to;
    TokenType type;
    Action action = Action::kUnchanged;
    Label label = {.letter = ' '};
    bool spaced = false;

    bool is_region() const { return type == TOKEN_USER_TN; }
    bool is_match() const { return type == TOKEN_INT_TN; }
  };

  ErrorCode ReadRecords();
  ErrorCode ReadRegion(LangMapRecord& region);
  bool IsListedType(std::string_view tag) const;
  ErrorCode ExtendToRegionEnd(size_t index);
  void ApplyLanguageMap(const LangMapRecord& match);
  void WidenToWordEnd(size_t index);
  void WidenToWordStart(size_t index);
  void AppendBlanksToWords();
  ErrorCode ReplaceRegions();
  ErrorCode InsertRegion(size_t from, size_t to);
  ErrorCode UpdateDatabase();
  ErrorCode WriteTag(const LangMapRecord& region) const;

  void SetLetters(size_t from, size_t to, char letter);
  void LogBlocked(size_t index) const;
  void LogAdjusted(size_t index) const;
  void DumpLingDB(const char* title) const;
  void DumpTokDB(const char* title) const;
  ErrorCode DumpMap(const char* title) const;

  Sentence sentence_;
  std::string_view text_;
  std::string_view types_;
  const Log& log_;
  Heap heap_;

  mrblstring default_name_{heap_};
  Vector<std::string_view> names_{heap_};
  std::array<std::string_view, 256> suffixes_;  // by letter
  Vector<LangMapRecord> table_{heap_};
  Vector<Label> map_{heap_};  // one for each byte and one for the end
};

}  // namespace kx::punctuation
