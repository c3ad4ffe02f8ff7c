#include "fe/mosynt/data/readings.h"

#include "fe/mosynt/data/constituents.h"

namespace kx::mosynt {

LexItem tts_kx_mosyntdata_GetNextLexItem(const KbSymTab& symtab, const LexEntry& entry,
                                         std::string_view cons_list, size_t& position) {
  constexpr size_t kMaxPartLength = 199;
  TextArray<kMaxPartLength + 1> part;
  if (!tts_kx_mosyntbase_GetSepPartStr(cons_list, position, kConsListSeparator, part)) return {};
  i32 cons = 0;
  if (tts_kx_cstdlib_isdigit(CharAt(part, 0))) {
    tts_kx_mosyntpal_StringToInt(part, cons);
  } else {
    tts_kx_mosyntkbsymtab_ConsFeatToComprConsFeatStr(part);
    cons = i32(symtab.KnownConsId(part));
  }
  return cons > 0 ? LexItem{entry, SymbolId(cons)} : LexItem();
}

ErrorCode MosyntReading::CopyFrom(const MosyntReading& other) {
  cons = other.cons;
  cost = other.cost;
  return Own(elements.Assign(other.elements.span()));
}

void tts_kx_mosyntdata_WriteReadingList(MosyntEnv& env, const KbSymTab& symtab,
                                        const MosyntOutItem& item) {
  for (const MosyntReading& reading : item.readings) {
    env.WriteTraceHeader(TraceTag::kWordAnalysis);
    env.Write("reading from pos ", item.start, " to pos ", item.end, ": ",
              symtab.ConsSymString(reading.cons), " cost ", reading.cost, "  ");
    for (const LexEle& element : reading.elements) env.Write(element.item.entry.GetEntryPhon());
    env.WriteLn();
  }
}

void tts_kx_mosyntdata_WriteReadingStruct(MosyntEnv& env, const KbSymTab& symtab, TraceTag tag,
                                          const MosyntReading& reading, size_t indentation) {
  SymbolName name;
  tts_kx_mosyntkbsymtab_AppDecomprConsToString(symtab, reading.cons, name);
  env.WriteTraceHeader(tag, indentation);
  env.Write(name, "  ", reading.cost, "\n\n");
  WriteLexEleList(env, symtab, tag, reading.elements.span(), indentation + kTraceIndent);
}

void WriteLexEleList(MosyntEnv& env, const KbSymTab& symtab, TraceTag tag,
                     std::span<const LexEle> elements, size_t indentation) {
  for (const LexEle& element : elements) {
    env.WriteTraceHeader(tag, indentation);
    if (!element.item.IsValidLexItem()) {
      env.Write("NIL\n\n");
      continue;
    }
    const LexEntry& entry = element.item.entry;
    TextArray<MosyntEnv::kMaxLineLength> spelling;
    entry.GetEntryGraph(spelling);
    tts_kx_mosyntkbsymtab_WriteConsAndFeat(
        env, symtab, tts_kx_mosyntkbsymtab_DecompressCons(env, symtab, element.item.cons));
    env.Write(' ', spelling, "  [", entry.GetEntryPhon(), "]  ", entry.GetEntryCost(), "\n\n");
  }
}

}  // namespace kx::mosynt
