// The text forms of a constituent with features. A ConsFeatString is like "NOUN(SG,?3)" or "ADV()".
// The symbol table also numbers whole combinations, under compressed names like "NOUN:SG:NOM:".
#pragma once

#include "fe/mosynt/base/scanner.h"
#include "fe/mosynt/kb/symbol_table.h"

namespace kx::mosynt {

// Divides the ConsFeatStrings, or the ids, of a list.
inline constexpr char kConsListSeparator = '\\';

enum class Variables { kRefused, kAllowed };

void tts_kx_mosyntkbsymtab_AppConsFeatToString(const KbSymTab& symtab, const ConsFeat& symbol,
                                               BoundedText& out);
// An unknown constituent is reported and becomes kNoSymbol, an unknown feature variable 0.
ConsFeat tts_kx_mosyntkbsymtab_GetConsFeatFromString(const KbSymTab& symtab, Variables variables,
                                                     Scanner& in);

// Between the two forms, in place.
void tts_kx_mosyntkbsymtab_ComprConsFeatToConsFeatStr(BoundedText& text);
void tts_kx_mosyntkbsymtab_ConsFeatToComprConsFeatStr(BoundedText& text);

// A compressed constituent as a ConsFeatString, and taken apart.
void tts_kx_mosyntkbsymtab_AppDecomprConsToString(const KbSymTab& symtab, SymbolId compressed,
                                                  BoundedText& out);
ConsFeat tts_kx_mosyntkbsymtab_DecompressCons(MosyntEnv& env, const KbSymTab& symtab,
                                              SymbolId compressed);

// For traces: "(SG,?3)" and "NOUN (SG,?3)".
void tts_kx_mosyntkbsymtab_WriteFeatList(MosyntEnv& env, const KbSymTab& symtab,
                                         const FeatList& feats);
void tts_kx_mosyntkbsymtab_WriteConsAndFeat(MosyntEnv& env, const KbSymTab& symtab,
                                            const ConsFeat& symbol);

}  // namespace kx::mosynt
