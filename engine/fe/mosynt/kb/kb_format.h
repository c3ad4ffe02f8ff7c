// The layouts of the analyser's lexicons, shared with the programs that write them. A lexicon is
// one chunk whose id is its form: u16 LexKind, u16 0, u32 part count, u32 0, then for each part u32
// 1 for compressed, u32 1 for back offsets, u32 the trie's size, the trie padded to four bytes, and
// kKbEndMark.
#pragma once

#include <array>
#include <string_view>

#include "common/base/types.h"

namespace kx::mosynt {

// Ends a lexicon part and the accent rules.
inline constexpr u32 kKbEndMark = 1234567890;

struct LexFileName {
  std::string_view short_name;
  char form[5];
};

// By LexKind.
inline constexpr std::array<LexFileName, 8> kLexFileNames{{{"flex", "FLEX"},
                                                           {"mlex", "MLEX"},
                                                           {"smlex", "SMLX"},
                                                           {"phontablex", "PTLX"},
                                                           {"constablex", "CTLX"},
                                                           {"atomtablex", "ATLX"},
                                                           {"graphtablex", "GTLX"},
                                                           {"proptablex", "PRLX"}}};

// The first byte of a trie node: the length of its label, and which of the offsets to its sibling
// and child, its entries and their costs follow.
enum LexNodeFlag : u8 {
  kLabelLengthMask = 3,
  kHasSibling = 4,
  kHasChild = 8,
  kHasEntries = 16,
  kHasCosts = 32,
};

}  // namespace kx::mosynt
