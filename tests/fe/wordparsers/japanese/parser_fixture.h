// The Japanese parser on a test's own tables and dictionary.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "datakit/japanese/japanese_words.h"
#include "fe/wordparsers/japanese/parser.h"
#include "tests/support/dictionary/test_dictionaries.h"
#include "tests/support/iconv_reference.h"
#include "tests/support/results.h"

namespace kx::test {

// Symbols that every table needs, with the word classes "a" to "c".
inline constexpr std::string_view kTestSymbols[] = {
    "SENTENCE", "_begin",       "_minor_phrase", "_phrase", "_rip", "a",       "b",
    "c",        "minor_phrase", "phrase",        "rip",     "s",    "unknown",
};

class ParserFixture {
 public:
  // `words` go into the language's dictionary.
  void Open(const jparser::Tables& tables, const datakit::JapaneseWords& words) {
    datakit::DictionaryWriter language;
    words.WriteTo(language);
    Open(tables, language);
  }
  // Entries in the old format have no domain list, and only those of "word" count. `parts`: of
  // "word".
  void Open(const jparser::Tables& tables, const datakit::DictionaryWriter& language,
            bool new_format = true, u16 parts = 1) {
    dictionaries_.emplace(install, language);
    access_ = {&dictionaries_->view(), parts, new_format, false};
    parser_.emplace(install.heap, log_, tables, access_);
    ASSERT_OK(parser_->Open());
  }
  jparser::Parser& parser() { return *parser_; }

  TestInstall install;

 private:
  Log log_{install.rsrc(), jparser::kModule};
  std::optional<TestDictionaries> dictionaries_;
  WparserDctAccess access_;
  std::optional<jparser::Parser> parser_;
};

}  // namespace kx::test
