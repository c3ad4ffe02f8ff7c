#include "fe/input/word/asian_languages.h"

#include "common/base/sort.h"
#include "fe/input/blocks/marked_text.h"
#include "fe/input/blocks/marker_lists.h"

namespace kx {
namespace {

bool SetsLanguage(const IntMarkerT& marker) { return marker.type == MARKER_SET_LANG; }

bool Names(const DataContainer& data, const IntMarkerT& marker, ReadoutArg language) {
  return data.strings.TextOf(marker) == tts_kx_getMarkerArgStr(language);
}

void Drop(IntMarkerT& marker) { marker.type = MARKER_REF; }

// Of two languages at one position the caller's wins, and so does the one that the sentence before
// has left in force.
bool Overrides(const IntMarkerT& later, const IntMarkerT& earlier, u32 sentence_start) {
  return later.origin == MarkerOrigin::kText ||
         (earlier.origin == MarkerOrigin::kSystem && earlier.cur_pos != sentence_start);
}

void RemoveRepeatedLanguages(DataContainer& data) {
  std::optional<std::string_view> language;
  for (IntMarkerT& marker : data.out_markers) {
    if (!SetsLanguage(marker)) continue;
    const std::string_view named = data.strings.TextOf(marker);
    if (std::exchange(language, named) == named) Drop(marker);
  }
}

}  // namespace

void SettleLanguages(DataContainer& data) {
  const std::span<IntMarkerT> markers = data.out_markers.span().subspan(1);
  StableSort(markers, [](const IntMarkerT& a, const IntMarkerT& b) {
    return std::pair(a.cur_pos, !SetsLanguage(a)) < std::pair(b.cur_pos, !SetsLanguage(b));
  });
  IntMarkerT* earlier = nullptr;
  for (IntMarkerT& marker : markers) {
    if (!SetsLanguage(marker)) continue;
    const bool conflicts = earlier != nullptr && earlier->cur_pos == marker.cur_pos &&
                           data.strings.TextOf(*earlier) != data.strings.TextOf(marker);
    if (Names(data, marker, ReadoutArg::kUnknown) ||
        Names(data, marker, ReadoutArg::kInsertedUnknown) ||
        (conflicts && !Overrides(marker, *earlier, data.out_markers[0].cur_pos))) {
      Drop(marker);
      continue;
    }
    if (conflicts) Drop(*earlier);
    earlier = &marker;
  }
}

void RemoveBlankLatinRegions(DataContainer& data) {
  const MarkedText sentence = OutputText(data);
  for (size_t index = sentence.Find(1, SetsLanguage), next = 0; index < sentence.markers.size();
       index = next) {
    next = sentence.Find(index + 1, SetsLanguage);
    IntMarkerT& opener = sentence.markers[index];
    const size_t start = sentence.OffsetOf(opener);
    if (!Names(data, opener, ReadoutArg::kLatin) ||
        !Trim(Slice(sentence.text, start, sentence.OffsetAt(next) - start)).empty()) {
      continue;
    }
    if (next == sentence.markers.size()) {
      Drop(opener);
    } else if (IntMarkerT& closer = sentence.markers[next];
               !Names(data, closer, ReadoutArg::kLatin)) {
      opener.origin = closer.origin;
      opener.arg = closer.arg;
      opener.ref_len += closer.ref_len;
      opener.cur_len += closer.cur_len;
      Drop(closer);
      next = sentence.Find(next, SetsLanguage);
    }
  }
  RemoveRepeatedLanguages(data);
}

}  // namespace kx
