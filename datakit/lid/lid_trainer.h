// Trains the tables that tell languages apart (docs/language-identification.md).
//
//   LidTrainer trainer;
//   trainer.Learn("latn", "enu", english_text).Learn("latn", "frf", french_text);
//   Bytes common_file = trainer.CommonData().Finish();   // the data named "lid"
#pragma once

#include "datakit/dictionary_writer.h"

namespace kx::datakit {

class LidTrainer {
 public:
  // The text is UTF-8, and in lower case beyond ASCII. A language may be given several texts.
  LidTrainer& Learn(const std::string& script, const std::string& language, std::string_view text);

  // The tables, with the list of languages and scripts. Further settings go into "lidcfgC".
  DictionaryWriter CommonData() const;

 private:
  struct Counts {
    void Add(const std::string& key) { ++of[key], ++total; }

    std::map<std::string, size_t> of;
    size_t total = 0;
  };
  struct Language {
    Counts words;
    Counts trigrams;
  };
  using Script = std::map<std::string, Language>;

  static void WriteCosts(const Script& script, Counts Language::*counts,
                         SubDictionaryWriter& table);

  std::map<std::string, Script> scripts_;
};

}  // namespace kx::datakit
