#include "fe/wordparsers/asian/word_markers.h"

#include <tuple>

#include "common/base/sort.h"
#include "common/text/char_class.h"
#include "fe/input/blocks/marked_text.h"

namespace kx {
namespace {

bool BelongsToWord(MarkerType type) {
  constexpr MarkerType kTypes[] = {MARKER_WORD,     MARKER_SET_PARTOFSPEECH,
                                   MARKER_SET_HEXA, MARKER_NLU,
                                   MARKER_BRK,      MARKER_BEGIN,
                                   MARKER_END,      MARKER_NEW};
  return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

bool IsSpaceAt(std::string_view text, size_t offset) {
  return tts_kx_utf8_BelongsToSet(CharClass::kSpace, text, offset);
}

size_t SkipWhile(bool spaces, std::string_view text, size_t offset) {
  while (offset < text.size() && IsSpaceAt(text, offset) == spaces)
    offset = tts_kx_utf8_GetNextUtf8Offset(text, offset);
  return offset;
}

// The start of the word that holds `offset`, or else of the next.
size_t WordStart(std::string_view text, size_t offset) {
  if (offset == text.size() || IsSpaceAt(text, offset)) return SkipWhile(true, text, offset);
  while (offset > 0 && !IsSpaceAt(text, offset - 1))
    offset = tts_kx_utf8_GetPreviousValidUtf8Offset(text, offset - 1);
  return offset;
}

// A word in which the kind of normalisation changes keeps its own length; it is cut there later.
void MeasureWords(const MarkedText& sentence) {
  size_t setting = 0;
  for (size_t index = 1; index < sentence.markers.size(); ++index) {
    IntMarkerT& word = sentence.markers[index];
    if (word.type != MARKER_WORD) continue;
    setting = sentence.Find(std::max(setting, index), [&](const IntMarkerT& marker) {
      return marker.type == MARKER_SET_TN && marker.cur_pos > word.cur_pos;
    });
    const size_t start = sentence.OffsetOf(word);
    const size_t end = SkipWhile(false, sentence.text, start);
    const auto length = u32(end - start);
    word.cur_len = end <= sentence.OffsetAt(setting) ? length : std::min(word.cur_len, length);
  }
}

void MergeWords(MarkerBlock& markers) {
  IntMarkerT* kept = nullptr;
  for (IntMarkerT& word : markers) {
    if (word.type != MARKER_WORD) continue;
    if (word.cur_len == 0) {
      word.type = MARKER_UNDEF;
    } else if (kept != nullptr && kept->cur_pos == word.cur_pos) {
      const u32 end = std::max(kept->ref_end(), word.ref_end());
      kept->ref_pos = std::min(kept->ref_pos, word.ref_pos);
      kept->ref_len = end - kept->ref_pos;
      word.type = MARKER_UNDEF;
    } else {
      kept = &word;
    }
  }
  markers.RemoveIf([](const IntMarkerT& marker) { return marker.type == MARKER_UNDEF; });
}

}  // namespace

void tts_kx_wparser_InsertWordMarkers(DataContainer& data) {
  const MarkedText sentence = OutputText(data);
  for (IntMarkerT& marker : sentence.markers.subspan(1)) {
    const size_t offset =
        tts_kx_utf8_GetPreviousValidUtf8Offset(sentence.text, sentence.OffsetOf(marker));
    marker.cur_pos =
        sentence.PositionOf(BelongsToWord(marker.type) ? WordStart(sentence.text, offset) : offset);
  }
  MeasureWords(sentence);
  StableSort(sentence.markers.subspan(1), [](const IntMarkerT& a, const IntMarkerT& b) {
    return std::tie(a.cur_pos, a.cur_len, a.ref_pos) < std::tie(b.cur_pos, b.cur_len, b.ref_pos);
  });
  MergeWords(data.out_markers);
}

}  // namespace kx
