// Cleans a sentence's spacing: runs of spaces become one, punctuation becomes a word of its own,
// and a space ends the text. The markers, which are sorted and not empty, are kept in step.
#pragma once

#include "common/sentence/text_edit.h"
#include "fe/wordparsers/arabic/settings.h"

namespace kx::arabic {

ErrorCode CleanSpacing(mrblstring& text, Vector<MarkerT>& markers, const Settings& settings,
                       const Log& log);

// The first marker of this type at the offset, not counting the sentence's own; or null.
MarkerT* FindMarkerAt(std::span<MarkerT> markers, MarkerType type, size_t offset);
// The index behind all markers that stand at or before the offset.
size_t IndexBehind(std::span<const MarkerT> markers, size_t offset);
// The offset of the first `closing` marker behind `opening`, which is one of the markers; or npos.
size_t EndOfRegion(std::span<const MarkerT> markers, const MarkerT& opening, MarkerType closing);

}  // namespace kx::arabic
