/*
 * Converts constituents with features between ConsFeat, the bracketed text form and the compressed
 * names of the symbol table. Reading goes from left to right through one Scanner that the helpers
 * share, and each helper leaves it where the next one goes on. A name or number that can't be used
 * is reported to the trace and replaced by a neutral value, so a caller gets a result in any case
 * and no error code.
 */
#include "fe/mosynt/data/constituents.h"

#include <limits>

namespace kx::mosynt {
namespace {

// The limit for features that are read from text. AddFeature reports and drops those beyond it,
// while the scanner has already passed them.
constexpr size_t kMaxWrittenFeatures = 9;
constexpr char kCompressedSeparator = ':';

void AppFeatList(const KbSymTab& symtab, const FeatList& feats, BoundedText& out) {
  out.App('(');
  for (size_t i = 0; i < feats.size(); ++i) {
    if (i > 0) out.App(',');
    if (IsVariable(feats[i])) {
      out.App('?', feats[i]);
    } else {
      out.App(symtab.AtomSymString(AtomOf(feats[i])));
    }
  }
  out.App(')');
}

SymbolId ReadConstituent(const KbSymTab& symtab, Scanner& in) {
  SymbolName name;
  in.GetIdent(name);
  const SymbolId cons = symtab.KnownConsId(name);
  if (cons == kNoSymbol) in.env().WriteLn("*** error: unknown constituent symbol '", name, "'");
  return cons;
}

Feature ReadAtom(const KbSymTab& symtab, Scanner& in) {
  SymbolName name;
  in.GetIdent(name);
  const SymbolId atom = symtab.KnownAtomId(name);
  // An atom is stored as its negated id, so id 12 becomes -12, while a variable keeps its own
  // number. An id above the maximum of Feature would not survive the cast and is treated as
  // unknown.
  if (atom != kNoSymbol && atom <= std::numeric_limits<Feature>::max()) return Feature(-i32(atom));
  in.env().WriteLn("*** error: unknown feature value '", name, "'");
  return 0;
}

Feature ReadVariable(Variables variables, Scanner& in) {
  // The "?" is not consumed here, so ReadFeatures finds no comma after it and ends its list with
  // this variable 0.
  if (variables == Variables::kRefused) {
    in.env().WriteLn("*** error: variables are not allowed as features'");
    return 0;
  }
  in.Skip();
  const i32 number = in.GetCard();
  if (number < kVariableCount) return Feature(number);
  in.env().WriteLn("*** error: illegal variable number '", number, "'");
  return 0;
}

void AddFeature(Feature feature, const Scanner& in, FeatList& feats) {
  if (feats.size() < kMaxWrittenFeatures) {
    feats.Add(feature);
  } else {
    in.env().WriteLn("*** error: too many features in '", in.text(), "'");
  }
}

FeatList ReadFeatures(const KbSymTab& symtab, Variables variables, Scanner& in) {
  FeatList feats;
  // At least one feature is read, so the caller has to rule out an empty pair of brackets first.
  do {
    in.SkipBlanks();
    const Feature feature = in.Peek() == '?' ? ReadVariable(variables, in) : ReadAtom(symtab, in);
    in.SkipBlanks();
    AddFeature(feature, in, feats);
  } while (in.Accept(','));
  return feats;
}

}  // namespace

void tts_kx_mosyntkbsymtab_AppConsFeatToString(const KbSymTab& symtab, const ConsFeat& symbol,
                                               BoundedText& out) {
  out.App(symtab.ConsSymString(symbol.cons));
  AppFeatList(symtab, symbol.feats, out);
}

ConsFeat tts_kx_mosyntkbsymtab_GetConsFeatFromString(const KbSymTab& symtab, Variables variables,
                                                     Scanner& in) {
  ConsFeat symbol{ReadConstituent(symtab, in), {}};
  in.SkipBlanks();
  // The brackets are optional: "ADV" and "ADV()" both give an empty feature list.
  if (in.Accept('(')) {
    in.SkipBlanks();
    if (in.Peek() != ')') symbol.feats = ReadFeatures(symtab, variables, in);
    in.CheckSkipChar(')');
  }
  in.SkipBlanks();
  return symbol;
}

void tts_kx_mosyntkbsymtab_ComprConsFeatToConsFeatStr(BoundedText& text) {
  const size_t first = text.view().find(kCompressedSeparator);
  const size_t last = text.view().rfind(kCompressedSeparator);
  if (first == std::string_view::npos) {
    // A name without a separator has no features, so "ADV" becomes "ADV()". If there is room for
    // the "(" alone, it is taken off again, and the name is not left with an open bracket.
    if (!text.App("()") && text.view().ends_with('(')) text.Truncate(text.size() - 1);
    return;
  }
  // "NOUN:SG:NOM:" turns into "NOUN,SG,NOM," and then "NOUN(SG,NOM)". The last separator is set
  // before the first, because in "NOUN:" they are the same character, which has to end up as "("
  // and gets its ")" appended.
  std::ranges::replace(text.span(), kCompressedSeparator, ',');
  text.span()[last] = ')';
  text.span()[first] = '(';
  if (first == last) text.App(')');
}

void tts_kx_mosyntkbsymtab_ConsFeatToComprConsFeatStr(BoundedText& text) {
  // Empty brackets go first; otherwise "ADV()" would become "ADV::" and not "ADV".
  if (text.view().ends_with("()")) text.Truncate(text.size() - 2);
  std::ranges::replace_if(
      text.span(), [](char ch) { return Contains("(,)", ch); }, kCompressedSeparator);
}

void tts_kx_mosyntkbsymtab_AppDecomprConsToString(const KbSymTab& symtab, SymbolId compressed,
                                                  BoundedText& out) {
  constexpr size_t kRoomForAnyName = 200;
  TextArray<kRoomForAnyName> name;
  // The conversion works in place on a whole text, so it gets a copy of the name. Run on `out`, it
  // would also change the separators of what is already there.
  name.Copy(symtab.ConsSymString(compressed));
  tts_kx_mosyntkbsymtab_ComprConsFeatToConsFeatStr(name);
  out.App(name);
}

ConsFeat tts_kx_mosyntkbsymtab_DecompressCons(MosyntEnv& env, const KbSymTab& symtab,
                                              SymbolId compressed) {
  Scanner in(env, symtab.ConsSymString(compressed));
  ConsFeat symbol{ReadConstituent(symtab, in), {}};
  // Each Skip passes one separator. For "NOUN:SG:NOM:" the first stands after NOUN, and the one
  // after NOM leads to the end of the text and stops the loop.
  for (in.Skip(); !in.at_end(); in.Skip()) AddFeature(ReadAtom(symtab, in), in, symbol.feats);
  return symbol;
}

void tts_kx_mosyntkbsymtab_WriteFeatList(MosyntEnv& env, const KbSymTab& symtab,
                                         const FeatList& feats) {
  constexpr size_t kTraceCapacity = 200;
  TextArray<kTraceCapacity> text;
  AppFeatList(symtab, feats, text);
  env.Write(text);
}

void tts_kx_mosyntkbsymtab_WriteConsAndFeat(MosyntEnv& env, const KbSymTab& symtab,
                                            const ConsFeat& symbol) {
  env.Write(symtab.ConsSymString(symbol.cons), ' ');
  tts_kx_mosyntkbsymtab_WriteFeatList(env, symtab, symbol.feats);
}

}  // namespace kx::mosynt
