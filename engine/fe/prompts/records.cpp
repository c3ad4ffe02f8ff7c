/*
 * Stores strings that prompt markers point to, copies text and markers to a tuning log, and
 * measures phonetic input. The range function takes its end from GovernedEnd, then compares the
 * phoneme words with the fillers in that stretch. Text offsets here are marker positions less the
 * base, counted in bytes.
 */
#include "fe/prompts/records.h"

#include "common/base/strings.h"
#include "common/sentence/text_edit.h"

namespace kx::prompts {

ErrorCode PromptServices::Keep(std::initializer_list<std::string_view> pieces, const char*& kept) {
  mrblstring text(heap());
  KX_TRY(text.AssignAll(pieces));
  Vector<mrblstring>& memory = orthography_pass ? request_memory : consult_memory;
  KX_TRY(memory.Add(std::move(text)));
  // Read from the stored string, since `text` has been moved from. On failure `kept` stays as it
  // was.
  kept = memory.back().CStr();
  return kOk;
}

void TraceSentence(const Log& log, LogId trace, std::string_view text_type, std::string_view text,
                   std::span<const MarkerT> markers) {
  if (!log.HasTraceTuningDataSubscriber()) return;
  // The type goes out as a bare pointer, so `text_type` must view a null-terminated string.
  log.OutTraceTuningDataBinary(trace, "TEXT", text_type.data(), AsBytes(text));
  log.OutTraceTuningDataBinary(
      trace, "MARKERS", kMarkerContentType,
      ByteSpan(reinterpret_cast<const u8*>(markers.data()), markers.size_bytes()));
}

bool hlp_GetRangeForSETPHON(std::string_view text, std::span<const MarkerT> markers, size_t index,
                            PhonRange& range) {
  range = {};
  if (index >= markers.size() || markers[0].type != MARKER_SYNC ||
      markers[index].type != MARKER_SET_PHON) {
    return false;
  }
  const MarkerT& marker = markers[index];
  range.start = range.last_word_start = u32(OffsetOf(marker, BasePosition(markers)));
  const std::string_view phonemes = marker.text();
  if (marker.CStr() == nullptr || phonemes.empty()) return true;

  u32 words = 1;
  // Separators at either end do not count: "#a#b#" gives 2 words, whereas CountPhonemeWords gives
  // 4.
  for (size_t i = 1; i + 1 < phonemes.size(); ++i)
    words += phonemes[i] == '#' || phonemes[i] == '_';
  range.phoneme_words = u16(words);

  const size_t end =
      std::max<size_t>(std::min(GovernedEnd(text, markers, index), text.size()), range.start);

  // Steps back over trailing blanks and fillers to the last real word: in "foo bar §" from offset
  // 0, `last_word_start` becomes 4.
  size_t at = end > range.start ? end - 1 : range.start;
  while (at > range.start) {
    if (Contains(kWhitespace, CharAt(text, at))) {
      --at;
    } else if (at >= 3 && Slice(text, at - 1, kFiller.size()) == kFiller) {
      at -= kFiller.size();
    } else {
      break;
    }
  }
  while (at > range.start && !Contains(kWhitespace, CharAt(text, at - 1))) --at;
  range.last_word_start = u32(at);

  for (size_t i = range.start; i < end; ++i)
    range.fillers += Slice(text, i, kFiller.size()) == kFiller;
  // Must precede the subtraction, which would wrap in u16. Three phoneme words and one filler
  // leave 2 extra words.
  if (range.fillers > range.phoneme_words) return false;
  range.extra_words = u16(range.phoneme_words - range.fillers);
  return true;
}

size_t GovernedEnd(std::string_view text, std::span<const MarkerT> markers, size_t index) {
  for (size_t i = index + 1; i < markers.size(); ++i) {
    const MarkerT& later = markers[i];
    // Markers stacked at the same position do not end the stretch.
    if ((later.type == MARKER_SET_TN || later.type == MARKER_SET_PHON) &&
        later.cur_pos != markers[index].cur_pos) {
      return OffsetOf(later, BasePosition(markers));
    }
  }
  return text.size();
}

size_t CountPhonemeWords(std::string_view phonemes) {
  // Even an empty string counts as one word.
  size_t words = 1;
  for (size_t i = 0; i < phonemes.size(); ++i) {
    if ((phonemes[i] == '#' || phonemes[i] == '_') &&
        !(i > 0 && Contains(" #_", phonemes[i - 1]))) {
      ++words;
    }
  }
  return words;
}

bool SplitIdentifier(std::string_view identifier, std::string_view& domain,
                     std::string_view& name) {
  // The first separator cuts: "a::b::c" gives "a" and "b::c", both views into `identifier`.
  const size_t cut = identifier.find(kIdentifierSeparator);
  if (cut == identifier.npos) return false;
  domain = identifier.substr(0, cut);
  name = identifier.substr(cut + kIdentifierSeparator.size());
  return true;
}

}  // namespace kx::prompts
