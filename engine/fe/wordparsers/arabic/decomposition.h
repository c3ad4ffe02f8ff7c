// Gives candidates to the words that no dictionary knows, by running the grammars "diac_decomp_1",
// "diac_decomp_2" ... over each. A grammar answers with groups of alternatives,
//
//   [wa:CONJ,wi:PREP]kitAb:NOUN/
//
// and every way to take one "form:tag" from each group is a candidate.
#pragma once

#include "common/base/mrblmap.h"
#include "fe/core/depes_client/rule_engine.h"
#include "fe/wordparsers/arabic/sentence.h"

namespace kx::arabic {

// Rewrites the joined tags of a candidate. A key's first character is no part of the text that it
// looks for: "F" replaces the whole tag, any other only that text.
using PosMap = mrblmap<mrblstring, mrblstring>;

ErrorCode ReadPosMap(const Dictionaries& dictionaries, PosMap& map);

ErrorCode DecomposeUnknownWords(AraSentence& sentence, const RuleEngine& rules, const PosMap& map);

}  // namespace kx::arabic
