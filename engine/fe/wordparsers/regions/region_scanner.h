// Covers a sentence with regions: those that the caller opened, text to be spelled, marked
// expressions with an entry in a user dictionary, what the language's patterns match, and the rest.
#pragma once

#include "fe/wordparsers/regions/region_data.h"
#include "fe/wordparsers/regions/user_words.h"

namespace kx {

ErrorCode tts_kx_utois_ScanRegions(RegionSentence& sentence, const SymDefs& symbols,
                                   UserWords& user_words);

// The type of region for the text behind a MARKER_SET_TN; UTOI_UNDEF unless it is to be spelled.
TypeOfInput SpellingOf(std::string_view normalisation);

// Moves the markers inside a phonetic region to its start.
void GatherMarkersInPhoneticRegions(std::span<IntMarkerT> markers);

}  // namespace kx
