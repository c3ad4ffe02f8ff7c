// A text seen together with its markers. The first marker is the sync marker that begins the text,
// the others follow in order of position. The view lasts until either block changes its size.
#pragma once

#include <optional>

#include "fe/input/blocks/data_container.h"

namespace kx {

inline bool IsTypeOfInput(const IntMarkerT& marker, u32 value) {
  return marker.type == MARKER_SET_TYPE_OF_INPUT && marker.value() == value;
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

// Follows the phonetic regions along a run of markers, one marker at a time. Where no region is
// open, a marker that sets the type of input to the engine's phonemes opens one; while one is open,
// any marker that sets the type of input closes it, so the marker that opens a region also closes
// it, unless it has a written text or the region's phonemes are written in another alphabet: then
// it opens one of its own.
class PhoneticRegionWalk {
 public:
  enum class Regions {
    kEngineAlphabet,
    // Also those in another alphabet or with a written text, as the text parser leaves them: each
    // of their markers opens a region, closing one that is open.
    kEveryAlphabet,
  };
  enum class Step { kNone, kOpens, kCloses, kClosesAndOpens };

  explicit PhoneticRegionWalk(Regions regions = Regions::kEngineAlphabet) : regions_(regions) {}

  Step Take(const IntMarkerT& marker) {
    if (marker.type != MARKER_SET_TYPE_OF_INPUT) return Step::kNone;
    const bool was_open = open_;
    open_ =
        OpensRegion(marker) || (!was_open && OpensEngineRegion(marker)) ||
        (OpensEngineRegion(marker) && (open_type_ != UTOI_PHON_QZP || marker.extension != nullptr));
    open_type_ = marker.extension != nullptr ? PhoneticTypeOfInput(marker) : marker.value();
    if (was_open) return open_ ? Step::kClosesAndOpens : Step::kCloses;
    return open_ ? Step::kOpens : Step::kNone;
  }
  bool open() const { return open_; }

 private:
  static bool OpensEngineRegion(const IntMarkerT& marker) {
    return marker.value() == UTOI_PHON_QZP;
  }
  bool OpensRegion(const IntMarkerT& marker) const {
    return regions_ == Regions::kEveryAlphabet &&
           (marker.value() >= UTOI_PHON_XTS || marker.extension != nullptr);
  }

  Regions regions_;
  bool open_ = false;
  u32 open_type_ = 0;  // the alphabet of the last marker taken
};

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
    PhoneticRegionWalk walk;
    std::optional<size_t> opener;
    for (size_t index = 1, end = FirstBehind(offset); index < end; ++index) {
      const PhoneticRegionWalk::Step step = walk.Take(markers[index]);
      if (step == PhoneticRegionWalk::Step::kOpens ||
          step == PhoneticRegionWalk::Step::kClosesAndOpens)
        opener = index;
    }
    return walk.open() ? opener : std::nullopt;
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
