// The constants of the text parser's data file, form "PPTE". Its chunk "ESCD" holds these chunks,
// each a u16 count and that many rows; a string is a u16 length and its bytes.
//
//   EMAP  keys             u16 kind, string key, u16 marker type, u32 default value
//   ENRG  numeric ranges   u16 marker type, u32 minimum, u32 maximum
//   EVDN  validations      u16 marker type, u32 pattern offset, u16 EscapeValueKind
//   EENU  value words      u16 marker type, u16 n, n x {string word, u16 number}
//   ESTR  default strings  string, u16 n, n x u16 marker type
//   EPAT  pattern names    string name, u16 reserved, u32 pattern offset
//
// "EPAT" begins with u32 size of the pattern area, u32 n, n unused bytes, and the pattern area.
#pragma once

#include "interfaces/markers.h"

namespace kx {

inline constexpr char kEscape = '\x1b';

inline constexpr std::string_view kTextParserDataPath = "pp/text/parser";

inline constexpr u16 kEscapeKeyKind = 1;  // rows of other kinds are not used
inline constexpr u32 kEscapeNoDefault = 9999;

inline constexpr std::string_view kEscapeStartPattern = "esc";
inline constexpr std::string_view kEscapeKeyFormPattern = "enhancedescseq";
inline constexpr std::string_view kEscapeSlashFormPattern = "esctoi";

// What becomes of a value that its pattern accepts. Any other number counts as kUnchanged.
enum class EscapeValueKind : u16 { kFirstByte = 0, kString = 1, kUnchanged = 2 };

}  // namespace kx
