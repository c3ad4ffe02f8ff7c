/*
 * Finds blanks, words, line ends and phrase boundaries by stepping over whole UTF-8 characters.
 * Apart from the line-end search, the scans rest on two loops, ForwardWhile and BackWhile, and
 * differ in the predicate they pass. The phrase scan chains several backward walks, and the
 * sentence cut turns its result into an offset in the full text.
 */
#include "fe/input/sentence/chars.h"

namespace kx {
namespace {

bool IsBlankAt(std::string_view text, size_t position) {
  return tts_kx_utf8_BelongsToSet(CharClass::kBlankOrByteOrderMark, text, position);
}

// `position` is not 0.
size_t Previous(std::string_view text, size_t position) {
  // The byte before `position` may lie inside a character: behind a two-byte character at 0, the
  // search starts at 1 and gives 0.
  return tts_kx_utf8_GetPreviousValidUtf8Offset(text, position - 1);
}

template <class Predicate>
size_t ForwardWhile(std::string_view text, size_t position, Predicate passes) {
  while (position < text.size() && passes(position))
    position = tts_kx_utf8_GetNextUtf8Offset(text, position);
  return position;
}

// The predicate sees the character at `position` itself, so a walk that fails at once does not
// move. Position 0 is never tested, so a result of 0 does not tell whether the predicate holds
// there.
template <class Predicate>
size_t BackWhile(std::string_view text, size_t position, Predicate passes) {
  while (position > 0 && passes(position)) position = Previous(text, position);
  return position;
}

template <class Predicate>
size_t WordStart(std::string_view text, size_t position, std::string_view stops,
                 Predicate also_stops) {
  // Looks one character ahead of the walk, to stop on the word's first character and not on the
  // delimiter. In "say (hi" with "(" as a stop, position 6 leads to 5.
  return BackWhile(text, position, [&](size_t at) {
    const size_t before = Previous(text, at);
    return !IsBlankAt(text, before) && !Contains(stops, text[before]) && !also_stops(before);
  });
}

}  // namespace

size_t tts_kx_chars_ScanBlanks(std::string_view text, size_t position) {
  return ForwardWhile(text, position, [&](size_t at) { return IsBlankAt(text, at); });
}

size_t tts_kx_chars_ScanNonBlanks(std::string_view text, size_t position) {
  return ForwardWhile(text, position, [&](size_t at) { return !IsBlankAt(text, at); });
}

size_t tts_kx_chars_ScanForLineEnd(std::string_view text, size_t position) {
  return std::min(text.find('\n', position), text.size());
}

size_t tts_kx_chars_ScanNChars(std::string_view text, size_t position, size_t count) {
  // A character takes at least one byte, so `count` characters from here would reach the end.
  if (position + count >= text.size()) return text.size();
  return ForwardWhile(text, position, [&](size_t) { return count-- > 0; });
}

size_t tts_kx_chars_BackScanBlanks(std::string_view text, size_t position) {
  return BackWhile(text, position, [&](size_t at) { return IsBlankAt(text, at); });
}

size_t tts_kx_chars_BackScanToBlank(std::string_view text, size_t position) {
  return BackWhile(text, position, [&](size_t at) { return !IsBlankAt(text, at); });
}

size_t tts_kx_chars_BackScanNChars(std::string_view text, size_t position, size_t count) {
  return BackWhile(text, position, [&](size_t) { return count-- > 0; });
}

size_t tts_kx_chars_BackScanNonBlanks(std::string_view text, size_t position,
                                      std::string_view stops) {
  return WordStart(text, position, stops, [](size_t) { return false; });
}

size_t tts_kx_chars_BackScan2NonBlanksNonChinese(std::string_view text, size_t position,
                                                 std::string_view stops) {
  return WordStart(text, position, stops,
                   [&](size_t at) { return tts_kx_utf8_IsChineseLetter(Slice(text, at)); });
}

size_t tts_kx_chars_BackScanPhraseBoundary(std::string_view characters, std::string_view text,
                                           size_t position) {
  const auto is_boundary = [&](size_t at) {
    const std::string_view character = tts_kx_utf8_GetUtf8Symbol(text, at);
    return !character.empty() && Contains(characters, character);
  };
  // Steps over blanks and then the last word, to the blank or boundary character before it. In
  // "one, two three" from 13 this is 8, and the search for a comma goes on from there to 3.
  const size_t before_word =
      BackWhile(text, tts_kx_chars_BackScanBlanks(text, position),
                [&](size_t at) { return !IsBlankAt(text, at) && !is_boundary(at); });
  const size_t boundary = BackWhile(text, before_word, [&](size_t at) { return !is_boundary(at); });
  // The walk may have ended at 0 untested, so the character is checked before it counts as a
  // boundary.
  return is_boundary(boundary) ? boundary : before_word;
}

size_t tts_kx_eos_BackScanPhraseBoundary(std::string_view characters, std::string_view text,
                                         size_t start, size_t limit) {
  // The scan sees only the text from `start`, so `found` is relative to it. `limit` must not be
  // less than `start`, or the subtraction wraps.
  const size_t found =
      tts_kx_chars_BackScanPhraseBoundary(characters, Slice(text, start), limit - start);
  return found == 0 ? limit : tts_kx_utf8_GetNextUtf8Offset(text, start + found);
}

}  // namespace kx
