// Walks over UTF-8 text in search of blanks, words and phrase boundaries. Positions are byte
// offsets. A byte-order mark counts as a blank.
#pragma once

#include "common/text/char_class.h"

namespace kx {

inline constexpr char16_t kFullWidthPeriod = u'\uff0e';

// These stop at the text's end.
size_t tts_kx_chars_ScanBlanks(std::string_view text, size_t position);
size_t tts_kx_chars_ScanNonBlanks(std::string_view text, size_t position);
size_t tts_kx_chars_ScanForLineEnd(std::string_view text, size_t position);
size_t tts_kx_chars_ScanNChars(std::string_view text, size_t position, size_t count);
inline size_t tts_kx_chars_ScanBlankHead(std::string_view text) {
  return tts_kx_chars_ScanBlanks(text, 0);
}

// These stop at position 0, without looking at the character there.
size_t tts_kx_chars_BackScanBlanks(std::string_view text, size_t position);
size_t tts_kx_chars_BackScanToBlank(std::string_view text, size_t position);
size_t tts_kx_chars_BackScanNChars(std::string_view text, size_t position, size_t count);

// The start of the word whose last character is at `position`: behind the nearest blank or one of
// the bytes `stops`, and for the second also behind a Chinese letter.
size_t tts_kx_chars_BackScanNonBlanks(std::string_view text, size_t position,
                                      std::string_view stops);
size_t tts_kx_chars_BackScan2NonBlanksNonChinese(std::string_view text, size_t position,
                                                 std::string_view stops);

// The nearest of `characters` at or before `position`, else the blank before the last word; 0 when
// there is neither.
size_t tts_kx_chars_BackScanPhraseBoundary(std::string_view characters, std::string_view text,
                                           size_t position);
// Where to cut the sentence from `start` that must not run beyond `limit`: just behind what the
// scan above finds, else at the limit.
size_t tts_kx_eos_BackScanPhraseBoundary(std::string_view characters, std::string_view text,
                                         size_t start, size_t limit);

}  // namespace kx
