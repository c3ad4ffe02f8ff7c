// Phrasing by the language's grammar, one text-normalisation region at a time.
//
// The module "phrasing_" + the region's type, or else "phrasing", gets the words on layer 0 and
// their parts of speech on layer 1. It writes "#", or "#[300]" for a pause of 300 ms, directly
// behind a word that ends a phrase, and a "W" on layer 2 for a question with a falling tone.
#pragma once

#include "common/runtime/component.h"
#include "fe/core/depes_client/rule_engine.h"
#include "fe/prosody/common/words.h"
#include "fe/support/dictionaries.h"

namespace kx::prosody {

class RegionPhrasing {
 public:
  RegionPhrasing(const Component& stage, const RuleEngine& rules, const Dictionaries& dictionaries)
      : stage_(stage), rules_(rules), dictionaries_(dictionaries) {}

  // Writes the pauses and phrase records.
  ErrorCode Process(const Sentence& sentence);

 private:
  struct Region;
  class Walk;

  ErrorCode FindRegion(const Sentence& sentence, Word start, Region& region);
  ErrorCode FindPhrasingClass(std::string_view type, std::optional<std::string_view>& found);
  ErrorCode BuildLayers(const Sentence& sentence, const Region& region);
  ErrorCode RunGrammar(const Sentence& sentence, const Region& region, std::string_view& output);
  ErrorCode RunModule(std::string_view type);

  const Component& stage_;
  const RuleEngine& rules_;
  const Dictionaries& dictionaries_;
  mrblstring words_{stage_.heap()};
  mrblstring tags_{stage_.heap()};
  mrblstring name_{stage_.heap()};  // of a setting or module
  mrblstring region_class_{stage_.heap()};
};

}  // namespace kx::prosody
