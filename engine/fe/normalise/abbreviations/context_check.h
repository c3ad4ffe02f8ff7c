// Asks the rules whether the expansion of an abbreviation fits the words around it. They see
//
//   layer 0   "on Main §street§ 12~ today"
//   layer 1   "        §noun~~§ NUM      "
//
// and accept the expansion by writing a blank behind its first "§".
#pragma once

#include "common/sentence/sentence.h"
#include "fe/normalise/support/stage_support.h"

namespace kx::abbreviations {

inline constexpr std::string_view kDelimiters = " \t\n\r_";

// Words of the sentence that may be an abbreviation.
struct Candidate {
  Token token;  // their first
  std::string_view sentence_text;
  std::string_view tag;  // of their region
  size_t from = 0;
  size_t to = 0;
  // Without the punctuation at both ends, unless they are nothing else.
  size_t core_from = 0;
  size_t core_to = 0;

  std::string_view text() const { return Between(sentence_text, from, to); }
};

class ContextCheck {
 public:
  ContextCheck(const RuleEngine& rules, const Log& log, Heap heap)
      : rules_(rules), log_(log), text_(heap), annotations_(heap), module_(heap) {}

  ErrorCode Run(const Candidate& candidate, std::string_view expansion, std::string_view annotation,
                bool& accepted);

 private:
  ErrorCode BuildLayers(const Candidate& candidate, std::string_view expansion,
                        std::string_view annotation);
  ErrorCode AddPlain(std::string_view text);
  ErrorCode AddAnnotated(std::string_view text, std::string_view annotation,
                         std::string_view bracket);

  const RuleEngine& rules_;
  const Log& log_;
  mrblstring text_;
  mrblstring annotations_;
  mrblstring module_;
  size_t text_fillers_ = 0;
};

}  // namespace kx::abbreviations
