/*
 * Relates the written words of a match to the words of its expansion, and marks the language of
 * the spoken ones. WordAlignment is used in a fixed order: Begin finds the written words,
 * AlignCopy and AlignMarked note offsets as pieces of the expansion are added, and Finish fills
 * gaps, checks the whole and shifts it to the part that is kept. A language map grows by
 * AppendLanguageMap and is then thinned out by SanitiseLanguageMap. Offsets count bytes, while the
 * loops over text step by UTF-8 characters.
 */
#include "fe/normalise/tokentn/words.h"

#include "common/text/char_class.h"
#include "interfaces/fe_depes.h"

namespace kx::tokentn {
namespace {

// Also the cap in Set: an offset too large for a u16 ends up as this value and so counts as not
// aligned.
constexpr u16 kUnaligned = std::numeric_limits<u16>::max();

size_t Next(std::string_view text, size_t offset) {
  return tts_kx_utf8_GetNextUtf8Offset(text, offset);
}

// `offset` is not 0.
size_t Previous(std::string_view text, size_t offset) {
  return tts_kx_utf8_GetPreviousValidUtf8Offset(text, offset - 1);
}

size_t CountWords(std::string_view text) {
  size_t count = 0;
  for (size_t at = 0; at < text.size(); at = Next(text, at)) count += StartsWordAt(text, at);
  return count;
}

// The end of the run of blanks, or of other characters, at `offset`.
size_t RunEnd(std::string_view text, size_t offset, bool of_blanks) {
  while (offset < text.size() && IsBlankAt(text, offset) == of_blanks) offset = Next(text, offset);
  return offset;
}

// For a word character behind punctuation, as the "5" of "($5": where that punctuation begins.
std::optional<size_t> LeadingPunctuation(std::string_view text, size_t position) {
  const auto follows_punctuation = [&](size_t at) {
    return at > 0 && tts_kx_utf8_BelongsToSet(CharClass::kPunctuation, text, at - 1);
  };
  if (position >= text.size() || !follows_punctuation(position) || IsBlankAt(text, position) ||
      !tts_kx_utf8_BelongsToSet(CharClass::kWordChar, text, position)) {
    return std::nullopt;
  }
  // The ideographic space counts as punctuation too.
  while (follows_punctuation(position)) position = Previous(text, position);
  // If the walk back ended on a blank, the punctuation begins with the character behind it.
  return IsBlankAt(text, position) ? Next(text, position) : position;
}

bool IsLanguageLetter(char letter) { return letter == 'L' || letter == 'N'; }

// Blanks out all but the language letters, and moves those to the starts of their words.
void MoveLettersToWordStarts(const Log& log, std::string_view text, std::span<char> map) {
  size_t word = 0;
  for (size_t at = 0; at < map.size(); ++at) {
    // A word starts at the first byte of a character behind a blank; the continuation bytes of a
    // character cannot start one.
    if (at > 0 && !IsUtf8Continuation(CharAt(text, at)) && IsBlankAt(text, at - 1)) word = at;
    // Each byte is blanked first, and a letter is then put back at the start of its word. For the
    // text "ab cd" the map " L  N" becomes "L  N ". The first letter of a word wins, and a later
    // one is logged and dropped.
    const char letter = std::exchange(map[at], ' ');
    if (!IsLanguageLetter(letter)) continue;
    if (map[word] == ' ') {
      map[word] = letter;
    } else {
      KX_LOG(log, kLogDetail,
             "DEPES language layer problem, trying to overwrite [%zu] \"%c\" when aligning with "
             "[%zu] \"%c\"; ignore",
             word, map[word], at, letter);
    }
  }
}

}  // namespace

bool IsBlankAt(std::string_view text, size_t offset) {
  return tts_kx_utf8_BelongsToSet(CharClass::kSpace, text, offset);
}

bool StartsWordAt(std::string_view text, size_t offset) {
  return !IsBlankAt(text, offset) && (offset == 0 || IsBlankAt(text, offset - 1));
}

Span WithoutOuterBlanks(std::string_view text) {
  const size_t from = RunEnd(text, 0, true);
  size_t to = text.size();
  while (to > from && IsBlankAt(text, to - 1)) to = Previous(text, to);
  return {u32(from), u32(std::max(from, to))};
}

ErrorCode WordAlignment::Begin(std::string_view sentence, Span match) {
  sentence_ = sentence;
  starts_.Clear();
  // Blanks that end the match count as one more word.
  const std::string_view text = Slice(sentence, 0, match.to);
  // Starts are positions in the sentence, not in the match. In "pay 5 kg now" the match 4-8 gives
  // the starts 4 and 6. The loop runs at least once, so even an empty match has a word, and Finish
  // can look at the last offset.
  for (size_t at = match.from; at != text.npos; at = text.find(' ', at)) {
    at = std::min(text.find_first_not_of(' ', at), text.size());
    KX_TRY(starts_.Add(u32(at)));
  }
  return offsets_.Fill(starts_.size(), kUnaligned);
}

std::optional<size_t> WordAlignment::WordAt(size_t position) const {
  const u32* start = std::lower_bound(starts_.begin(), starts_.end(), position);
  // Only the exact start of a word counts; a position inside a word gives nothing.
  if (start == starts_.end() || *start != position) return std::nullopt;
  return start - starts_.begin();
}

void WordAlignment::AlignCopy(std::string_view copy, size_t position, size_t offset) {
  Align(position, offset);
  for (size_t at = 0; at < copy.size(); at = Next(copy, at)) {
    const bool ends_run = IsBlankAt(copy, at) && !IsBlankAt(copy, Next(copy, at));
    if (ends_run) Align(position + at, offset + at);
  }
}

void WordAlignment::Align(size_t position, size_t offset) {
  if (const auto word = WordAt(position)) Set(*word, offset);
  // Output may begin behind the punctuation that opens a word. If "($5" is copied from the "5" on,
  // the word that starts at the bracket gets the offset.
  if (const auto start = LeadingPunctuation(sentence_, position)) {
    if (const auto word = WordAt(*start)) Set(*word, offset);
  }
}

void WordAlignment::AlignMarked(std::string_view output, ByteSpan markers, size_t first_word,
                                size_t offset) {
  size_t word = first_word;
  size_t at = 0;
  // There is one marker for each character, not for each byte. With the output "öl ab" at offset
  // 10 and the markers 1 0 0 1 0, the first word gets 10 and the next 14, as "ö" takes two bytes.
  for (const u8 marker : markers) {
    if (at == output.size() || word == word_count()) break;
    if (marker != 0) Set(word++, offset + at);
    at = Next(output, at);
  }
}

void WordAlignment::Set(size_t word, size_t offset) {
  offsets_[word] = u16(std::min<size_t>(offset, kUnaligned));
}

// Word for word. But for the first, a word is taken to begin with the blanks before it.
void WordAlignment::GuessOpenWords(std::string_view expansion) {
  size_t at = RunEnd(expansion, 0, true);
  for (size_t word = 0; word < word_count(); ++word) {
    if (offsets_[word] == kUnaligned) {
      Set(word, at);
      KX_LOG(log_, kLogDetail, "guessing alignment position for word %zu to be %zu", word, at);
    }
    // Moves on for aligned words too, so that both sides stay in step. In "five kilos" the second
    // word is put at 4, the blank before "kilos".
    at = RunEnd(expansion, RunEnd(expansion, at, true), false);
  }
}

std::span<const u16> WordAlignment::Finish(std::string_view expansion, Span stored) {
  const size_t spoken_words = CountWords(expansion);
  if (spoken_words != word_count()) {
    KX_LOG(log_, kLogDetail, "mismatch in number of words; in:%zu out: %zu", word_count(),
           spoken_words);
  } else if (word_count() > 1) {
    GuessOpenWords(expansion);
  }

  // As the offsets must rise, one word left open would push kUnaligned to the end, so testing the
  // last offset is enough.
  const bool valid = spoken_words == word_count() && std::ranges::is_sorted(offsets_) &&
                     offsets_.back() != kUnaligned && offsets_.back() <= expansion.size();
  if (!valid) std::ranges::fill(offsets_, u16{0});
  for (size_t word = 0; word < word_count(); ++word) {
    if (offsets_[word] == 0) continue;
    // With 2-12 as the stored part, offset 1 becomes 0, 5 becomes 3 and 14 becomes 10. Offsets of
    // 0 are left as they are.
    Set(word, std::clamp<u32>(offsets_[word], stored.from, stored.to) - stored.from);
    if (stored.from > 0) {
      KX_LOG(log_, kLogDetail, "alignment position for word %zu adjusted (by -%u) to %d", word,
             stored.from, offsets_[word]);
    }
  }
  // The result is a view of offsets_ and holds until the next Begin.
  return offsets_;
}

ErrorCode AppendLanguageMap(const Log& log, std::string_view text, std::string_view letters,
                            mrblstring& map) {
  const size_t start = map.size();
  // Letters of the same size as the text are taken byte for byte. Otherwise there is one for each
  // character, and filler is added for its further bytes: "öl" with "L " becomes "L", a filler and
  // a blank.
  if (letters.size() != text.size()) {
    for (size_t at = 0; at < text.size() && !letters.empty(); at = Next(text, at)) {
      KX_TRY(map.AppendChar(letters.front()));
      KX_TRY(map.AppendRepeated(kLayerFiller, Next(text, at) - at - 1));
      letters.remove_prefix(1);
    }
    KX_LOG(log, kLogDetail, "(adjusted) DEPES layer 1 OUT strsize(%zu bytes) -> (%s)",
           map.size() - start, map.CStr() + start);
  }
  KX_TRY(map.Append(letters));
  // Only the part added by this call is handled, because `text` covers no more than that.
  MoveLettersToWordStarts(log, text, map.span().subspan(start));
  return kOk;
}

void SanitiseLanguageMap(mrblstring& map) {
  char language = ' ';
  for (char& letter : map) {
    // A letter that repeats the current language is blanked: "L  L N" becomes "L    N".
    if (letter == language) {
      letter = ' ';
    } else if (IsLanguageLetter(letter)) {
      language = letter;
    }
  }
  // No letter was found. TokenRecords::Save takes an empty map as none to write.
  if (language == ' ') map.Clear();
}

}  // namespace kx::tokentn
