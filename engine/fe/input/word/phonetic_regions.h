// Phonetic regions in the words of the output sentence, which has its sync marker.
#pragma once

#include "fe/input/blocks/data_container.h"

namespace kx {

// Closes a phonetic region that runs into another. Once both are in the engine's alphabet, the
// marker that opens the second would be taken for the end of the first.
ErrorCode SeparatePhoneticRegions(MarkerBlock& markers);

// Stands in the text for a phonetic word whose pronunciation travels in a MARKER_SET_PHON.
inline constexpr std::string_view kPhoneticPlaceholder = " \u00a7";

// Makes one word of all the words in a region of XTS or IPA text.
void PreProcessExtendedTOIWords(DataContainer& data);

// Replaces each phonetic region that comes with a written text by that text. The phonemes move into
// a MARKER_SET_PHON, whose reach a MARKER_SET_TN ends, and the text gets as many words as they
// have.
ErrorCode HandleExtendedToi(DataContainer& data);

// A normalisation or a language set inside a phonetic region takes effect behind it: its marker at
// the region's start would end the region at once. Moves such markers among those of the indexes
// [first, last) that lie between the offsets `start` and `end` to the end of that range, in order,
// and gives how many there are.
size_t GatherSettingsAtEnd(std::span<IntMarkerT> markers, size_t first, size_t last, size_t start,
                           size_t end);

// Moves the markers from the index `first` on after the text between the offsets `start` and `end`
// has grown by `growth` bytes. The sync marker already has the new length.
void AdjustMarkerPositions(std::span<IntMarkerT> markers, size_t first, size_t start, size_t end,
                           i32 growth);

}  // namespace kx
