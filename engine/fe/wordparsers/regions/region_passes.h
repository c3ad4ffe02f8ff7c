// The passes that bring a sentence's regions into the shape in which their text is rewritten.
#pragma once

#include "fe/wordparsers/regions/region_data.h"

namespace kx {

// Removes the blanks in and around native text.
ErrorCode utoin_RemoveNativeBlanks(RegionSentence& sentence);
// Removes the blanks between regions of different types.
ErrorCode utoin_RemoveBlanksAtRegionBoundary(RegionSentence& sentence);

void utoin_MergeRegions(RegionSentence& sentence, const MerDefs& merges);
// Makes one region of neighbours of one type.
ErrorCode utoin_CollapseIdenticalRegions(RegionSentence& sentence, bool keep_phonetic_apart);

// Has a sentence spelled that is a single letter, digit or symbol.
ErrorCode utoin_MarkSingleLatinForSpell(RegionSentence& sentence);
ErrorCode utoin_SplitRegionOnWordSeparatingMarkers(RegionSentence& sentence);

}  // namespace kx
