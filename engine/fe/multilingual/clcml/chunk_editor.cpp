/*
 * Writes a transcribed stretch back into a copy of a chunk while keeping text, markers and
 * phonemes in step. WriteBack first swaps in the normalised text, then evens out the number of
 * words, and only then adds markers, since language changes are placed by counting words in both
 * the text and the phonemes. Offsets inside the text and marker positions differ by base_, so they
 * are converted at each crossing. Whatever changes the length of the text goes through Grow, which
 * shifts the markers behind the change. The inserted markers point at strings held in strings_.
 */
#include "fe/multilingual/clcml/chunk_editor.h"

#include "common/text/char_class.h"
#include "common/text/utf8.h"
#include "fe/support/normalised_text.h"

namespace kx::clcml {
namespace {

// Grow checks this limit after each change of length.
constexpr size_t kMaxTextBytes = 0xffff;
// A blank and one two-byte character, so each dummy word adds three bytes to the text.
constexpr std::string_view kDummyWord = " §";
constexpr std::string_view kPhoneticSeparators = "#_";
constexpr char kEndOfCountedPhonemes = '\x12';

// The first offset from `at` on that is, or is not, a blank or one of `also`.
size_t Seek(bool separator, std::string_view text, size_t at, std::string_view also = "") {
  // Steps by whole UTF-8 characters, so a byte inside a longer character is not tested. With
  // nothing found, the result is the size of the text, which callers use as the end mark.
  for (; at < text.size(); at = tts_kx_utf8_GetNextUtf8Offset(text, at)) {
    if (separator ==
        (tts_kx_utf8_BelongsToSet(CharClass::kBlank, text, at) || Contains(also, text[at])))
      break;
  }
  return at;
}

// Leaves the word at `at`, then skips the separators behind it. In "ab  cd" from 0, the first
// search gives 2 and the second 4. Here "_" separates words as a blank does.
size_t NextWord(std::string_view text, size_t at) {
  return Seek(false, text, Seek(true, text, at, "_"), "_");
}

// Counts starts of words after the first, so even an empty text counts as one word. "one two "
// gives 2: the step from 4 reaches the end and stops the loop.
size_t CountWrittenWords(std::string_view text) {
  size_t count = 1;
  for (size_t at = Seek(false, text, 0); (at = NextWord(text, at)) < text.size();) ++count;
  return count;
}

// One more than the separators: "a#b_c#" loses its last "#", has two left and counts 3. Without
// that cut the closing pause would count as the start of a fourth word.
size_t CountPhoneticWords(std::string_view phonemes) {
  phonemes = TakeField(phonemes, kEndOfCountedPhonemes);
  if (phonemes.ends_with('#')) phonemes.remove_suffix(1);
  return 1 + std::count_if(phonemes.begin(), phonemes.end(),
                           [](char ch) { return Contains(kPhoneticSeparators, ch); });
}

// Where the first `count` phonetic words end; npos if no word follows them.
size_t EndOfPhoneticWords(std::string_view phonemes, size_t count) {
  // For "a#b_c" and a count of 2, the first search gives 1 and the loop moves on once to 3.
  size_t end = phonemes.find_first_of(kPhoneticSeparators);
  for (; count > 1 && end != phonemes.npos; --count)
    end = phonemes.find_first_of(kPhoneticSeparators, end + 1);
  return end;
}

}  // namespace

ErrorCode ChunkEditor::Assign(std::string_view text, std::span<const MarkerT> markers) {
  strings_.Clear();
  // The first marker's position is that of the first byte of the text; OffsetOf and Insert convert
  // with it.
  base_ = markers[0].cur_pos;
  KX_TRY(text_.Assign(text));
  return markers_.Assign(markers);
}

// The order matters. MatchWordCounts needs the new text, MarkLanguageChanges needs equal counts
// and takes the last string added for the phonemes of the whole stretch, and the closing marker
// goes in last, behind the markers added before it.
ErrorCode ChunkEditor::WriteBack(Stretch& stretch, const Transcription& transcription,
                                 const char* type) {
  KX_TRY(ReplaceText(stretch, transcription));
  KX_TRY(MatchWordCounts(stretch, transcription.phonemes));
  KX_TRY(InsertPhonemes(stretch, stretch.first_marker, stretch.start, transcription.phonemes));
  KX_TRY(MarkLanguageChanges(stretch, transcription));
  return Insert(stretch, stretch.end_marker, MARKER_SET_TN, stretch.end, {type});
}

// The markers of each word move to that word of the new text, any others to its end.
ErrorCode ChunkEditor::ReplaceText(Stretch& stretch, const Transcription& transcription) {
  const std::string_view old_text = TextOf(stretch);
  // One byte more than the transcription, for the blank that closes the stretch.
  const size_t new_size = transcription.text.size() + 1;
  size_t index = stretch.first_marker;
  // `index` only moves forward across the calls, so a marker is moved once. This must run before
  // the text changes, because OffsetOf cuts positions to the current size.
  const auto move_markers = [&](size_t before, size_t to) {
    for (; index < stretch.end_marker && OffsetOf(markers_[index]) < stretch.start + before;
         ++index)
      markers_[index].cur_pos = u32(base_ + stretch.start + std::min(to, new_size));
  };
  // Pairs the old words with the new positions in order. With old text "ab cd" at offset 10 and
  // positions 0 and 7, markers at 10 and 11 go to 10, and those at 12 to 14 go to 17.
  size_t at = 0;
  for (const u32 position : transcription.word_positions) {
    if ((at = Seek(false, old_text, at)) == old_text.size()) break;
    at = Seek(true, old_text, at);
    move_markers(at, position);
  }
  // Markers left over, such as those of old words without a new counterpart, go to the end of the
  // new text. One exactly at the old end is not touched here; Grow shifts it with the rest.
  move_markers(old_text.size(), new_size);

  // The old text shrinks to the closing blank, and the new text goes in before it. `old_text`
  // views the buffer being changed, so just its size is used from here on.
  KX_TRY(text_.Replace(stretch.start, old_text.size(), " "));
  KX_TRY(text_.Insert(stretch.start, transcription.text));
  return Grow(stretch, stretch.start + new_size, index);
}

// The text has been changed. A growth may be "negative": positions wrap around.
ErrorCode ChunkEditor::Grow(Stretch& stretch, size_t new_end, size_t first_moved) {
  if (text_.size() > kMaxTextBytes) return kModule.Error(Reason::kBadArgument);
  // If the end moves from 9 to 5, the growth is 2^32 - 4, and adding it to a position of 20 gives
  // 16.
  const u32 growth = u32(new_end - std::exchange(stretch.end, new_end));
  // The first marker's length follows the size of the whole text.
  markers_[0].cur_len += growth;
  for (MarkerT& marker : markers_.span().subspan(first_moved)) marker.cur_pos += growth;
  return kOk;
}

// Adapts the text and leaves the phonemes alone. Two written and three phonetic words call for one
// dummy word; four written and two phonetic words call for two joins.
ErrorCode ChunkEditor::MatchWordCounts(Stretch& stretch, std::string_view phonemes) {
  const size_t written = CountWrittenWords(TextOf(stretch));
  const size_t phonetic = CountPhoneticWords(phonemes);
  if (phonetic > written) {
    KX_LOG(log_, kLogDetail,
           "TYPE1 modification : insert %zu dummy words (%zu orthographic words, %zu phonetic "
           "words)",
           phonetic - written, written, phonetic);
    return AddDummyWords(stretch, phonetic - written);
  }
  if (written > phonetic) {
    KX_LOG(log_, kLogDetail,
           "TYPE2 modification : hyphenate words (%zu orthographic words, %zu phonetic words)",
           written, phonetic);
    JoinLastWords(stretch, written - phonetic);
  }
  return kOk;
}

// Before the punctuation at the end.
ErrorCode ChunkEditor::AddDummyWords(Stretch& stretch, size_t count) {
  std::string_view words = TextOf(stretch);
  // Goes back over blanks and punctuation one character at a time. "yes no. " is cut to "yes no",
  // and one dummy word makes it "yes no §. ".
  while (!words.empty()) {
    const std::string_view last =
        words.substr(tts_kx_utf8_GetPreviousValidUtf8Offset(words, words.size() - 1));
    if (last != " " && !dictionaries_.IsPunctuation(last)) break;
    words.remove_suffix(last.size());
  }
  const size_t offset = stretch.start + words.size();
  // Found before the insertion, while offsets still refer to the old text. A marker exactly at the
  // insertion point moves behind the dummy words.
  const size_t first_moved = FirstMarkerFrom(stretch, stretch.first_marker, offset);
  mrblstring dummies(text_.heap());
  KX_TRY(dummies.Reserve(count * kDummyWord.size()));
  for (size_t i = 0; i < count; ++i) KX_TRY(dummies.Append(kDummyWord));
  KX_TRY(text_.Insert(offset, dummies));
  return Grow(stretch, stretch.end + count * kDummyWord.size(), first_moved);
}

// Works from the end: one join turns "one two three " into "one two-three ". Each blank of a gap
// is overwritten by a hyphen, so the length stays the same and no marker has to move. Blanks at
// either end of the stretch are kept.
void ChunkEditor::JoinLastWords(const Stretch& stretch, size_t joins) {
  size_t at = stretch.start + TrimRight(TextOf(stretch), " ").size();
  const size_t first = stretch.end - TrimLeft(TextOf(stretch), " ").size();
  for (; joins > 0; --joins) {
    while (at > first && text_[at - 1] != ' ') --at;
    while (at > first && text_[at - 1] == ' ') text_[--at] = '-';
  }
}

// Cuts the phonemes, which the stretch's first marker carries, at each change.
ErrorCode ChunkEditor::MarkLanguageChanges(Stretch& stretch, const Transcription& transcription) {
  const std::string_view text = TextOf(stretch);
  std::string_view rest = transcription.phonemes;
  // InsertPhonemes has just added this string, so it is the last one.
  size_t open_phonemes = strings_.size() - 1;
  size_t cursor = stretch.first_marker;
  size_t word = 0;
  size_t at = Seek(false, text, 0);
  for (const LanguageChange& change : transcription.changes) {
    if (change.word == 0) {
      // A change at the first word needs no cut. The language marker goes in front of the phoneme
      // marker, and the cursor steps over both.
      KX_TRY(Insert(stretch, cursor, MARKER_SET_LANG, stretch.start, {change.language.view()}));
      cursor += 2;
      continue;
    }
    // Counted from the last cut, since `rest` begins there. With "a#b#c" and a change at word 2,
    // the cut is at 3: the open string keeps "a#b" and the mark, and `rest` becomes "c".
    const size_t cut = EndOfPhoneticWords(rest, change.word - word);
    if (cut == rest.npos) break;
    strings_[open_phonemes][cut] = kPassThroughMark;
    strings_[open_phonemes].Truncate(cut + 1);
    rest.remove_prefix(cut + 1);

    // Brings the written text to the same word as the phonemes, which relies on the equal counts
    // from MatchWordCounts.
    for (; word < change.word; ++word) at = NextWord(text, at);
    const size_t offset = stretch.start + at;
    cursor = FirstMarkerFrom(stretch, cursor, offset - 1);
    // The normal type is restored one byte before the word, so the earlier phonemes end ahead of
    // the new language and its phonemes.
    KX_TRY(Insert(stretch, cursor, MARKER_SET_TN, offset - 1, {kNormal}));
    cursor = FirstMarkerFrom(stretch, cursor + 1, offset);
    KX_TRY(Insert(stretch, cursor++, MARKER_SET_LANG, offset, {change.language.view()}));
    KX_TRY(InsertPhonemes(stretch, cursor++, offset, rest));
    open_phonemes = strings_.size() - 1;
  }
  return kOk;
}

// Expects markers ordered by position. Gives end_marker if none in the stretch reaches the offset.
size_t ChunkEditor::FirstMarkerFrom(const Stretch& stretch, size_t index, size_t offset) const {
  while (index < stretch.end_marker && OffsetOf(markers_[index]) < offset) ++index;
  return index;
}

ErrorCode ChunkEditor::Insert(Stretch& stretch, size_t index, MarkerType type, size_t offset,
                              std::initializer_list<std::string_view> text) {
  KX_TRY(strings_.Emplace(text_.heap()));
  KX_TRY(strings_.back().AssignAll(text));
  // The new marker belongs to the stretch, so its end moves along; without this, later searches
  // would stop one marker short.
  ++stretch.end_marker;
  return markers_.AddElemAt(index, {.type = type,
                                    .ref_pos = index > 0 ? markers_[index - 1].ref_pos : 0,
                                    .cur_pos = u32(base_ + offset),
                                    .arg = strings_.back().CStr()});
}

ErrorCode ChunkEditor::InsertPhonemes(Stretch& stretch, size_t index, size_t offset,
                                      std::string_view phonemes) {
  KX_LOG(log_, kLogCalls, "Inserting phon marker with transcription %.*s at position %zu",
         KX_SV(phonemes), offset);
  // The mark sits directly behind the phonemes, so offsets in the phonemes hold for the stored
  // string too, as the cutting in MarkLanguageChanges requires.
  return Insert(stretch, index, MARKER_SET_PHON, offset, {phonemes, {&kPassThroughMark, 1}});
}

}  // namespace kx::clcml
