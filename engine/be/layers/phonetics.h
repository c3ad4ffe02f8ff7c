// Reading a word's phonetics: one byte for each phoneme of the voice, between structure characters
// and tags. A tag runs from a backslash to the next, as in "\TQ\".
#pragma once

#include "be/layers/layers.h"

namespace kx {

inline constexpr char kSyllableMark = '-';
inline constexpr char kOtherSyllableMark = '*';

// Of the tag at the front of the text, with both backslashes; 0 when there is none.
size_t TagLength(std::string_view text);

// The text from its first phoneme on, or from the one `skip` phonemes further.
std::string_view SkipToPhoneme(const UsextractVoiceConfig& voice, std::string_view text,
                               size_t skip = 0);

size_t usextract_nrOfValidPhonemes(const UsextractVoiceConfig& voice, std::string_view text);

// Whether the two, less the phonemes skipped, begin alike and differ in their last phonemes at
// most.
bool usextract_matchPhon(const UsextractVoiceConfig& voice, std::string_view a, size_t skip_a,
                         std::string_view b, size_t skip_b);

// The sentence type that the tag at the front of the text names. An unknown one is reported to
// `log` unless that is null.
u8 usextract_GetSentType(const UsextractVoiceConfig& voice, std::string_view text, u8 default_type,
                         const Log* log);

}  // namespace kx
