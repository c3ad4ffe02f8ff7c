// The options of regular expressions, and the record in which every data file stores a pattern:
//
//   u32 magic, u32 compile options, u32 length, the source text
//
// Files hold source, so that they outlive any release of the matching library.
#pragma once

#include "common/base/types.h"

namespace kx {

inline constexpr u32 kStoredPatternMagic = FourCC("KXRE");

// Bits of an option word. Data files hold these values.
enum RegexOption : u32 {
  // For compiling.
  kRegexCaseless = 0x1,
  kRegexMultiline = 0x2,
  kRegexDotAll = 0x4,
  kRegexExtended = 0x8,
  kRegexDollarEndOnly = 0x20,
  kRegexExtra = 0x40,  // an unknown escape is an error, as it is without this option
  kRegexUngreedy = 0x200,
  kRegexUtf8 = 0x800,
  kRegexNoAutoCapture = 0x1000,
  kRegexAutoCallout = 0x4000,
  // For matching.
  kRegexNotBol = 0x80,
  kRegexNotEol = 0x100,
  kRegexNotEmpty = 0x400,
  kRegexPartial = 0x8000,
  // For both.
  kRegexAnchored = 0x10,
  kRegexNoUtf8Check = 0x2000,  // accepted, but text is never run unchecked
};

}  // namespace kx
