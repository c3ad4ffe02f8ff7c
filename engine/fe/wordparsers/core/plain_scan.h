// Finds the words of a language that is written with blanks between them.
#pragma once

#include "fe/input/blocks/data_container.h"
#include "fe/input/blocks/reference_frame.h"

namespace kx {

// Adds a MARKER_WORD to the output sentence for each run of characters other than blanks, cut also
// behind a dash or an ellipsis that joins two words, with the span that the word has in the
// caller's text. The sync marker gets back the span that it had before the sentence parser's reset.
ErrorCode tts_kx_wparser_ScanWords(DataContainer& data, const ReferenceFrame& reference);

}  // namespace kx
