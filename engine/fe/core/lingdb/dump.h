// Prints a sentence of the linguistic database into the log, in the form of XML.
#pragma once

#include "common/runtime/log.h"
#include "common/sentence/sentence.h"

namespace kx {

struct DumpStyle {
  u32 level;
  bool escaped;
};
inline constexpr DumpStyle kPlainDump{100, false};
inline constexpr DumpStyle kXmlDump{0, true};

// A value for which there is no memory is printed as far as it goes.
void DumpSentence(const Sentence& sentence, DumpStyle style, const Log& log, Heap heap);

}  // namespace kx
