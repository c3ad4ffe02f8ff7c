// The constants of the sentence parser's data file, form "PPSE". Its chunk "EOSD" holds
//
//   u32 size of the pattern area, u32 n, n unused bytes, the pattern area
//   u16 n, n x {u16 selector, u32 offset in the pattern area}   the rules
//   u16 n, n x u16 rule     for running text
//   u16 n, n x u16 rule     for text that ends at a change of the type of input or at a prompt
//   u16 n, n bytes          the characters at which an over-long sentence is best cut
//   u16 BackScanMode
#pragma once

#include "common/base/types.h"

namespace kx {

inline constexpr std::string_view kSentParserDataPath = "pp/sent/parser";

// A rule's selector says where in its match the sentence ends: at the start of the capture group
// of that number, or as these say.
inline constexpr u16 kSelectableGroups = 10;
inline constexpr u16 kEndBeforeMatch = 254;
inline constexpr u16 kEndAfterMatch = 255;

// What delimits the word before a period. Any greater number counts as the last.
enum class BackScanMode : u16 { kInvalid = 0, kBlank = 1, kBlankOrChineseLetter = 2 };

}  // namespace kx
