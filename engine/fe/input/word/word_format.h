// The constants of the word parser's data file, form "PPWO". Its chunk "BRKD" holds
//
//   u16 0 for a language that is written with blanks between its words, else 1
//   u32 length of the name, u32 its offset from the end of this field
//   the name, with a NUL, of the component that finds the words of the other kind of language
#pragma once

#include <string_view>

namespace kx {

inline constexpr std::string_view kWordParserDataPath = "pp/word/parser";

}  // namespace kx
