// The constants of the word parser's data file, form "PPWO". Its chunk "BRKD" holds
//
//   u16 0 for a language that is written with blanks between its words, else 1
//   u32 length of the name, u32 its offset from the end of this field
//   the name, with a NUL, of the component that finds the words of the other kind of language
//
// Such a language also has the chunk "SYMD", the patterns that find its regions:
//
//   u32 size of the pattern area, u32 size of an area that is not read, that area, the pattern area
//   u16 count, and for each pattern in the order of trial: u16 TypeOfInput, u32 offset in the area
//
// and may have "MERR", the rules that give neighbouring regions one type:
//
//   u16 count, and for each rule: u16 anchor type, u16 resulting type, u16 1 to apply it only once,
//   then the left, right and next list, each a u16 count and as many u16 types
#pragma once

#include <string_view>

namespace kx {

inline constexpr std::string_view kWordParserDataPath = "pp/word/parser";

}  // namespace kx
