/*
 * Reads phone strings into lists of phones and boundaries and writes such lists as text. An accent
 * or a phrase type belongs to a boundary that is already in the list, so the reader remembers the
 * positions of the latest ones and fills them in afterwards. The writer goes element by element,
 * and the format decides what each boundary looks like. Phonological text does not show the two
 * outer phrase boundaries: the reader adds them and the writer leaves them out.
 */
#include "fe/mosynt/data/phones.h"

#include <optional>

namespace kx::mosynt {
namespace {

// Reads a phone string with boundaries.
class PhonoReader {
 public:
  PhonoReader(const KbSymTab& symtab, PhonNotation notation, Scanner in, std::string_view accents,
              PhonList& list)
      : symtab_(symtab),
        phonological_(notation == PhonNotation::kPhonological),
        in_(in),
        accents_(accents),
        list_(list) {}

  ErrorCode Read() {
    const PhonEle outer_bound = PhonEle::Bound(BoundType::kPhrase, kFinalBound);
    if (phonological_) KX_TRY(AddBound(outer_bound));
    while (!in_.at_end()) KX_TRY(ReadItem());
    if (!phonological_) return kOk;
    // The phrase must be closed before the outer boundary is added, because AddBound makes the new
    // boundary the last phrase. The closing boundary itself therefore keeps the type kNone.
    EndPhrase(MosyntPhraseType::kTerminal);
    return AddBound(outer_bound);
  }

 private:
  ErrorCode ReadItem() {
    const char ch = in_.Peek();
    if (ch == ' ') return ReadWordBound();
    if (ch == '#' || (phonological_ && ch == '/')) return ReadPhraseBound();
    // The other notation's syllable mark is not special and goes on to ReadPhone, as "'" does in
    // bracketed text.
    if (in_.Accept(phonological_ ? '.' : '-')) {
      return AddBound(PhonEle::Bound(BoundType::kSyllable));
    }
    if (ch == '[' || (phonological_ && ch == '\'')) {
      ReadAccent();
    } else if (ch == '(') {
      const MosyntPhraseType type = tts_kx_mosyntknowl_GetPhraseTypeFromString(in_);
      // The type is written behind the boundary that opens its phrase. Without such a boundary it
      // is read and dropped.
      if (last_phrase_) list_[*last_phrase_].phrase_type = type;
    } else {
      return ReadPhone();
    }
    return kOk;
  }

  ErrorCode ReadWordBound() {
    in_.SkipBlanks();
    // Blanks at the start or next to another boundary only separate items, as in "#{0} (P) [1]ab",
    // and add nothing.
    if (list_.empty() || list_.back().is_bound) return kOk;
    return AddBound(PhonEle::Bound(BoundType::kWord));
  }

  ErrorCode ReadPhraseBound() {
    i16 strength = in_.Peek() == '#' ? kStrongBound : kWeakBound;
    if (phonological_) {
      in_.Skip();
    } else {
      strength = tts_kx_mosyntknowl_GetPhraseBoundFromString(in_);
    }
    // This closes the phrase before the boundary, not the one that it opens. Strength 0 makes it
    // terminal and other strengths progredient, unless the text has given a type.
    EndPhrase(strength == kFinalBound ? MosyntPhraseType::kTerminal
                                      : MosyntPhraseType::kProgredient);
    PhonEle bound = PhonEle::Bound(BoundType::kPhrase, strength);
    // In "c # d" the blank before "#" has already added a word boundary. The phrase boundary takes
    // its place and its accent, so that two boundaries do not follow each other here.
    if (!list_.empty() && list_.back().Is(BoundType::kWord)) {
      bound.accent = list_.back().accent;
      list_.StackPop();
    }
    return AddBound(bound);
  }

  void ReadAccent() {
    const i16 accent =
        phonological_ ? ReadAccentMark() : tts_kx_mosyntknowl_GetAccentFromString(in_);
    // With no boundary yet, there is nothing to hold the accent, so the mark is consumed without
    // effect.
    if (!last_bound_) return;
    list_[*last_bound_].accent = accent;
    if (accent == kPrimaryAccent) last_primary_ = last_bound_;
  }

  i16 ReadAccentMark() {
    // This must come before the mark is skipped, since `accents_` is indexed by the position of
    // the "'" itself. A "2" after the mark takes precedence: "'2" is secondary whatever `accents_`
    // says.
    const bool reduced = CharAt(accents_, in_.position()) == '1';
    in_.CheckSkipChar('\'');
    if (in_.Accept('2')) return kSecondaryAccent;
    return reduced ? kReducedAccent : kPrimaryAccent;
  }

  ErrorCode ReadPhone() {
    const size_t start = in_.position();
    const SymbolId phone = tts_kx_mosyntknowl_GetPhoneFromString(symtab_, in_);
    if (phone != kNoSymbol) return list_.Add(PhonEle::Phone(phone));
    // Goes back to just behind the first byte, whatever the failed attempt has consumed, so the
    // following bytes are read as items of their own. The byte is kept in `second_id` for AppPhone
    // to write out again, or dropped if the symbol table has no raw character symbol.
    in_.Seek(start + 1);
    if (symtab_.special().raw_char == kNoSymbol) return kOk;
    PhonEle raw = PhonEle::Phone(symtab_.special().raw_char);
    raw.second_id = u8(in_.text()[start]);
    return list_.Add(raw);
  }

  // The last primary accent of a phrase is its phrase accent.
  void EndPhrase(MosyntPhraseType default_type) {
    if (last_phrase_ && list_[*last_phrase_].phrase_type == MosyntPhraseType::kNone) {
      list_[*last_phrase_].phrase_type = default_type;
    }
    // In "'a.'b" both accents are read as 2, and the second becomes 1 here. Clearing the position
    // afterwards keeps the next phrase from changing an accent of this one.
    if (last_primary_) list_[*last_primary_].accent = kPhraseAccent;
    last_primary_.reset();
  }

  ErrorCode AddBound(PhonEle bound) {
    // The size before the append is the index of the new element.
    last_bound_ = list_.size();
    if (bound.Is(BoundType::kPhrase)) last_phrase_ = last_bound_;
    return list_.Add(bound);
  }

  const KbSymTab& symtab_;
  bool phonological_;
  Scanner in_;
  std::string_view accents_;
  PhonList& list_;
  // Boundaries, by their index in the list.
  std::optional<size_t> last_bound_;
  std::optional<size_t> last_phrase_;
  std::optional<size_t> last_primary_;
};

// The code in a name like "{c9}", or 0.
u32 ControlCodeOf(std::string_view name) {
  constexpr size_t kFrame = std::string_view("{c}").size();
  // At most two digits are accepted: "{c9}" and "{c31}" pass, while a longer name gives 0 and is
  // written as it stands.
  if (!name.starts_with("{c") || !name.ends_with('}') || name.size() > kFrame + 2) return 0;
  u32 code = 0;
  tts_kx_mosyntpal_StringToCard(name.substr(2, name.size() - kFrame), code);
  return code;
}

void AppPhone(const KbSymTab& symtab, const PhonEle& phone, PhonStyle style, BoundedText& out) {
  const bool has_second = phone.second_id > 0;
  // A raw character is written as its original byte in every format, ahead of the choice between
  // the two ids.
  if (has_second && phone.id == symtab.special().raw_char) {
    out.App(char(phone.second_id));
    return;
  }
  const std::string_view name =
      symtab.PhonSymString(has_second && style.by_second_id ? u16(phone.second_id) : phone.id);
  // Undoes the naming of control characters on reading: "{c9}" becomes a tab again, but only in
  // phonological text. Other formats show the name.
  if (const u32 code = style.format == PhonFormat::kPhonological ? ControlCodeOf(name) : 0) {
    out.App(char(code));
  } else {
    out.App(name);
  }
}

// `written`: whether something of the list has been written before the boundary.
std::string_view WordBoundText(PhonFormat format, bool written) {
  switch (format) {
    case PhonFormat::kPlain:
    case PhonFormat::kPhonological:
      return " ";
    case PhonFormat::kBars:
      return written ? "|" : "";
    case PhonFormat::kTransducer:
      return " | ";
    case PhonFormat::kTransducerLevels:
      return " {#WB} ";
  }
  return "";
}

void AppPhraseBound(const PhonEle& bound, PhonFormat format, bool first, bool last, bool written,
                    BoundedText& out) {
  const bool has_type = bound.phrase_type != MosyntPhraseType::kNone;
  switch (format) {
    case PhonFormat::kPhonological:
      // The outer boundaries are left out because reading adds them again. Strengths 0 and 1 both
      // become "#", so a final boundary inside the list comes back as a strong one.
      if (!first && !last) out.App(bound.strength < kWeakBound ? " # " : " / ");
      break;
    case PhonFormat::kBars:
      // A boundary without a type, such as the closing one from phonological text, gets no bar,
      // and neither does one with no text before it.
      if (has_type && written) out.App('|');
      break;
    case PhonFormat::kPlain:
    case PhonFormat::kTransducer:
    case PhonFormat::kTransducerLevels:
      out.App(" #{", bound.strength, "} ");
      if (has_type) out.App('(', tts_kx_mosyntkbaccphr_PhraseTypeToString(bound.phrase_type), ") ");
      break;
  }
}

void AppAccent(i16 accent, PhonFormat format, bool last, BoundedText& out) {
  switch (format) {
    case PhonFormat::kPhonological:
      // Phrase, primary and reduced accents all become "'", so the text alone does not tell them
      // apart; only the secondary accent has its own mark.
      if (accent > kNoAccent && !last) out.App(accent < kSecondaryAccent ? "'" : "'2");
      break;
    case PhonFormat::kPlain:
    case PhonFormat::kTransducer:
      if (accent > kNoAccent) out.App('[', accent, ']');
      break;
    case PhonFormat::kTransducerLevels:
      // Level 0 is written too, so that each boundary shows one. The last is left out, as no
      // syllable follows it.
      if (!last) out.App('[', accent, ']');
      break;
    case PhonFormat::kBars:
      break;
  }
}

void AppPhonEleString(const KbSymTab& symtab, PhonSpan list, size_t index, PhonStyle style,
                      bool written, BoundedText& out) {
  const PhonEle& element = list[index];
  if (!element.is_bound) return AppPhone(symtab, element, style, out);
  // First and last refer to the span, so a part of a list is written as if its ends were the outer
  // boundaries.
  const bool first = index == 0;
  const bool last = index + 1 == list.size();
  if (element.Is(BoundType::kSyllable)) out.App(symtab.PhonSymString(symtab.special().syll_sep));
  if (element.Is(BoundType::kWord)) out.App(WordBoundText(style.format, written));
  if (element.Is(BoundType::kPhrase)) {
    AppPhraseBound(element, style.format, first, last, written, out);
  }
  // The accent comes after the boundary's own text because it belongs to the syllable that
  // follows.
  AppAccent(element.accent, style.format, last, out);
}

}  // namespace

ErrorCode tts_kx_mosyntdata_StringToLexPhonList(MosyntEnv& env, const KbSymTab& symtab,
                                                std::string_view text, PhonList& list) {
  Scanner in(env, text);
  // The loop ends on an id of 0 and so relies on kNoSymbol being 0. An unknown phone also ends it
  // with kOk, and the caller can't tell this from the end of the text by the result.
  while (const SymbolId phone = tts_kx_mosyntknowl_GetPhoneFromString(symtab, in)) {
    KX_TRY(Own(list.Add(PhonEle::Phone(phone))));
  }
  return kOk;
}

ErrorCode tts_kx_mosyntdata_StringToPhonoPhonList(MosyntEnv& env, const KbSymTab& symtab,
                                                  PhonNotation notation, std::string_view text,
                                                  std::string_view accents, PhonList& list) {
  // The reader takes its positions from the size of the list and looks at its last element, so it
  // has to start with an empty one.
  list.Clear();
  return Own(PhonoReader(symtab, notation, Scanner(env, text), accents, list).Read());
}

void tts_kx_mosyntdata_PhonListToString(const KbSymTab& symtab, PhonFormat format, PhonSpan list,
                                        BoundedText& out) {
  out.Clear();
  for (size_t i = 0; i < list.size(); ++i) {
    // Since `out` was cleared, it is non-empty exactly when this list has written something.
    AppPhonEleString(symtab, list, i, {format}, !out.empty(), out);
  }
}

void tts_kx_mosyntdata_WritePhonList(MosyntEnv& env, const KbSymTab& symtab, PhonSpan list,
                                     PhonStyle style) {
  bool written = false;
  for (size_t i = 0; i < list.size(); ++i) {
    // Each element gets a fresh buffer, so the line length limits one element and not the whole
    // list. That is also why `written` has to be carried along separately.
    TextArray<MosyntEnv::kMaxLineLength> text;
    AppPhonEleString(symtab, list, i, style, written, text);
    env.Write(text);
    written = written || !text.empty();
  }
}

}  // namespace kx::mosynt
