/*
 * Classifies punctuation, maps phrase types to names and back, and reads the single items of a
 * phone string from a Scanner. A phone takes one of three paths: a control character is looked up
 * by its code, and other text is cut into a name either by the symbol table or by the plain
 * alphabet rules here, depending on the mode of the table. The name is then looked up as a symbol.
 * Failures are reported to the trace, and the caller sees only a neutral result.
 */
#include "fe/mosynt/data/knowledge.h"

#include <limits>

namespace kx::mosynt {
namespace {

struct PhraseTypeInfo {
  std::string_view name;
  // The coarser type, which can be the type itself; for example "W" and "E" both come down to
  // kTerminal.
  MosyntPhraseType simplified;
};

// By MosyntPhraseType.
constexpr std::array<PhraseTypeInfo, 10> kPhraseTypes{{{"", MosyntPhraseType::kNone},
                                                       {"P", MosyntPhraseType::kProgredient},
                                                       {"T", MosyntPhraseType::kTerminal},
                                                       {"S", MosyntPhraseType::kTerminal},
                                                       {"Y", MosyntPhraseType::kYesNoQuestion},
                                                       {"W", MosyntPhraseType::kTerminal},
                                                       {"AI", MosyntPhraseType::kProgredient},
                                                       {"AM", MosyntPhraseType::kProgredient},
                                                       {"AF", MosyntPhraseType::kTerminal},
                                                       {"E", MosyntPhraseType::kTerminal}}};

const PhraseTypeInfo& InfoOf(MosyntPhraseType type) {
  // A value outside the table falls back to the first row, with its empty name and kNone.
  return kPhraseTypes[size_t(type) < kPhraseTypes.size() ? size_t(type) : 0];
}

i16 GetEnclosedNumber(Scanner& in, std::string_view opening, char closing) {
  in.SkipBlanks();
  for (const char ch : opening) in.CheckSkipChar(ch);
  const i32 number = in.GetCard();
  in.CheckSkipChar(closing);
  // Larger numbers are cut to the maximum, so 40000 gives 32767 and does not wrap around to a
  // negative value.
  return i16(std::min<i32>(number, std::numeric_limits<i16>::max()));
}

using PhoneName = TextArray<16>;

SymbolId GetControlPhone(const KbSymTab& symtab, Scanner& in) {
  const u8 code = u8(in.Peek());
  // The character is passed before the lookup, so the scanner moves on even if no symbol exists
  // for it. A tab, with code 9, is looked up as "{c9}".
  in.Skip();
  PhoneName name;
  name.App("{c", code, '}');
  const SymbolId phone = symtab.KnownPhonId(name);
  if (phone == kNoSymbol) {
    in.env().WriteLn("***** error in conversion of control character ", code, " to symbol");
  }
  return phone;
}

bool GetQzPlusPhoneName(const KbSymTab& symtab, Scanner& in, BoundedText& name) {
  size_t position = in.position();
  // The symbol table works on the whole text from `position`, and the scanner is then set to where
  // that has arrived. An empty name means that no phone was recognised.
  name.Copy(symtab.GetQzPlusPhone(in.text(), position, name.room()));
  in.Seek(position);
  return !name.empty();
}

// Appends a base character with its optional prefix and length mark.
bool GetZELMPADiacPhone(Scanner& in, BoundedText& name) {
  // Collects the results of the appends without stopping, so the scanner passes the whole phone
  // even when the name has no room left.
  bool fits = true;
  if (Contains("^=~", in.Peek())) fits &= name.App(in.GetUTF8Char());
  // A blank, a control character or one of the marks can't be a base. It is still consumed, with
  // "!" in its place in the name, and makes the phone invalid. In "^a:" the base is "a", between
  // its prefix and its length mark.
  const bool is_base = u8(in.Peek()) > ' ' && !Contains(":=^_{}~", in.Peek());
  const std::string_view base = in.GetUTF8Char();
  fits &= name.App(is_base ? base : "!");
  if (in.Accept(':')) fits &= name.App(':');
  return is_base && fits;
}

}  // namespace

MosyntPunctType tts_kx_mosyntknowl_OrthPunctType(char ch) {
  if (ch == '!') return MosyntPunctType::kExclamationMark;
  if (ch == '?') return MosyntPunctType::kQuestionMark;
  if (ch == '.') return MosyntPunctType::kFullStop;
  return Contains(",:;", ch) ? MosyntPunctType::kComma : MosyntPunctType::kNone;
}

std::string_view tts_kx_mosyntkbaccphr_PhraseTypeToString(MosyntPhraseType type) {
  return InfoOf(type).name;
}

void tts_kx_mosyntkbaccphr_StringToPhraseType(MosyntEnv& env, std::string_view name,
                                              MosyntPhraseType& type) {
  const auto found = std::ranges::find(kPhraseTypes, name, &PhraseTypeInfo::name);
  // An empty name has to be refused explicitly, because it would match the first row.
  if (name.empty() || found == kPhraseTypes.end()) {
    env.WriteMessage("***** illegal phrase type '%s'\n", {name});
  } else {
    // The position in the table is the value of the type, so the rows must keep the order of the
    // enum.
    type = MosyntPhraseType(found - kPhraseTypes.begin());
  }
}

MosyntPhraseType tts_kx_mosyntkbaccphr_SimplifiedPhraseType(MosyntPhraseType type) {
  return InfoOf(type).simplified;
}

i16 tts_kx_mosyntknowl_GetPhraseBoundFromString(Scanner& in) {
  return GetEnclosedNumber(in, "#{", '}');
}

i16 tts_kx_mosyntknowl_GetAccentFromString(Scanner& in) { return GetEnclosedNumber(in, "[", ']'); }

MosyntPhraseType tts_kx_mosyntknowl_GetPhraseTypeFromString(Scanner& in) {
  constexpr size_t kMaxNameLength = 10;
  TextArray<kMaxNameLength + 1> name;
  in.SkipBlanks();
  in.CheckSkipChar('(');
  in.GetIdent(name);
  in.CheckSkipChar(')');
  // This is what the caller gets for an unknown name, since the conversion then leaves the
  // variable untouched.
  MosyntPhraseType type = MosyntPhraseType::kNone;
  tts_kx_mosyntkbaccphr_StringToPhraseType(in.env(), name, type);
  return type;
}

bool GetPlainPhoneName(Scanner& in, BoundedText& name) {
  name.Clear();
  if (in.Peek() == '{') {
    const size_t start = in.position();
    while (u8(in.Peek()) > ' ' && in.Peek() != '}') in.Skip();
    // The name keeps its braces, as in "{VOC}". If a blank, a control character or the end comes
    // before the closing brace, the scan stops there and the name is malformed.
    return in.Accept('}') && name.App(in.text().substr(start, in.position() - start));
  }
  bool valid = GetZELMPADiacPhone(in, name);
  while (valid && in.Accept('_')) valid = name.App('_') && GetZELMPADiacPhone(in, name);
  return valid;
}

SymbolId tts_kx_mosyntknowl_GetPhoneFromString(const KbSymTab& symtab, Scanner& in) {
  in.SkipBlanks();
  if (in.at_end()) return kNoSymbol;
  if (u8(in.Peek()) < ' ') return GetControlPhone(symtab, in);

  const size_t start = in.position();
  PhoneName name;
  if (!(symtab.QZPlusMode() ? GetQzPlusPhoneName(symtab, in, name) : GetPlainPhoneName(in, name))) {
    in.env().WriteMessage("***** unknown phone at pos %d in '%s'\n", {in.text()}, {i64(start)});
    // Only one byte counts as passed, however far the attempt got, so the next call tries again
    // right behind it. A well-formed name that is merely unknown is passed as a whole.
    in.Seek(start + 1);
    return kNoSymbol;
  }
  const SymbolId phone = symtab.KnownPhonId(name);
  if (phone == kNoSymbol) in.env().WriteLn("***** unknown phone '", name, "'");
  return phone;
}

}  // namespace kx::mosynt
