/*
 * Turns the region markers into tag bytes within the sentence text. First the phonetic regions are
 * measured again and the empty ones lose their words, then the whole text is copied into the work
 * buffer with tags between the stretches, and the result replaces the output text. The order
 * matters, because once tags stand in the text an emptied region can no longer be told by its
 * length.
 */
#include "fe/wordparsers/regions/region_tags.h"

namespace kx {
namespace {

// A stretch is known by the type of its regions. Native text shares one with Pinyin.
constexpr u32 kNoStretch = UTOI_UNDEF;
constexpr u32 kNativeStretch = UTOI_PHON_PYT;

bool IsLatin(u32 stretch) { return stretch == UTOI_ORTH_LATIN || stretch == UTOI_ORTH_DIGIT; }

// Blanks, symbols and punctuation continue the stretch before them.
u32 StretchOf(const IntMarkerT& region, u32 before) {
  if (HasValue(region, UTOI_ORTH_NATIVE)) return kNativeStretch;
  if (!HasValue(region, UTOI_BLANK, UTOI_ORTH_FW_SYMBOL, UTOI_ORTH_HW_SYMBOL, UTOI_ORTH_FW_PUNC,
                UTOI_ORTH_HW_PUNC)) {
    return region.value();
  }
  // At the start of the text, or behind a phonetic region, there is nothing suitable to continue,
  // so native is taken.
  return before == kNoStretch || before == UTOI_PHON_QZP ? kNativeStretch : before;
}

ErrorCode Close(u32 stretch, TextBlock& text) {
  if (IsLatin(stretch)) KX_TRY(text.Add(kWordEnd));
  return stretch != kNoStretch ? text.Add(kStretchEnd) : kOk;
}

ErrorCode Open(u32 stretch, TextBlock& text) {
  if (stretch == kNativeStretch) return text.Append(kNativeTag);
  if (stretch == UTOI_PHON_QZP) return text.Append(kPhoneticTag);
  if (!IsLatin(stretch)) return kOk;
  KX_TRY(text.Append(kLatinTag));
  return text.Add(kWordBegin);
}

// Rewriting a region into the engine's alphabet changes its length, and may leave nothing. A region
// that says nothing keeps no words: they would stand at the next word and take it over.
void RemoveEmptyPhonemes(RegionSentence& sentence) {
  MarkerBlock& markers = sentence.markers();
  for (size_t index = 1; index < markers.size(); ++index) {
    IntMarkerT& marker = markers[index];
    if (!IsTypeOfInput(marker, UTOI_PHON_QZP)) continue;
    const size_t next = sentence.NextRegion(index);
    // The index behind the last marker gives the end of the text, so the last region is measured
    // like the others.
    marker.cur_len = u32(sentence.OffsetOf(next) - sentence.OffsetOf(index));
    if (marker.cur_len != 0) continue;
    KX_LOG(sentence.log(), kLogDetail, "[UTOIN] zero length phoneme found at marker %d",
           int(index));
    const auto words =
        std::remove_if(markers.begin() + index + 1, markers.begin() + next,
                       [](const IntMarkerT& word) { return word.type == MARKER_INT_WORD; });
    markers.Remove(size_t(words - markers.begin()), size_t(markers.begin() + next - words));
  }
}

ErrorCode InsertRegionTags(RegionSentence& sentence) {
  const MarkedText plain = OutputText(sentence.data());
  TextBlock& tagged = sentence.data().work_text;
  tagged.Clear();
  size_t copied = 0;
  u32 open = kNoStretch;
  for (IntMarkerT& marker : plain.markers.subspan(1)) {
    const u32 stretch = IsRegion(marker) ? StretchOf(marker, open) : open;
    // Two phonetic regions in a row stay apart, each with its own tag and end byte.
    if (stretch != open || IsTypeOfInput(marker, UTOI_PHON_QZP)) {
      // A marker that lies before what has been copied must not move the copy backwards, as the
      // length below would wrap around.
      const size_t offset = std::max(copied, plain.OffsetOf(marker));
      KX_TRY(tagged.Append(plain.text.substr(copied, offset - copied)));
      copied = offset;
      KX_TRY(Close(std::exchange(open, stretch), tagged));
      KX_TRY(Open(stretch, tagged));
    }
    // The difference is the number of tag bytes written so far. A Latin region at offset 0 moves
    // by three, two for the tag and one for the word begin.
    marker.cur_pos += u32(tagged.size() - copied);
  }
  KX_TRY(tagged.Append(plain.text.substr(copied)));
  KX_TRY(Close(open, tagged));
  plain.markers[0].cur_len = u32(tagged.size());
  return sentence.data().out_text.Assign(tagged.view());
}

}  // namespace

ErrorCode tts_kx_utoin_InsertRegions(RegionSentence& sentence) {
  sentence.Trace("BEFORE utoin_RemoveEmptyPhonemes");
  RemoveEmptyPhonemes(sentence);
  sentence.Trace("BEFORE utoin_InsertRegionTags");
  KX_TRY(InsertRegionTags(sentence));
  sentence.Trace("AFTER utoin_InsertRegionTags");
  return kOk;
}

}  // namespace kx
