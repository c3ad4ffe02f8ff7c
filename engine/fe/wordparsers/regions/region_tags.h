// The bytes that tell in the text itself where native, Latin and phonetic stretches begin and end.
#pragma once

#include "fe/wordparsers/regions/region_sentence.h"

namespace kx {

inline constexpr std::string_view kNativeTag = "\x1eP";
inline constexpr std::string_view kLatinTag = "\x1eL";
inline constexpr std::string_view kDigitTag =
    "\x1e"
    "D";  // only implementations write it
inline constexpr std::string_view kPhoneticTag = "\x1e/+";
inline constexpr char kStretchEnd = '\x1f';

// Writes the tags. A region's marker ends up behind its tag.
ErrorCode tts_kx_utoin_InsertRegions(RegionSentence& sentence);

}  // namespace kx
