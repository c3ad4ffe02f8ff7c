/*
 * Edits the columns between two positions in place, either by a fixed procedure or from the fields
 * of a dictionary entry. Each function checks for the layers or the room it needs before it
 * writes, so an answer of false leaves the text as it was. Only the question tag goes in by moving
 * columns; an entry is written straight over the text and may run past its old end, so the caller
 * must have cleared the columns behind it.
 */
#include "fe/core/depes/functions.h"

#include "interfaces/fe_depes.h"

namespace kx::depes {
namespace {

constexpr size_t kPhonemeLayer = 0;
constexpr size_t kSpellingLayer = 1;
constexpr size_t kSyllableLayer = 3;

constexpr char32_t kSyllableBreak = U'-';
constexpr char32_t kPhraseBreak = U'#';
constexpr std::u32string_view kQuestionTag = U"\\TQ\\";
constexpr int kTaggedSyllables = 3;

size_t QuestionTagOffset(std::u32string_view phonemes) {
  // If nothing but skipped characters is found, the search result wraps round to 0 and the loop
  // does not run.
  size_t at = phonemes.find_last_not_of(U"\x14 ~") + 1;
  for (int breaks = 0; at > 0 && phonemes[at - 1] != kPhraseBreak; --at) {
    const bool is_break = phonemes[at - 1] == U' ' || phonemes[at - 1] == kSyllableBreak;
    if (is_break && ++breaks == kTaggedSyllables) {
      --at;  // a hyphen belongs to the syllable behind it
      break;
    }
  }
  // In "a-b-c-d" the third break from the end is the hyphen at 1, and the tag goes there, before
  // "-b-c-d". In "a b-c-d" it is the space at 1, which is skipped, so the tag goes to 2.
  return std::min(phonemes.find_first_not_of(U"\x14 #~", at), phonemes.size());
}

int CountCharacters(std::string_view text) {
  int count = 0;
  for (CharacterReader reader(text); reader.Next() != 0;) ++count;
  return count;
}

}  // namespace

bool tts_kx_COUNTSYL(Columns& columns, int start, int end) {
  if (columns.layer_count() <= kSyllableLayer) return false;
  char32_t digit = U'1';
  for (int at = end - 1; at >= start && digit <= U'9'; --at) {
    // For "a-b-c" the hyphen at 3 gets 1 and the one at 1 gets 2; the other cells of the syllable
    // layer keep their content.
    if (columns[kPhonemeLayer][at] == kSyllableBreak) columns[kSyllableLayer][at] = digit++;
  }
  return true;
}

bool tts_kx_COPY_L1_TO_L2(Columns& columns, int start, int end) {
  if (columns.layer_count() <= kSpellingLayer || !columns.Fits(end)) return false;
  std::ranges::copy(columns.Text(kPhonemeLayer, start, end), columns[kSpellingLayer] + start);
  return true;
}

bool tts_kx_TAGTQ(Columns& columns, int start, int& end) {
  if (columns.layer_count() <= kSpellingLayer) return false;
  const std::u32string_view spelling = columns.Text(kSpellingLayer, start, end);
  if (!spelling.substr(0, spelling.find_last_not_of(U" ~") + 1).ends_with(U'?')) return true;

  const int at = start + int(QuestionTagOffset(columns.Text(kPhonemeLayer, start, end)));
  if (!columns.Insert(at, int(kQuestionTag.size()), end)) return false;
  std::ranges::copy(kQuestionTag, columns[kPhonemeLayer] + at);
  return true;
}

bool WriteEntry(Columns& columns, int start, int& end, std::string_view entry, char separator) {
  int new_end = start;
  std::string_view fields = entry;
  for (size_t layer = 0; layer < columns.layer_count(); ++layer) {
    const int length = CountCharacters(TakeField(fields, separator));
    if (length > 0 && !columns.Fits(start + length)) return false;
    // An empty field counts with the old length. For positions 2 to 5, the fields "abc" and ""
    // give an end of 6, and layer 0 gets one filler at 5.
    new_end = std::max(new_end, length > 0 ? start + length : end);
  }
  for (size_t layer = 0; layer < columns.layer_count(); ++layer) {
    CharacterReader field(TakeField(entry, separator));
    int at = start;
    while (const char32_t character = field.Next()) columns[layer][at++] = character;
    // A layer that was written is filled up from behind its field, one that kept its text from
    // behind the old end.
    std::fill(columns[layer] + (at > start ? at : end), columns[layer] + new_end, kLayerFiller);
  }
  columns.SettleMarkers(end, new_end);
  end = new_end;
  return true;
}

}  // namespace kx::depes
