/*
 * Keeps a sentence's text, its markers and the origin of each byte consistent while regions are
 * added, cut and rewritten. ReSyncIn has to run first, as it fills `sources_`, which has one
 * source range per byte of text; ReSyncOut adjusts the reference positions at the end. In between,
 * ReplaceText changes text, sources and marker positions in one go, and new markers take their
 * source range from the same table. Marker 0 stands for the sentence itself and is never treated
 * as a region.
 */
#include "fe/wordparsers/regions/region_sentence.h"

#include "fe/input/blocks/marker_lists.h"

namespace kx {

ErrorCode RegionSentence::ReSyncIn(const ReferenceFrame& reference) {
  tts_kx_marker_loc_FilterSyncMarkers(markers());
  // A copy, as the markers are changed while its values are still needed.
  const IntMarkerT sync = markers()[0];
  markers().RemoveIf([&](const IntMarkerT& marker) {
    return marker.type == MARKER_REF && marker.cur_pos == sync.cur_pos && marker.value() == 0;
  });
  for (IntMarkerT& marker : markers().span().subspan(1))
    marker.cur_pos = PositionOf(OffsetOf(marker));

  // Escape sequences at the sentence's start are part of its reference offset.
  KX_TRY(sources_.Resize(text().size()));
  u32 source = sync.ref_pos + reference.offset;
  size_t index = OutputText(data_).FirstBehind(0);
  // Each byte of text advances the source by one, and an escape sequence by its own length. If the
  // source starts at 100 and a sequence of 5 bytes stands before offset 3, offsets 0 to 2 map to
  // 100 to 102 and offset 3 to 108.
  for (size_t offset = 0; offset < sources_.size(); ++offset, ++source) {
    for (; index < markers().size() && OffsetOf(index) <= offset; ++index) {
      if (markers()[index].origin == MarkerOrigin::kText) source += markers()[index].ref_len;
    }
    sources_[offset] = {source, source + 1};
  }
  return kOk;
}

ErrorCode RegionSentence::ReSyncOut(const ReferenceFrame& reference) {
  // Start and length change by the same amount, so the sentence's source end, which
  // EndPhoneticRegions may use, stays where it was.
  markers()[0].ref_pos -= reference.reset;
  markers()[0].ref_len += reference.reset;
  return EndPhoneticRegions();
}

// The caller's phonetic region reaches to the end of the escape sequence that closes it.
ErrorCode RegionSentence::EndPhoneticRegions() {
  for (size_t index = NextRegion(0); index < markers().size(); index = NextRegion(index)) {
    IntMarkerT& region = markers()[index];
    if (!HasValue(region, UTOI_PHON_QZP)) continue;
    // DropRegion leaves the caller's closing switch behind as a MARKER_REF, which is what is
    // looked for at the region's end.
    const size_t closer = OutputText(data_).Find(index + 1, [&](const IntMarkerT& marker) {
      return marker.cur_pos > region.cur_end() ||
             (marker.type == MARKER_REF && marker.cur_pos == region.cur_end());
    });
    const bool closed = closer < markers().size() && markers()[closer].cur_pos == region.cur_end();
    // An unclosed region matters only if it runs to the end of the text. It then takes its source
    // end from the sentence, and a closing UTOI_ORTH marker is added.
    if (!closed && RangeOf(index).end < text().size()) continue;
    if (region.origin == MarkerOrigin::kText)
      region.ref_len =
          std::max(markers()[closed ? closer : 0].ref_end(), region.ref_pos) - region.ref_pos;
    if (closed) continue;
    return markers().Add({.origin = MarkerOrigin::kSystem,
                          .type = MARKER_SET_TYPE_OF_INPUT,
                          .ref_pos = region.ref_pos,
                          .cur_pos = region.cur_end(),
                          .arg = u32{UTOI_ORTH}});
  }
  return kOk;
}

ByteRange RegionSentence::RangeOf(size_t index) const {
  const size_t start = OffsetOf(index);
  return {start, std::min(start + markers()[index].cur_len, text().size())};
}

// Returns 0 if there is no region before `index`, which may also be the marker count.
size_t RegionSentence::PreviousRegion(size_t index) const {
  while (index > 0 && !IsRegion(markers()[--index])) {
  }
  return index;
}

size_t RegionSentence::RegionAt(size_t offset) const {
  const u32 position = PositionOf(offset);
  return OutputText(data_).Find(1, [&](const IntMarkerT& marker) {
    // The subtraction is unsigned, so for a marker behind the position it wraps to a huge number
    // and the one comparison checks both ends. Empty regions never match.
    return IsRegion(marker) && position - marker.cur_pos < marker.cur_len;
  });
}

// Relies on regions being in text order. With regions 0 to 3 and 5 to 9, asking from 1 gives 3 to
// 5. When no gap is left the result is empty and lies at the end of the text.
ByteRange RegionSentence::NextGap(size_t offset) const {
  for (size_t index = NextRegion(0); index < markers().size(); index = NextRegion(index)) {
    const ByteRange region = RangeOf(index);
    if (region.start > offset) return {offset, region.start};
    offset = std::max(offset, region.end);
  }
  return {offset, text().size()};
}

// An empty range yields an empty source range at its first byte, and one behind the text yields
// the end of the last byte's source.
ByteRange RegionSentence::SourceOf(ByteRange range) const {
  if (range.start >= sources_.size()) {
    const u32 end = sources_.empty() ? markers()[0].ref_end() : sources_.back().end;
    return {end, end};
  }
  const size_t start = sources_[range.start].start;
  if (range.end <= range.start) return {start, start};
  return {start, std::max<size_t>(start, sources_[std::min(range.end, sources_.size()) - 1].end)};
}

// The range should lie within one region, since only the region at its start changes in length. An
// insertion, with an empty range, lengthens no region at all.
ErrorCode RegionSentence::ReplaceText(ByteRange range, std::string_view replacement) {
  const ByteRange source = SourceOf(range);
  const size_t kept = sources_.size() - range.size();
  // Memory is reserved before the text changes, so that a failure here leaves text and sources
  // matching.
  KX_TRY(sources_.Reserve(kept + replacement.size()));
  const size_t region = range.size() > 0 ? RegionAt(range.start) : markers().size();
  KX_TRY(data_.out_text.Replace(range.start, range.size(), replacement));
  sources_.Remove(range.start, range.size());
  KX_TRY(sources_.Resize(kept + replacement.size(), Source{u32(source.start), u32(source.end)}));
  // The new entries, each with the whole old source range, were appended and now move into place.
  // Replacing 2 to 4 of "abcdef" by three bytes turns the entries a b e f x x x into a b x x x e
  // f.
  std::rotate(sources_.begin() + range.start, sources_.begin() + kept, sources_.end());

  // For a shorter replacement this wraps, and adding it then subtracts: from 4 bytes to 1, a
  // position of 10 becomes 7.
  const auto growth = u32(replacement.size() - range.size());
  const u32 start = PositionOf(range.start);
  for (IntMarkerT& marker : markers().span().subspan(1)) {
    if (marker.cur_pos <= start) continue;
    // Markers inside the replaced range fall back to its start. If 2 to 4 becomes three bytes, a
    // marker at 3 moves to 2 and one at 4 to 5.
    marker.cur_pos = marker.cur_pos >= start + range.size() ? marker.cur_pos + growth : start;
  }
  if (region < markers().size()) markers()[region].cur_len += growth;
  markers()[0].cur_len = u32(text().size());
  return kOk;
}

ErrorCode RegionSentence::InsertBlank(size_t offset) {
  // Without the split, a region around `offset` would keep its old length although its text had
  // grown.
  KX_TRY(SplitRegionAt(offset));
  const size_t following = RegionAt(offset);
  KX_TRY(ReplaceText({offset, offset}, " "));
  // ReplaceText leaves markers at `offset` in place, so the following region and what stands
  // behind it are pushed past the blank. Markers before that region stay in front of the blank.
  for (IntMarkerT& marker : markers().span().subspan(following))
    marker.cur_pos = std::max(marker.cur_pos, PositionOf(offset + 1));
  return AddRegion(UTOI_BLANK, {offset, offset + 1});
}

IntMarkerT RegionSentence::MakeMarker(MarkerType type, u32 value, ByteRange range) const {
  const ByteRange source = SourceOf(range);
  return {.origin = MarkerOrigin::kSystem,
          .type = type,
          .ref_pos = u32(source.start),
          .ref_len = u32(source.size()),
          .cur_pos = PositionOf(range.start),
          .cur_len = u32(range.size()),
          .arg = value};
}

ErrorCode RegionSentence::Add(const IntMarkerT& marker) {
  size_t place = markers().size();
  while (place > 1 && markers()[place - 1].cur_pos > marker.cur_pos) --place;
  // A new marker goes behind others at its position, but a setting must precede the region that
  // starts there in order to apply to it.
  if (!IsRegion(marker)) {
    const size_t region = PreviousRegion(place);
    if (region > 0 && markers()[region].cur_pos == marker.cur_pos) place = region;
  }
  return markers().AddElemAt(place, marker);
}

ErrorCode RegionSentence::AddStringMarker(MarkerType type, std::string_view string, size_t offset,
                                          MarkerOrigin origin) {
  u32 value = 0;
  KX_TRY(data_.strings.FindOrAddString(string, value));
  IntMarkerT marker = MakeMarker(type, value, {offset, offset});
  marker.origin = origin;
  return Add(marker);
}

void RegionSentence::SetRegionEnd(size_t index, size_t offset) {
  IntMarkerT& region = markers()[index];
  const ByteRange range{OffsetOf(index), offset};
  region.cur_len = u32(range.size());
  // For these markers the source range is that of the escape sequence, not of the text behind it,
  // so it is left alone.
  const bool is_escape = region.origin == MarkerOrigin::kText &&
                         !HasValue(region, UTOI_PHON_QZP, UTOI_PHON_XTS, UTOI_PHON_UNICODEIPA);
  if (!is_escape && range.size() > 0)
    region.ref_len = std::max(u32(SourceOf(range).end), region.ref_pos) - region.ref_pos;
}

ErrorCode RegionSentence::SplitRegionAt(size_t offset) {
  const size_t index = RegionAt(offset);
  if (index == markers().size() || OffsetOf(index) == offset) return kOk;
  // The second part is added first, while the old end can still be read from the region.
  KX_TRY(AddRegion(markers()[index].value(), {offset, RangeOf(index).end}));
  SetRegionEnd(index, offset);
  return kOk;
}

// A marker from the caller's text stays as a MARKER_REF, which keeps its source range. The result
// tells whether the markers behind it have moved down by one.
bool RegionSentence::DropRegion(size_t index) {
  IntMarkerT& region = markers()[index];
  if (region.origin == MarkerOrigin::kSystem) {
    markers().Remove(index);
    return true;
  }
  region.type = MARKER_REF;
  region.cur_len = 0;
  region.extension = nullptr;
  return false;
}

}  // namespace kx
