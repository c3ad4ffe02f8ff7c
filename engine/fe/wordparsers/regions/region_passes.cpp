/*
 * Works on the list of regions that covers a sentence: takes out blanks, gives neighbouring
 * regions a common type, joins equal ones, and marks or splits others. The functions share no
 * state but the RegionSentence, which keeps text, markers and source ranges in step. They address
 * regions by marker index. Index 0 is not a region, so 0 from a backward search and the marker
 * count from a forward one both mean that there is none. Adding or removing a marker shifts those
 * behind it, so the loops correct their indexes or work from the back. Merging only changes types;
 * it takes the collapsing pass to make one region of the result.
 */
#include "fe/wordparsers/regions/region_passes.h"

#include "common/text/utf8.h"
#include "fe/input/blocks/marker_lists.h"

namespace kx {
namespace {

bool IsBlankOrSymbol(const IntMarkerT& region) {
  return HasValue(region, UTOI_BLANK, UTOI_ORTH_FW_SYMBOL, UTOI_ORTH_HW_SYMBOL, UTOI_ORTH_HW_PUNC);
}
bool IsSpelled(const IntMarkerT& region) {
  return HasValue(region, UTOI_ORTH_SPELL, UTOI_ORTH_SPELL_ALPHANUMERIC);
}

// The nearest region before or behind `index` that `passes` does not accept.
template <class Predicate>
size_t BoundBefore(const RegionSentence& sentence, size_t index, Predicate passes) {
  // The region at `index` itself is not tested. The result is 0 if every region before it passes.
  do {
    index = sentence.PreviousRegion(index);
  } while (index > 0 && passes(sentence.markers()[index]));
  return index;
}
template <class Predicate>
size_t BoundBehind(const RegionSentence& sentence, size_t index, Predicate passes) {
  do {
    index = sentence.NextRegion(index);
  } while (index < sentence.markers().size() && passes(sentence.markers()[index]));
  return index;
}

size_t FindRegion(const RegionSentence& sentence, size_t from, u32 value) {
  return OutputText(sentence.data()).Find(from, [&](const IntMarkerT& marker) {
    return IsTypeOfInput(marker, value);
  });
}

// The removed blank's source range goes to the marker of the next region, unless that is
// UTOI_PHON_QZP, so that the range is still on record once the text is gone. It has to be read
// first, as ReplaceText drops the entries it comes from. ReplaceText adds and removes no markers,
// so `index` still names the blank afterwards.
ErrorCode RemoveBlankRegion(RegionSentence& sentence, size_t index) {
  MarkerBlock& markers = sentence.markers();
  const ByteRange source = sentence.SourceOf(sentence.RangeOf(index));
  IntMarkerT* next = markers.GetElemAt(sentence.NextRegion(index));
  if (next != nullptr && !HasValue(*next, UTOI_PHON_QZP)) {
    const RemovedSpan removed{sentence.RelativeSource(source.start), u32(source.size())};
    KX_TRY(sentence.data().attachments.SetPieces(*next, {&removed, 1}));
  }
  KX_TRY(sentence.ReplaceText(sentence.RangeOf(index), ""));
  markers.Remove(index);
  return kOk;
}

// `end` is the index behind the stretch, before and after. A blank that sets spelled text or Pinyin
// off keeps the stretch as it is.
ErrorCode RemoveBlankRegions(RegionSentence& sentence, size_t start, size_t& end) {
  size_t blank = FindRegion(sentence, start, UTOI_BLANK);
  if (blank >= end) return kOk;
  // Only the region behind the first blank is looked at, and it decides for the whole stretch.
  const IntMarkerT* next = sentence.markers().GetElemAt(sentence.NextRegion(blank));
  if (next != nullptr && (IsSpelled(*next) || HasValue(*next, UTOI_ORTH, UTOI_PHON_PYT)))
    return kOk;
  // A removal moves the following markers down by one, so the search goes on at the same index and
  // `end` shrinks too. With blanks at 3 and 5 and an `end` of 7, the second is found at 4 and
  // `end` finishes as 5.
  for (; blank < end; blank = FindRegion(sentence, blank, UTOI_BLANK), --end)
    KX_TRY(RemoveBlankRegion(sentence, blank));
  return kOk;
}

bool IsListed(const Vector<u16>& types, const IntMarkerT& region) {
  return std::find(types.begin(), types.end(), region.value()) != types.end();
}

// The first and last region that a rule joins with its anchor. None up to `taken` joins.
std::pair<size_t, size_t> ReachOf(const RegionSentence& sentence, const MergeRule& rule,
                                  size_t anchor, size_t taken) {
  const MarkerBlock& markers = sentence.markers();
  size_t first = anchor;
  // Stopping at `taken` keeps a region that an earlier match of the same rule has used from being
  // joined again.
  for (size_t index = sentence.PreviousRegion(anchor);
       index > taken && IsListed(rule.left, markers[index]);
       index = sentence.PreviousRegion(index)) {
    first = index;
  }
  size_t last = anchor;
  for (size_t index = sentence.NextRegion(anchor); index < markers.size();
       index = sentence.NextRegion(index)) {
    // With an empty `right`, a single region listed in `next` may follow the anchor; otherwise any
    // number of regions listed in `right` may.
    if (!IsListed(rule.right.empty() ? rule.next : rule.right, markers[index])) break;
    last = index;
    if (rule.right.empty()) break;
  }
  return {first, last};
}

// A rule with `once` takes the sentence's first region as its anchor, whatever its type, and is
// tried one time. Other rules look for their anchor type again behind the last region reached. If
// the anchor is at 3, two regions before it are listed in `left` and one behind it in `next`,
// regions 1 to 4 get the result type and the search resumes at 5.
void ApplyMergeRule(RegionSentence& sentence, const MergeRule& rule, int number) {
  size_t taken = 0;
  do {
    const size_t anchor =
        rule.once ? sentence.NextRegion(0) : FindRegion(sentence, taken + 1, rule.anchor);
    if (anchor == sentence.markers().size()) return;
    const auto [first, last] = ReachOf(sentence, rule, anchor, taken);
    // This must precede the `continue`, or an anchor with nothing to join would be found again
    // without end.
    taken = last;
    if (first == last) continue;
    KX_LOG(sentence.log(), kLogDetail, "[UTOI] (applying mergeRule %d between markers %u and %u)",
           number, u32(first), u32(last));
    for (size_t index = first; index <= last; index = sentence.NextRegion(index)) {
      IntMarkerT& region = sentence.markers()[index];
      // A blank keeps its type inside a merged stretch, except that UTOI_ORTH_LATIN takes it in.
      if (!HasValue(region, UTOI_BLANK) || rule.result == UTOI_ORTH_LATIN) region.arg = rule.result;
    }
  } while (!rule.once);
}

// Text in another alphabet is rewritten region by region, and a written text stands for one region.
bool StandsAlone(const IntMarkerT& region) {
  return HasValue(region, UTOI_PHON_XTS, UTOI_PHON_UNICODEIPA) ||
         (HasValue(region, UTOI_PHON_QZP) && region.extension_alphabet != PhoneticAlphabet::kNone);
}

bool SetsLanguage(std::span<const IntMarkerT> markers) {
  return std::any_of(markers.begin(), markers.end(),
                     [](const IntMarkerT& marker) { return marker.type == MARKER_SET_LANG; });
}

// Joins the regions behind `first`, up to the index `end`, to it.
ErrorCode JoinRegions(RegionSentence& sentence, size_t first, size_t end,
                      Vector<RemovedSpan>& removed) {
  // The pieces of all the regions, the first included, are collected before any region is dropped,
  // since SetPieces gives them to the first one as a whole.
  MarkerBlock& markers = sentence.markers();
  removed.Clear();
  for (size_t index = first; index < end; index = sentence.NextRegion(index))
    KX_TRY(removed.Append({markers[index].pieces, markers[index].piece_count}));
  KX_TRY(sentence.data().attachments.SetPieces(markers[first], removed.span()));
  sentence.SetRegionEnd(first, sentence.OffsetOf(end));
  // Going from the back keeps the indexes of the regions still to be dropped valid, whether
  // DropRegion removes a marker or only changes it.
  for (size_t index = end; (index = sentence.PreviousRegion(index)) > first;)
    sentence.DropRegion(index);
  return kOk;
}

bool IsOneCharacter(std::string_view text) {
  return !text.empty() && tts_kx_utf8_determineUTF8CharLength(u8(text[0])) == text.size();
}

// Whether only blanks, and no prompt, keep the region from being the whole sentence.
bool IsAlone(const RegionSentence& sentence, size_t index) {
  const MarkerBlock& markers = sentence.markers();
  const ByteRange range = sentence.RangeOf(index);
  for (const IntMarkerT& marker : OutputText(sentence.data()).MarkersUpTo(range.start)) {
    if (marker.type == MARKER_INSERT_PROMPT) return false;
  }
  // A side is free if the region touches the sentence's edge there, or if one blank fills the
  // space exactly. For " a " the letter has the range 1 to 2, and the blanks 0 to 1 and 2 to 3
  // fill both sides.
  const auto blank_reaches = [&](size_t other, size_t start, size_t end) {
    if (start == end) return true;
    return other < markers.size() && IsTypeOfInput(markers[other], UTOI_BLANK) &&
           sentence.RangeOf(other).size() == end - start;
  };
  return blank_reaches(sentence.PreviousRegion(index), 0, range.start) &&
         blank_reaches(sentence.NextRegion(index), range.end, sentence.text().size());
}

// The range is taken and the type set before any marker is added, because the first added marker
// goes in front of the region and shifts it away from `index`. The second one returns the text
// behind the region to normal reading.
ErrorCode MarkForSpelling(RegionSentence& sentence, size_t index) {
  const ByteRange range = sentence.RangeOf(index);
  sentence.markers()[index].arg = u32{UTOI_ORTH_SPELL};
  const auto set = [&](ReadoutArg arg, size_t offset) {
    return sentence.AddStringMarker(MARKER_SET_TN, tts_kx_getMarkerArgStr(arg), offset,
                                    MarkerOrigin::kSystem);
  };
  KX_TRY(set(ReadoutArg::kSpell, range.start));
  return set(ReadoutArg::kNormal, range.end);
}

}  // namespace

ErrorCode utoin_RemoveNativeBlanks(RegionSentence& sentence) {
  const auto passes = [](const IntMarkerT& region) {
    return HasValue(region, UTOI_ORTH_NATIVE) || IsBlankOrSymbol(region);
  };
  // The next search starts at the `end` of the last stretch, which RemoveBlankRegions has already
  // corrected for the markers it removed.
  for (size_t native = 0, end = 1;
       (native = FindRegion(sentence, end, UTOI_ORTH_NATIVE)) < sentence.markers().size();) {
    const size_t start = BoundBefore(sentence, native, passes);
    end = BoundBehind(sentence, native, passes);
    // If the stretch reaches back to the sentence's start there is no region to begin from, and
    // the blanks before the first native region stay.
    KX_TRY(RemoveBlankRegions(sentence, start > 0 ? start : native, end));
  }
  return kOk;
}

// Looks at each run of blanks and symbols together with the regions on its two sides. Between
// UTOI_ORTH_LATIN and UTOI_PHON_QZP the blanks go; between two UTOI_ORTH_LATIN regions they stay,
// as they do next to UTOI_UNDEF, before spelled text and at either end of the sentence.
ErrorCode utoin_RemoveBlanksAtRegionBoundary(RegionSentence& sentence) {
  const MarkerBlock& markers = sentence.markers();
  for (size_t blank = 0, end = 1;
       (blank = FindRegion(sentence, end, UTOI_BLANK)) < markers.size();) {
    const size_t start = BoundBefore(sentence, blank, IsBlankOrSymbol);
    end = BoundBehind(sentence, blank, IsBlankOrSymbol);
    if (start == 0 || end == markers.size() || IsSpelled(markers[end])) continue;
    const u32 before = markers[start].value();
    if (before != UTOI_UNDEF && !HasValue(markers[end], UTOI_UNDEF, before))
      KX_TRY(RemoveBlankRegions(sentence, start, end));
  }
  return kOk;
}

// The order of the rules matters: each one sees the types that those before it have set. The
// number serves the log only.
void utoin_MergeRegions(RegionSentence& sentence, const MerDefs& merges) {
  for (int number = 0; const MergeRule& rule : merges.rules())
    ApplyMergeRule(sentence, rule, number++);
}

ErrorCode utoin_CollapseIdenticalRegions(RegionSentence& sentence, bool keep_phonetic_apart) {
  const MarkerBlock& markers = sentence.markers();
  Vector<RemovedSpan> removed(sentence.heap());
  for (size_t index = sentence.NextRegion(0); index < markers.size();
       index = sentence.NextRegion(index)) {
    if (StandsAlone(markers[index])) continue;
    const size_t end = BoundBehind(sentence, index, [&](const IntMarkerT& region) {
      // A region that stands alone also ends the run, so nothing is joined across it.
      return region.value() == markers[index].value() && !StandsAlone(region);
    });
    if (end == sentence.NextRegion(index)) continue;
    // Phonetic regions are not joined across a change of language. Only this start is given up:
    // with regions at 1, 3 and 4 and a MARKER_SET_LANG at 2, the run from 1 is skipped, but 3 and
    // 4 are still joined.
    if (HasValue(markers[index], UTOI_PHON_QZP) &&
        (keep_phonetic_apart || SetsLanguage(markers.span().subspan(index, end - index)))) {
      continue;
    }
    KX_TRY(JoinRegions(sentence, index, end, removed));
  }
  return kOk;
}

ErrorCode utoin_MarkSingleLatinForSpell(RegionSentence& sentence) {
  bool reads_normally = true;
  for (size_t index = 1; index < sentence.markers().size(); ++index) {
    const IntMarkerT& marker = sentence.markers()[index];
    if (marker.type == MARKER_SET_TN) {
      reads_normally =
          sentence.data().strings.TextOf(marker) == tts_kx_getMarkerArgStr(ReadoutArg::kNormal);
    }
    // The test is a range of values, so it depends on the order of the enumerators from
    // UTOI_ORTH_LATIN to UTOI_ORTH_HW_PUNC.
    if (reads_normally && IsRegion(marker) && marker.value() >= UTOI_ORTH_LATIN &&
        marker.value() <= UTOI_ORTH_HW_PUNC &&
        IsOneCharacter(sentence.TextOf(sentence.RangeOf(index)))) {
      // The first region of this kind ends the search, marked or not.
      return IsAlone(sentence, index) ? MarkForSpelling(sentence, index) : kOk;
    }
  }
  return kOk;
}

// A marker inside a region cuts it in two of the same type: a region from 0 to 10 with a marker at
// 4 becomes 0 to 4 and 4 to 10. One at a region's start changes nothing.
ErrorCode utoin_SplitRegionOnWordSeparatingMarkers(RegionSentence& sentence) {
  for (size_t index = 1; index < sentence.markers().size(); ++index) {
    if (SeparatesWords(sentence.markers()[index].type))
      KX_TRY(sentence.SplitRegionAt(sentence.OffsetOf(index)));
  }
  return kOk;
}

}  // namespace kx
