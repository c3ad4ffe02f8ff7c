// Lays a TOKEN_USER_TN over each region of a sentence: each stretch for which the markers set one
// text-normalisation type and language, or give a pronunciation.
#pragma once

#include "common/sentence/sentence.h"
#include "fe/core/lingdb_stages/cross_language_map.h"
#include "fe/core/lingdb_stages/region_name.h"

namespace kx {

class RegionTokens {
 public:
  RegionTokens(const ResourceBundle& rsrc, const Log& log, RegionName& name,
               const CrossLanguageMap& cross_language)
      : params_(*rsrc.paramc),
        log_(log),
        name_(name),
        cross_language_(cross_language),
        phonemes_(rsrc.heap),
        scratch_(rsrc.heap),
        converted_(rsrc.heap) {}

  // The sentence has its text and basic tokens; the markers are sorted. Those that start a region
  // move on to its first word, and all follow the text if that has to be shortened.
  ErrorCode Create(const Sentence& sentence, std::span<MarkerT> markers);

 private:
  ErrorCode ChangeRegion(std::span<MarkerT> group);
  ErrorCode TakePhonemes(std::string_view written);
  size_t OffsetOf(const MarkerT& marker) const;

  ErrorCode CloseRegion(size_t end);
  ErrorCode InsertToken(const Token& after, size_t from, size_t to, Token& token) const;
  ErrorCode WritePronunciation(const Token& token);
  ErrorCode ConvertPhonemes(const Token& token, bool& converted);
  ErrorCode ReadFromText(const Token& token);
  ErrorCode RemovePlaceholders(const Token& token);
  ErrorCode Written(ErrorCode code) const;

  const ParamContainer& params_;
  Log log_;
  RegionName& name_;
  const CrossLanguageMap& cross_language_;

  // The sentence at hand.
  Sentence sentence_;
  std::span<MarkerT> markers_;
  Token cursor_;  // no token before it can start a region any more

  // The region that is open.
  size_t start_ = 0;
  std::string_view type_;
  std::string_view language_;
  bool phonetic_ = false;
  mrblstring phonemes_;

  mrblstring scratch_;
  mrblstring converted_;
};

}  // namespace kx
