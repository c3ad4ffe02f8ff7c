// A text seen together with its markers. The first marker is the sync marker that begins the text,
// the others follow in order of position. The view lasts until either block changes its size.
#pragma once

#include <optional>

#include "fe/input/blocks/data_container.h"

namespace kx {

inline bool IsTypeOfInput(const IntMarkerT& marker, u32 value) {
  return marker.type == MARKER_SET_TYPE_OF_INPUT && marker.value() == value;
}

// Whether a phonetic region is open behind `marker`. The marker that opens one also closes it.
inline bool IsPhoneticAfter(const IntMarkerT& marker, bool phonetic_before) {
  if (marker.type != MARKER_SET_TYPE_OF_INPUT) return phonetic_before;
  return marker.value() == UTOI_PHON_QZP && !phonetic_before;
}

// The type of input in which the phonemes of the region that `opener` opens are written. A region
// that is opened again must not bring its written text along a second time.
inline u32 PhoneticTypeOfInput(const IntMarkerT& opener) {
  if (opener.extension == nullptr) return UTOI_PHON_QZP;
  switch (opener.extension_alphabet) {
    case PhoneticAlphabet::kXts:
      return UTOI_PHON_XTS;
    case PhoneticAlphabet::kIpa:
      return UTOI_PHON_UNICODEIPA;
    default:
      return UTOI_PHON_QZP;
  }
}

struct MarkedText {
  std::string_view text;
  std::span<IntMarkerT> markers;

  u32 PositionOf(size_t offset) const { return markers[0].cur_pos + u32(offset); }
  // Offsets are cut to the text.
  size_t OffsetOf(const IntMarkerT& marker) const {
    return size_t(std::clamp<i64>(i32(marker.cur_pos - markers[0].cur_pos), 0, i64(text.size())));
  }
  // The text's end for the index behind the last marker.
  size_t OffsetAt(size_t index) const {
    return index < markers.size() ? OffsetOf(markers[index]) : text.size();
  }

  // The searches give an index, or the number of markers when there is none.
  template <class Predicate>
  size_t Find(size_t from, Predicate accepts) const {
    while (from < markers.size() && !accepts(markers[from])) ++from;
    return std::min(from, markers.size());
  }
  size_t FirstFrom(size_t offset) const {
    return Find(1, [&](const IntMarkerT& marker) { return OffsetOf(marker) >= offset; });
  }
  size_t FirstBehind(size_t offset) const { return FirstFrom(offset + 1); }
  size_t NextTypeOfInput(size_t index) const {
    return Find(index + 1,
                [](const IntMarkerT& marker) { return marker.type == MARKER_SET_TYPE_OF_INPUT; });
  }

  // The markers at or before an offset, without the sync marker.
  std::span<IntMarkerT> MarkersUpTo(size_t offset) const {
    return markers.first(FirstBehind(offset)).subspan(1);
  }

  // The index of the marker that opened the phonetic region in which `offset` lies.
  std::optional<size_t> PhoneticRegionAt(size_t offset) const {
    std::optional<size_t> opener;
    for (size_t index = 1, end = FirstBehind(offset); index < end; ++index) {
      if (markers[index].type != MARKER_SET_TYPE_OF_INPUT) continue;
      const bool opens = IsPhoneticAfter(markers[index], opener.has_value());
      opener = opens ? std::optional(index) : std::nullopt;
    }
    return opener;
  }
};

// The text that the sentence parser has yet to emit, and the one sentence that the parsers pass on.
inline MarkedText PendingText(DataContainer& data) {
  return {data.text.view(), data.markers.span()};
}
inline MarkedText OutputText(DataContainer& data) {
  return {data.out_text.view(), data.out_markers.span()};
}

}  // namespace kx
