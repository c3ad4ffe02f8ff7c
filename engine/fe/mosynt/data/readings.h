// What word analysis finds: the readings of a word, each a sequence of morphemes. Constituents here
// are compressed symbols (constituents.h).
#pragma once

#include "fe/mosynt/kb/symbol_table.h"

namespace kx::mosynt {

// A lexicon entry taken as one constituent. The default is the nil item.
struct LexItem {
  LexEntry entry;
  SymbolId cons = kNoSymbol;

  bool IsValidLexItem() const { return cons != kNoSymbol && entry.IsValidEntry(); }
  bool operator==(const LexItem&) const = default;
};

// The next item from a list like "12\NOUN(SG)", of ids and ConsFeatStrings; start at position 0.
// Nil at the end, and for a part that names no constituent, where the caller stops.
LexItem tts_kx_mosyntdata_GetNextLexItem(const KbSymTab& symtab, const LexEntry& entry,
                                         std::string_view cons_list, size_t& position);

// One morpheme of a reading.
struct LexEle {
  LexItem item;
  u16 length = 0;  // in graphemes of the word
};

struct MosyntReading {
  explicit MosyntReading(Heap heap) : elements(heap) {}
  ErrorCode CopyFrom(const MosyntReading& other);

  SymbolId cons = kNoSymbol;  // of the whole word
  i32 cost = 0;               // lower is better
  Vector<LexEle> elements;    // the first morpheme first
};

// The readings of a stretch of graphemes. A list of items ends with one that has the defaults.
struct MosyntOutItem {
  explicit MosyntOutItem(Heap heap) : readings(heap) {}

  i32 segment_start = -1;
  i32 start = -1;
  i32 end = -1;
  Vector<MosyntReading> readings;
};

// For traces: a line for each reading; one reading with its morphemes; the morphemes alone.
void tts_kx_mosyntdata_WriteReadingList(MosyntEnv& env, const KbSymTab& symtab,
                                        const MosyntOutItem& item);
void tts_kx_mosyntdata_WriteReadingStruct(MosyntEnv& env, const KbSymTab& symtab, TraceTag tag,
                                          const MosyntReading& reading, size_t indentation);
void WriteLexEleList(MosyntEnv& env, const KbSymTab& symtab, TraceTag tag,
                     std::span<const LexEle> elements, size_t indentation);

// How much further than their whole the parts are indented in a trace.
inline constexpr size_t kTraceIndent = 2;

}  // namespace kx::mosynt
