// A language-identification model: the languages that it tells apart, by script, and how it is to
// decide. Its tables lie in the dictionaries, its settings in the sub-dictionary "lidcfg". Two
// models exist side by side, the current language's own and the one common to all languages.
#pragma once

#include "common/runtime/log.h"
#include "fe/support/language_code.h"
#include "fe/support/settings.h"

namespace kx::lid {

inline constexpr ModuleInfo kModule{"FE_LID", "5.0", 189};
inline constexpr std::string_view kConfiguration = "lidcfg";
inline constexpr std::string_view kTrigramTable = "mertfrq";
inline constexpr std::string_view kWordTable = "merwfrq";

enum class Event {
  kSetUpFailed = 48000,  // also for lack of memory
  kNoRecord = 48001,
  kNoLanguages = 48002,
  kUnknownLanguage = 48004,
  kBadLanguageList = 48005,
  kNoMemoryForList = 60000,
};

struct LidModelLanguage {
  LanguageCode code;
  LanguageCode variant;    // the member of its family that the language set holds, else the code
  bool available = false;  // it is installed
  bool in_set = false;     // the current voice can speak it
};

// The languages written in one script. A table's value has a cost for each of them, in this order.
struct LidScript {
  explicit LidScript(Heap heap) : languages(heap), trigram_table(heap), word_table(heap) {}

  Vector<LanguageCode> languages;
  mrblstring trigram_table;
  mrblstring word_table;
  u16 ranges = 0;  // which of the known scripts it is
};

class LidLanguageModel {
 public:
  // With memory bias the two numbers are instead the least bias and the cost per word below which
  // it grows.
  struct Rejection {
    bool enabled = false;
    u32 min_alphabetic_words = 0;
    u32 max_found_percentage = 0;
  };
  // Prefers a language that comes second by less than the threshold.
  struct FuzzyFallback {
    bool enabled = false;
    u32 threshold = 1000;
    LanguageCode language{"enx"};
  };

  LidLanguageModel(Heap heap, DctSource source)
      : source(source), languages(heap), scripts_(heap), any_script_(heap) {}

  // `language_set` is in lower case.
  ErrorCode ReadLanguages(const Dictionaries& dictionaries, std::string_view language_set);
  // kBadArgument for a script that is not known.
  ErrorCode ReadScripts(const Dictionaries& dictionaries);
  void ReadFallbacks(FeSettings& settings, const Log& log);

  const LidModelLanguage* Find(const LanguageCode& code) const;
  // The record of the code or else of its group, or null.
  LidModelLanguage* FindOrGroup(const LanguageCode& code);

  bool has_scripts() const { return !scripts_.empty(); }
  // The first script that holds the character, or null.
  const LidScript* ScriptOf(char16_t character) const;
  // For a model without scripts: all its languages.
  const LidScript& any_script() const { return any_script_; }

  const DctSource source;
  Vector<LidModelLanguage> languages;
  u8 word_table_parts = 1;
  Rejection rejection;
  FuzzyFallback fuzzy;
  bool number_fallback = false;

 private:
  ErrorCode AddScript(FeSettings& settings, std::string_view name);

  Vector<LidScript> scripts_;
  LidScript any_script_;
};

}  // namespace kx::lid
