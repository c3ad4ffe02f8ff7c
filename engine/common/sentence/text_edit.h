// Keeping markers, words and tokens on their characters when the text under them is edited.
//
//   KX_TRY(text.Replace(at, old.size(), spoken));
//   const TextEdit edit{at, old.size(), spoken.size()};
//   MoveMarkers(markers, edit);
//   KX_TRY(MoveRecords(sentence.Tokens(), edit));
//
// The first marker of a text stands at its start and has its length. The position of that marker,
// the base, is what the positions of all the text's markers count from.
#pragma once

#include <algorithm>

#include "common/base/result.h"
#include "interfaces/markers.h"

namespace kx {

// What becomes of a position exactly where text is inserted and none removed.
enum class AtInsertion { kMoves, kStays };

// `removed` bytes at `position` were replaced by `inserted` bytes.
struct TextEdit {
  size_t position;
  size_t removed;
  size_t inserted;

  constexpr i64 growth() const { return i64(inserted) - i64(removed); }

  // Where an offset lies afterwards. One inside the removed bytes goes to their start.
  constexpr size_t Map(size_t offset, AtInsertion rule = AtInsertion::kMoves) const {
    if (offset < position || (offset == position && rule == AtInsertion::kStays)) return offset;
    return offset < position + removed ? position : offset - removed + inserted;
  }

  // Where the end of a span lies afterwards. A span that ends inside the removed bytes takes in
  // their replacement; one that ends where they begin does not.
  constexpr size_t MapEnd(size_t end) const {
    return end <= position ? end : std::max(end, position + removed) - removed + inserted;
  }
};

constexpr u32 BasePosition(std::span<const MarkerT> markers) {
  return markers.empty() ? 0 : markers.front().cur_pos;
}

// Where the marker stands in the text that starts at `base`.
constexpr size_t OffsetOf(const MarkerT& marker, u32 base) {
  return marker.cur_pos > base ? marker.cur_pos - base : 0;
}

// How many markers at the front stand at the base.
constexpr size_t LeadingMarkerCount(std::span<const MarkerT> markers) {
  size_t count = 0;
  while (count < markers.size() && markers[count].cur_pos == markers.front().cur_pos) ++count;
  return count;
}

// The templates take a span or Vector of MarkerT or IntMarkerT.

// Moves each of the given markers by `distance`, but not below 0.
template <class Markers>
constexpr void ShiftMarkers(Markers&& markers, i64 distance) {
  for (auto& marker : markers) marker.cur_pos = u32(std::max<i64>(marker.cur_pos + distance, 0));
}

// Moves each of the given markers for an edit of the text that starts at `base`. Lengths stay.
template <class Markers>
constexpr void MoveMarkerPositions(Markers&& markers, u32 base, TextEdit edit,
                                   AtInsertion rule = AtInsertion::kMoves) {
  edit.position += base;
  for (auto& marker : markers) marker.cur_pos = u32(edit.Map(marker.cur_pos, rule));
}

// Of all the markers of a text, the first takes a change of its length.
template <class Markers>
constexpr void GrowFirstMarker(Markers&& markers, i64 growth) {
  if (!markers.empty()) markers[0].cur_len = u32(std::max<i64>(markers[0].cur_len + growth, 0));
}

// For all the markers of a text: the first takes the change of length and the others move.
template <class Markers>
constexpr void MoveMarkers(Markers&& markers, TextEdit edit,
                           AtInsertion rule = AtInsertion::kMoves) {
  const std::span all(markers.data(), markers.size());
  if (all.empty()) return;
  GrowFirstMarker(all, edit.growth());
  MoveMarkerPositions(all.subspan(1), all.front().cur_pos, edit, rule);
}

// Moves the spans of sentence.Words() or sentence.Tokens(). A span that is removed becomes empty.
template <class Records>
ErrorCode MoveRecords(Records records, TextEdit edit) {
  for (auto record : records) {
    if (record.From() < edit.position && record.To() <= edit.position) continue;
    const size_t from = edit.Map(record.From());
    KX_TRY(record.SetSpan(from, std::max(from, edit.MapEnd(record.To()))));
  }
  return kOk;
}

}  // namespace kx
