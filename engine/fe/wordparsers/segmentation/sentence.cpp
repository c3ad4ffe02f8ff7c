/*
 * Provides what the steps share: decoding hex groups, splitting words into syllables, and finding,
 * editing and logging parts of the sentence. Text, region codes and syllable marks run in parallel
 * byte for byte. Replace keeps the three and the markers in step, so a change of length has to go
 * through it.
 */
#include "fe/wordparsers/segmentation/sentence.h"

#include "common/base/numbers.h"
#include "common/text/utf8.h"

namespace kx::wordseg {

char16_t CodeOfGroup(std::string_view group) {
  const auto byte_at = [&](size_t at) {
    return u8(tts_kx_cstdlib_strtoul(Slice(group, at, 2), nullptr, 16));
  };
  // The low byte comes first: "604f" gives 0x60 | 0x4f << 8, which is 0x4f60.
  return char16_t(byte_at(0) | byte_at(2) << 8);
}

// In pinyin, a syllable is a run of lowercase letters closed by a digit from 1 to 6, or by an
// apostrophe after an r. "hao3ma5" gives 4; "hao" is not closed and gives 0.
size_t SyllableLength(std::string_view text, Form form) {
  if (form == Form::kCharacters) return tts_kx_utf8_GetNextUtf8Offset(text, 0);
  size_t letters = 0;
  while (tts_kx_cstdlib_islower(CharAt(text, letters))) ++letters;
  const char closing = CharAt(text, letters);
  const bool closed =
      InRange(closing, '1', '6') || (closing == '\'' && text.substr(0, letters).ends_with('r'));
  return closed ? letters + 1 : 0;
}

// A rest that does not parse makes the whole count 0: "ni3hao3" has 2 syllables, "ni3hao" none.
// Callers take 0 as a sign that the word is not valid.
size_t CountSyllables(std::string_view word, Form form) {
  if (form == Form::kPinyin && word == "r'") return 0;
  size_t count = 0;
  for (; !word.empty(); ++count) {
    const size_t length = SyllableLength(word, form);
    if (length == 0) return 0;
    word.remove_prefix(length);
  }
  return count;
}

// `codes` has an entry for each byte of the text and must be at least as long; the one at a
// character's first byte stands for the character.
ErrorCode AppendPerCharacter(mrblstring& out, std::string_view text, std::string_view codes) {
  for (size_t at = 0; at < text.size(); at = tts_kx_utf8_GetNextUtf8Offset(text, at))
    KX_TRY(out.AppendChar(codes[at]));
  return kOk;
}

// Gives the first match or null. Marker 0, which covers the whole text, is left out.
MarkerT* SegSentence::FindMarker(MarkerType type, size_t offset) {
  for (MarkerT& marker : markers.span().subspan(1)) {
    if (marker.type == type && Offset(marker) == offset) return &marker;
  }
  return nullptr;
}

ErrorCode SegSentence::Replace(size_t offset, size_t count, std::string_view replacement) {
  // The replacement goes into all three so that they stay equally long; the codes are then written
  // over its bytes in the other two. Putting 5 bytes in place of 3 thus leaves 5 changed codes,
  // and a pure deletion leaves none.
  for (mrblstring* edited : {&text, &regions, &syllable_marks})
    KX_TRY(edited->Replace(offset, count, replacement));
  std::fill_n(regions.begin() + offset, replacement.size(), kChanged);
  std::fill_n(syllable_marks.begin() + offset, replacement.size(), ' ');
  MoveMarkers(markers, {offset, count, replacement.size()});
  return kOk;
}

void SegSentence::LogMarkers(const char* title) const {
  constexpr size_t kLongestArgument = 64;
  if (!log.IsOn(kLogDetail)) return;
  log.OutText(kLogDetail, "%s", title);
  for (const MarkerT& marker : markers) {
    std::string_view argument = marker.text();
    if (argument.size() > kLongestArgument) argument = argument.substr(0, kLongestArgument - 1);
    if (marker.type == MARKER_MULTIWORD) argument = marker.value() == 1 ? "1" : "0";
    log.OutText(kLogDetail, "marker[%td] %d(%s) %u,%u %u,%u %s%.*s", &marker - markers.data(),
                int(marker.type), tts_kx_getMarkerString(marker.type), marker.ref_pos,
                marker.ref_len, marker.cur_pos, marker.cur_len,
                argument.empty() ? "" : "ARG=", KX_SV(argument));
  }
}

void SegSentence::LogTexts(const char* text_label, const char* region_label,
                           const char* marks_label) const {
  if (!log.IsOn(kLogDetail)) return;
  log.OutText(kLogDetail, "%s=\"%s\"", text_label, text.CStr());
  for (const auto& [label, codes] :
       {std::pair(region_label, &regions), std::pair(marks_label, &syllable_marks)}) {
    // With one code for each character, the line can be read against the text above it.
    mrblstring line(text.heap());
    if (AppendPerCharacter(line, text, *codes).ok())
      log.OutText(kLogDetail, "%s=\"%s\"", label, line.CStr());
  }
}

}  // namespace kx::wordseg
