// Cuts text in the external phonetic alphabet, "Q&Z+", into its symbols. A symbol is a base
// character with modifiers ("a:"), "%" items ("t%K") and joined symbols ("t&S"), or a boundary
// ("*,"). White space between symbols means nothing.
#pragma once

#include "common/base/heap.h"

namespace kx {

// A phone unit: one symbol, as a view of the text that it was cut from.
struct Qzpu {
  std::string_view symbol;
};

// Empty when memory runs out.
Owned<Qzpu> tts_kx_QzpuCreate(Heap heap);
inline void tts_kx_QzpuRemove(Owned<Qzpu>& unit) { unit.Reset(); }

enum class QzpStatus { kMalformed = -1, kSymbol = 0, kEnd = 1 };

// Reads the first symbol of `text`; `first` and `last` are the offsets of its first and last byte.
// For kMalformed, both are the offset of the offending byte.
QzpStatus tts_kx_QzplGetSymbol(std::string_view text, Qzpu& unit, size_t& first, size_t& last);

// Takes the next symbol off the front of `rest`. The result is empty at the end, and at a byte that
// starts no symbol; that byte is then taken off too.
std::string_view tts_kx_str2qzps(std::string_view& rest);

// The length of the symbol that starts at the first byte of `text`; 0 when none does.
size_t QzpSymbolLength(std::string_view text);

}  // namespace kx
