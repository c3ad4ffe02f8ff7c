/*
 * Gives every part of a sentence's text a type by laying regions over it in steps. The caller's
 * switches come first and are turned from points into stretches with an end. Each later step in
 * this file asks RegionSentence for gaps and fills only those, so the order of the steps is their
 * order of precedence. What no step has claimed becomes UTOI_UNDEF. Markers inside phonetic
 * regions are moved last, when the extent of those regions is known.
 */
#include "fe/wordparsers/regions/region_scanner.h"

#include "common/text/utf8.h"
#include "fe/input/blocks/marker_lists.h"

namespace kx {
namespace {

// Two phonetic switches in a row at one position enclose no text, so both go.
void RemoveEmptyPhoneticInput(RegionSentence& sentence) {
  MarkerBlock& markers = sentence.markers();
  for (size_t index = sentence.NextRegion(0); index < markers.size();) {
    const size_t next = sentence.NextRegion(index);
    if (next == markers.size() || !HasValue(markers[index], UTOI_PHON_QZP) ||
        !HasValue(markers[next], UTOI_PHON_QZP) ||
        markers[next].cur_pos != markers[index].cur_pos) {
      index = next;
      continue;
    }
    // The later marker is removed first so that `index` stays valid. The search then resumes one
    // marker back, which finds whatever region has moved into the place.
    markers.Remove(next);
    markers.Remove(index);
    index = sentence.NextRegion(index - 1);
  }
}

// A switch to written text only closes a region, and so does repeating a phonetic switch.
void ScanTaggedText(RegionSentence& sentence) {
  RemoveEmptyPhoneticInput(sentence);
  MarkerBlock& markers = sentence.markers();
  for (size_t index = sentence.NextRegion(0); index < markers.size();
       index = sentence.NextRegion(index)) {
    const size_t next = sentence.NextRegion(index);
    const bool has_next = next < markers.size();
    const IntMarkerT& region = markers[index];
    const bool repeated = has_next && markers[next].value() == region.value();
    // A region that another type follows at the same position holds no text, so it is dropped.
    const bool overridden = has_next && !repeated && markers[next].cur_pos == region.cur_pos &&
                            !HasValue(region, UTOI_PHON_QZP);
    if (overridden || HasValue(region, UTOI_ORTH)) {
      // The region before has already taken its end from this marker. If the marker was really
      // removed, the next one now has its index, so the loop steps back to avoid missing it.
      if (sentence.DropRegion(index)) --index;
      continue;
    }
    // The end must be set while `next` is still a region marker; dropping it may remove it.
    sentence.SetRegionEnd(index, sentence.OffsetOf(next));
    if (repeated && HasValue(region, UTOI_PHON_QZP, UTOI_PHON_PYT, UTOI_ORTH_DIACRITIZED))
      sentence.DropRegion(next);
  }
}

// Gives the type to all text in the range that has no region yet.
ErrorCode CoverGaps(RegionSentence& sentence, ByteRange range, u32 type) {
  // A gap may run past the range and is cut there. For the range 2 to 8 with a region from 4 to 5,
  // the new regions are 2 to 4 and 5 to 8.
  for (ByteRange gap = sentence.NextGap(range.start); gap.start < range.end;
       gap = sentence.NextGap(gap.end)) {
    KX_TRY(sentence.AddRegion(type, {gap.start, std::min(gap.end, range.end)}));
  }
  return kOk;
}

// A MARKER_SET_TN holds up to the next one. Only text without a region is taken, so phonetic input
// in between keeps its type.
ErrorCode ScanTextForSpell(RegionSentence& sentence) {
  const auto next_setting = [&](size_t index) {
    return OutputText(sentence.data()).Find(index + 1, [](const IntMarkerT& marker) {
      return marker.type == MARKER_SET_TN;
    });
  };
  for (size_t index = next_setting(0); index < sentence.markers().size();
       index = next_setting(index)) {
    const TypeOfInput type = SpellingOf(sentence.data().strings.TextOf(sentence.markers()[index]));
    const ByteRange range{sentence.OffsetOf(index), sentence.OffsetOf(next_setting(index))};
    if (type != UTOI_UNDEF) KX_TRY(CoverGaps(sentence, range, type));
  }
  return kOk;
}

ErrorCode MatchSymbols(RegionSentence& sentence, const SymDefs& symbols, ByteRange gap) {
  const RegexSubject stretch(sentence.TextOf(gap));
  // Offsets count from the start of the gap: a match from 2 to 5 in a gap that starts at 10
  // becomes the region 12 to 15. An empty match counts as none, and the loop then moves on by one
  // whole character, which ensures progress.
  for (size_t offset = 0, end = 0; offset < gap.size(); offset = end) {
    u32 type = UTOI_UNDEF;
    KX_TRY(symbols.Match(stretch, offset, type, end));
    if (end > offset) {
      KX_TRY(sentence.AddRegion(type, {gap.start + offset, gap.start + end}));
    } else {
      end = tts_kx_utf8_GetNextUtf8Offset(stretch.text(), offset);
    }
  }
  return kOk;
}

ErrorCode ScanUntaggedText(RegionSentence& sentence, const SymDefs& symbols) {
  // Going on from the end of the old gap passes over text in it that matched nothing; asking from
  // its start would return that text again.
  for (ByteRange gap = sentence.NextGap(0); gap.size() > 0; gap = sentence.NextGap(gap.end))
    KX_TRY(MatchSymbols(sentence, symbols, gap));
  return kOk;
}

}  // namespace

ErrorCode tts_kx_utois_ScanRegions(RegionSentence& sentence, const SymDefs& symbols,
                                   UserWords& user_words) {
  sentence.Trace("BEFORE utois_ScanTaggedText");
  ScanTaggedText(sentence);
  sentence.Trace("BEFORE utois_ScanTextForSpell");
  KX_TRY(ScanTextForSpell(sentence));
  sentence.Trace("BEFORE utois_ScanTextForMWRegions");
  KX_TRY(user_words.ScanTextForMWRegions());
  sentence.Trace("BEFORE utois_ScanUntaggedText");
  KX_TRY(ScanUntaggedText(sentence, symbols));
  sentence.Trace("BEFORE utois_MarkUnknownRegions");
  KX_TRY(CoverGaps(sentence, {0, sentence.text().size()}, UTOI_UNDEF));
  sentence.Trace("BEFORE utois_AlignMarkers");
  GatherMarkersInPhoneticRegions(sentence.markers().span());
  return kOk;
}

TypeOfInput SpellingOf(std::string_view normalisation) {
  using enum ReadoutArg;
  // These names must match in full, while kSpellWithArgument below is compared as a prefix, since
  // the argument follows it.
  for (const ReadoutArg arg : {kSpellAlphanumeric, kAlphanumeric, kDigits, kCharacters}) {
    if (normalisation == tts_kx_getMarkerArgStr(arg)) return UTOI_ORTH_SPELL_ALPHANUMERIC;
  }
  const bool spells = normalisation == tts_kx_getMarkerArgStr(kSpell) ||
                      normalisation.starts_with(tts_kx_getMarkerArgStr(kSpellWithArgument));
  return spells ? UTOI_ORTH_SPELL : UTOI_UNDEF;
}

// Needs markers in text order. With a region from 4 to 9, a marker at 6 moves to 4 and one at 9
// stays; the order is kept because the moved markers already stand behind the region's.
void GatherMarkersInPhoneticRegions(std::span<IntMarkerT> markers) {
  const IntMarkerT* region = nullptr;
  for (IntMarkerT& marker : markers) {
    if (IsTypeOfInput(marker, UTOI_PHON_QZP)) {
      region = &marker;
    } else if (region != nullptr && marker.cur_pos < region->cur_end()) {
      marker.cur_pos = region->cur_pos;
    }
  }
}

}  // namespace kx
